// The assignment XML file: a ZAV_Test_Viewer document with the Device's identity and one
// ZAV_Point element per record, every value an attribute.
#pragma once

#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "core/assign/assignment_table.h"

// UTF-8 texts.
struct DeviceIdentityText {
    std::string address;
    std::string location;
};

// Parses file contents; a document that is not well-formed comes back empty.
pugi::xml_parse_result ParseAssignmentFile(std::string_view contents, pugi::xml_document& document);
// The document element when it is ZAV_Test_Viewer; a null node otherwise.
pugi::xml_node AssignmentRoot(const pugi::xml_document& document);
// Why parsed contents give no assignment file, for the engineer: "not XML at line 3 column 7
// (Start-end tags mismatch)" or "element ZAV_Test_Viewer missing"; empty when they give one.
std::string AssignmentFileProblem(std::string_view contents, const pugi::xml_parse_result& parsed,
                                  const pugi::xml_document& document);
// The Device element's address and location, when the file has one.
std::optional<DeviceIdentityText> ReadDeviceIdentity(pugi::xml_node root);

// Reads every ZAV_Assignments/ZAV_Point of root into the (already reset) table, at most one per
// slot, and sets the count; descriptions come as valid UTF-8 (see ValidUtf8). Returns how many
// ZAV_Point elements the file holds, which may exceed the slots.
int ReadAssignmentPoints(pugi::xml_node root, AssignmentTable& table);

// A value no reading rule can turn into a field: an integer beyond 64 bits, a level whose 1/128
// dBu lie beyond 2^53 (1e308 would overflow to infinity), or infinity / NaN written out. Such a
// file is refused as a whole, before anything of it is loaded. Texts that are no number at all
// keep their rules (0, "Not Set"); numbers beyond a field's width keep their low bits.
struct UnreadableValue {
    int point = 0;  // 1 = the file's first ZAV_Point
    std::string attribute;
    std::string value;
};
std::optional<UnreadableValue> FindUnreadableValue(pugi::xml_node root);
// "ZAV_Point 3: Set_Level="1e308" is out of range"
std::string DescribeUnreadableValue(const UnreadableValue& value);

// Reading rules of single values: a decimal integer, or 0; a level in dBu, or "Not Set".
long long ReadIntegerAttribute(std::string_view text);
std::int16_t ReadSetLevelAttribute(std::string_view text);
// The level as written: dBu with two decimals; "Not Set" as -256.00.
std::string SetLevelAttributeText(std::int16_t level);

// The complete text (bytes) of the file for the shown records, re-indented by four. A '>' in a
// value is written as &gt;, so that the re-indenting never takes it for the end of a tag.
std::string AssignmentFileText(const AssignmentTable& table, const DeviceIdentityText& device);
