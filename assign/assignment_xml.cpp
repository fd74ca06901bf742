/*
 * Reads and writes the assignment XML file with pugixml. Reading goes through ParseAssignmentFile,
 * then AssignmentRoot to check the document element, then ReadDeviceIdentity and
 * ReadAssignmentPoints, which turn attribute text into record fields cut to their widths and keep
 * each point's description in the slot beside its record. Writing builds a fresh document from the
 * table's shown records, re-indents it and hands the bytes to WriteFileAtomically, which replaces
 * the file through QSaveFile.
 */
#include "assign/assignment_xml.h"

#include <QSaveFile>
#include <cmath>

#include "assign/Xmlhelper.h"

namespace {

// Must match the element name in the literal that AssignmentFileText loads, because that function
// finds its root by this name.
constexpr const char* kRootName = "ZAV_Test_Viewer";
constexpr int kFileIndent = 4;

// Low bits of a number that may be negative: two's complement, as the record fields hold them.
std::uint32_t LowBits(long long value, unsigned bits) {
    // Example: LowBits(-1, 8) turns -1 into all ones, and the mask keeps 255; LowBits(70000, 16)
    // keeps 70000 - 65536 = 4464. The shift needs bits below 64, and the callers pass 8, 10, 16
    // and 24.
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(value) & ((1ULL << bits) - 1));
}

}  // namespace

void ParseAssignmentFile(const QByteArray& contents, pugi::xml_document& document) {
    const pugi::xml_parse_result result =
        document.load_buffer(contents.constData(), static_cast<std::size_t>(contents.size()));
    // pugixml keeps what it parsed before an error; a broken file must read as no document.
    if (!result) document.reset();
}

pugi::xml_node AssignmentRoot(const pugi::xml_document& document) {
    const pugi::xml_node root = document.document_element();
    // The names are compared by content through string_view. An empty document, or one with any
    // other root, gives a null node.
    return root && std::string_view(root.name()) == kRootName ? root : pugi::xml_node();
}

std::optional<DeviceIdentityText> ReadDeviceIdentity(pugi::xml_node root) {
    const pugi::xml_node device = root.child("Device");
    // A file without a Device element gives no identity, which is not the same as an element whose
    // attributes are empty.
    if (!device) return std::nullopt;
    return DeviceIdentityText{getNamedItemText(device, QStringLiteral("IP_Address")),
                              getNamedItemText(device, QStringLiteral("Location"))};
}

// Any text that ParseDecimal rejects reads as 0. Callers skip empty attributes before they get
// here.
long long ReadIntegerAttribute(const QString& text) { return ParseDecimal(text).value_or(0); }

std::int16_t ReadSetLevelAttribute(const QString& text) {
    bool ok = false;
    const double dBu = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(dBu)) return kSetLevelNotSet;
    // Half away from zero, then the low 16 bits (fmod keeps huge values exact and in range).
    const double units = std::fmod(std::round(dBu * 128.0), 65536.0);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(units)));
}

// Example: 129 / 128 = 1.0078125, which is written as "1.01". Reading that back gives 129.28,
// which rounds to 129 again.
QString SetLevelAttributeText(std::int16_t level) { return QString::number(level / 128.0, 'f', 2); }

int ReadAssignmentPoints(pugi::xml_node root, AssignmentTable& table) {
    int found = 0;
    // Points from every ZAV_Assignments list are numbered together in document order, so a second
    // list fills the slots after the first.
    for (pugi::xml_node list : root.children("ZAV_Assignments")) {
        for (pugi::xml_node point : list.children("ZAV_Point")) {
            const int slot = found++;
            // Beyond the table's slots the file is only counted.
            if (slot >= kAssignmentSlots) continue;
            AssignmentRecord& record = table.records[slot];
            DescriptionEntry& entry = table.descriptions[slot];
            // An attribute whose text is empty leaves that field as it was in the reset table.
            const auto read = [&point](const char* name) {
                return getNamedItemText(point, QString::fromLatin1(name));
            };
            if (const QString text = read("Point_ID"); !text.isEmpty()) {
                const long long value = ReadIntegerAttribute(text);
                // The record keeps 16 bits, but the description key takes only the low 10. For
                // example, 1030 stays 1030 in the record, and the key gets 6.
                record.Point_ID = static_cast<std::uint16_t>(LowBits(value, 16));
                entry.key = WithKeyPoint(entry.key, static_cast<std::uint16_t>(LowBits(value, 10)));
            }
            if (const QString text = read("Branch_Number"); !text.isEmpty())
                record.Branch_Number = LowBits(ReadIntegerAttribute(text), 8);
            if (const QString text = read("ZAV_Address"); !text.isEmpty()) {
                // The key gets the address after it is cut to 24 bits, so key and record agree.
                record.ZAV_Address = LowBits(ReadIntegerAttribute(text), 24);
                entry.key = WithKeyAddress(entry.key, record.ZAV_Address);
            }
            if (const QString text = read("Set_Level"); !text.isEmpty())
                record.Set_Level = ReadSetLevelAttribute(text);
            // The description is set even when it is empty, so it replaces whatever the slot held
            // before.
            entry.text = read("Description");
        }
    }
    // The return value can exceed count, which lets the caller tell that points were dropped.
    table.count = std::min(found, kAssignmentSlots);
    return found;
}

QByteArray AssignmentFileText(const AssignmentTable& table, const DeviceIdentityText& device) {
    pugi::xml_document document;
    document.load_string("<ZAV_Test_Viewer></ZAV_Test_Viewer>");
    pugi::xml_node root = document.child(kRootName);

    pugi::xml_node deviceNode = root.append_child("Device");
    UpdateAttribute(deviceNode, QStringLiteral("IP_Address"), device.address);
    UpdateAttribute(deviceNode, QStringLiteral("Location"), device.location);

    pugi::xml_node list = root.append_child("ZAV_Assignments");
    // Only the first table.count records are written, and descriptions are taken by the same index
    // as their records.
    for (int i = 0; i < table.count; ++i) {
        const AssignmentRecord& record = table.records[i];
        pugi::xml_node point = list.append_child("ZAV_Point");
        UpdateAttribute(point, QStringLiteral("Point_ID"), QString::number(record.Point_ID));
        UpdateAttribute(point, QStringLiteral("Branch_Number"),
                        QString::number(record.Branch_Number));
        UpdateAttribute(point, QStringLiteral("ZAV_Address"), QString::number(record.ZAV_Address));
        // The level is written in the form that ReadSetLevelAttribute reads back.
        UpdateAttribute(point, QStringLiteral("Set_Level"), SetLevelAttributeText(record.Set_Level));
        UpdateAttribute(point, QStringLiteral("Description"), table.descriptions[i].text);
    }

    FormatXMLdoc(document, kFileIndent, false, true);
    // The last line ends like the others.
    return QByteArray::fromStdString(DocumentXml(document)) + "\r\n";
}

bool WriteFileAtomically(const QString& path, const QByteArray& contents) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // On a short write, cancelWriting makes QSaveFile drop its temporary file, so the old file
    // stays. Only commit replaces the target.
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
