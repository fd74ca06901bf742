// The assignment XML file: a ZAV_Test_Viewer document with the Device's identity and one
// ZAV_Point element per record, every value an attribute.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <pugixml.hpp>

#include "assign/assignment_table.h"

struct DeviceIdentityText {
    QString address;
    QString location;
};

// Parses file contents; a document that is not well-formed comes back empty.
void ParseAssignmentFile(const QByteArray& contents, pugi::xml_document& document);
// The document element when it is ZAV_Test_Viewer; a null node otherwise.
pugi::xml_node AssignmentRoot(const pugi::xml_document& document);
// The Device element's address and location, when the file has one.
std::optional<DeviceIdentityText> ReadDeviceIdentity(pugi::xml_node root);

// Reads every ZAV_Assignments/ZAV_Point of root into the (already reset) table, at most one per
// slot, and sets the count. Returns how many ZAV_Point elements the file holds, which may exceed
// the slots.
int ReadAssignmentPoints(pugi::xml_node root, AssignmentTable& table);

// Reading rules of single values: a decimal integer, or 0; a level in dBu, or "Not Set".
long long ReadIntegerAttribute(const QString& text);
std::int16_t ReadSetLevelAttribute(const QString& text);
// The level as written: dBu with two decimals; "Not Set" as -256.00.
QString SetLevelAttributeText(std::int16_t level);

// The complete text of the file for the shown records, re-indented by four.
QByteArray AssignmentFileText(const AssignmentTable& table, const DeviceIdentityText& device);

// Replaces path with contents, or leaves the old file as it was; false on any failure.
bool WriteFileAtomically(const QString& path, const QByteArray& contents);
