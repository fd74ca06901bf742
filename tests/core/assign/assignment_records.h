// Assignment tables built from short record lists, and views of them for comparing whole tables.
#pragma once

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "core/assign/assignment_table.h"

// A record given as point id, branch, address and set level.
struct Rec {
    std::uint16_t point = 0;
    std::uint8_t branch = 0;
    std::uint32_t address = 0;
    std::int16_t level = kSetLevelNotSet;
};

inline AssignmentRecord MakeRecord(const Rec& r) {
    AssignmentRecord record;
    record.Point_ID = r.point;
    record.Branch_Number = r.branch;
    record.ZAV_Address = r.address;
    record.Set_Level = r.level;
    return record;
}

inline void FillTable(AssignmentTable& table, std::initializer_list<Rec> records,
                      std::initializer_list<const char*> descriptions = {}) {
    table.ResetRecords();
    table.ResetDescriptions();
    for (const Rec& r : records) table.records[table.count++] = MakeRecord(r);
    int slot = 0;
    for (const char* text : descriptions) {
        const AssignmentRecord& record = table.records[slot];
        table.descriptions[slot].key = DescriptionKey(record.ZAV_Address, record.Point_ID);
        table.descriptions[slot].text = text;
        ++slot;
    }
}

// Point id, branch, address of the shown records, for comparing whole tables at once.
using Triple = std::tuple<int, int, int>;
inline std::vector<Triple> Shown(const AssignmentTable& table) {
    std::vector<Triple> shown;
    for (int i = 0; i < table.count; ++i)
        shown.emplace_back(table.records[i].Point_ID, table.records[i].Branch_Number,
                           table.records[i].ZAV_Address);
    return shown;
}
inline std::vector<std::string> Descriptions(const AssignmentTable& table) {
    std::vector<std::string> texts;
    for (int i = 0; i < table.count; ++i) texts.push_back(table.descriptions[i].text);
    return texts;
}
