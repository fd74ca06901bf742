/*
 * Builds the table's text listing: a four-line heading, then one fixed-width line for each of the
 * table's count records, giving item number, channel, point, address, branch, set level and
 * description.
 */
#include "assign/assignment_listing.h"

void AppendAssignmentListing(const AssignmentTable& table, QStringList& lines) {
    lines << QStringLiteral("ZAV Assignments") << QString()
          << QStringLiteral("      Chan Point   ZAV   Branch Set Lvl   Branch")
          << QStringLiteral("Item   ID    ID  Address  Num    (dBu)    Description");
    for (int i = 0; i < table.count; ++i) {
        const AssignmentRecord& record = table.records[i];
        QString line = QString::asprintf(
            "%4u%5u%6u%8u%6u   ", static_cast<unsigned>(i + 1),
            static_cast<unsigned>(ChannelOfPoint(record.Point_ID)),
            static_cast<unsigned>(record.Point_ID), static_cast<unsigned>(record.ZAV_Address),
            static_cast<unsigned>(record.Branch_Number));
        // Both forms are seven characters wide for levels from -99.99 to 999.99 dBu.
        if (record.Set_Level == kSetLevelNotSet)
            line += QStringLiteral("Not Set");
        else
            line += QString::asprintf("%6.2f ", record.Set_Level / 128.0);
        line += QStringLiteral("   ") + table.descriptions[i].text;
        lines << line;
    }
}
