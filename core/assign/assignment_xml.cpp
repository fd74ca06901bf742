#include "core/assign/assignment_xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/assign/Xmlhelper.h"
#include "core/assign/utf8_text.h"

namespace {

constexpr const char* kRootName = "ZAV_Test_Viewer";
constexpr int kFileIndent = 4;

// Low bits of a number that may be negative: two's complement, as the record fields hold them.
std::uint32_t LowBits(long long value, unsigned bits) {
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(value) &
                                      ((1ULL << bits) - 1));
}

// A decimal number as a text field reads it: a sign, digits with or without a point, an optional
// exponent; no hex, no group separators, no words such as "inf".
bool IsDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t first = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - first;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

// The number, or nothing when it is no decimal number or lies beyond double (overflow, and
// underflow to zero).
std::optional<double> ReadDouble(std::string_view text) {
    text = TrimUnicodeSpace(text);
    if (!IsDecimalNumber(text)) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Levels whose 1/128 dBu lie beyond this have no low 16 bits a double can tell: refused.
constexpr double kLargestLevelUnits = 9007199254740992.0;  // 2^53

bool IsInfinityOrNaN(std::string_view text) {
    text = TrimUnicodeSpace(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    std::string word(text);
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return word == "inf" || word == "infinity" || word == "nan";
}

bool IsDecimalInteger(std::string_view text) {
    text = TrimUnicodeSpace(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whether a level text is a number too large to load (or infinity / NaN written out). Texts that
// are no number at all keep their reading rule ("Not Set").
bool IsUnreadableLevel(std::string_view text) {
    if (IsInfinityOrNaN(text)) return true;
    const std::string_view trimmed = TrimUnicodeSpace(text);
    if (!IsDecimalNumber(trimmed)) return false;
    if (const std::optional<double> value = ReadDouble(trimmed))
        return std::fabs(std::round(*value * 128.0)) > kLargestLevelUnits;
    // A decimal number that double cannot hold: an overflow is refused, an underflow reads as
    // no number as before.
    const double huge = std::strtod(std::string(trimmed).c_str(), nullptr);
    return std::isinf(huge);
}

// Line and column (both from 1, the column in characters) of a byte offset into UTF-8 text.
std::pair<int, int> LineAndColumn(std::string_view text, std::ptrdiff_t offset) {
    const std::size_t end =
        std::min(text.size(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
    int line = 1;
    int column = 1;
    for (std::size_t i = 0; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {  // not a continuation byte: a new character
            ++column;
        }
    }
    return {line, column};
}

// A '>' inside a quoted value of serialised XML becomes &gt;, everything else stays.
std::string EscapeQuotedGreaterThan(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    bool inTag = false;
    bool inQuote = false;
    for (const char c : xml) {
        if (c == '<' && !inQuote) inTag = true;
        if (c == '"' && inTag) inQuote = !inQuote;
        if (c == '>' && inQuote) {
            out += "&gt;";
            continue;
        }
        if (c == '>') inTag = false;
        out += c;
    }
    return out;
}

}  // namespace

std::string AssignmentFileProblem(std::string_view contents, const pugi::xml_parse_result& parsed,
                                  const pugi::xml_document& document) {
    if (!parsed && parsed.status != pugi::status_no_document_element) {
        const auto [line, column] = LineAndColumn(contents, parsed.offset);
        return "not XML at line " + std::to_string(line) + " column " + std::to_string(column) +
               " (" + parsed.description() + ")";
    }
    if (AssignmentRoot(document)) return {};
    return std::string("element ") + kRootName + " missing";
}

pugi::xml_parse_result ParseAssignmentFile(std::string_view contents,
                                           pugi::xml_document& document) {
    const pugi::xml_parse_result result = document.load_buffer(contents.data(), contents.size());
    // pugixml keeps what it parsed before an error; a broken file must read as no document.
    if (!result) document.reset();
    return result;
}

pugi::xml_node AssignmentRoot(const pugi::xml_document& document) {
    const pugi::xml_node root = document.document_element();
    return root && std::string_view(root.name()) == kRootName ? root : pugi::xml_node();
}

std::optional<DeviceIdentityText> ReadDeviceIdentity(pugi::xml_node root) {
    const pugi::xml_node device = root.child("Device");
    if (!device) return std::nullopt;
    return DeviceIdentityText{ValidUtf8(getNamedItemText(device, "IP_Address")),
                              ValidUtf8(getNamedItemText(device, "Location"))};
}

long long ReadIntegerAttribute(std::string_view text) { return ParseDecimal(text).value_or(0); }

std::int16_t ReadSetLevelAttribute(std::string_view text) {
    const std::optional<double> read = ReadDouble(text);
    if (!read || !std::isfinite(*read)) return kSetLevelNotSet;
    const double dBu = *read;
    // Beyond 2^53 units the product has no defined low bits (and may be infinite).
    if (std::fabs(std::round(dBu * 128.0)) > kLargestLevelUnits) return kSetLevelNotSet;
    // Half away from zero, then the low 16 bits (fmod keeps huge values exact and in range).
    const double units = std::fmod(std::round(dBu * 128.0), 65536.0);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(units)));
}

std::string SetLevelAttributeText(std::int16_t level) { return SetLevelDecimalText(level); }

int ReadAssignmentPoints(pugi::xml_node root, AssignmentTable& table) {
    int found = 0;
    for (pugi::xml_node list : root.children("ZAV_Assignments")) {
        for (pugi::xml_node point : list.children("ZAV_Point")) {
            const int slot = found++;
            // Beyond the table's slots the file is only counted.
            if (slot >= kAssignmentSlots) continue;
            AssignmentRecord& record = table.records[slot];
            DescriptionEntry& entry = table.descriptions[slot];
            const auto read = [&point](const char* name) { return getNamedItemText(point, name); };
            if (const std::string text = read("Point_ID"); !text.empty()) {
                const long long value = ReadIntegerAttribute(text);
                record.Point_ID = static_cast<std::uint16_t>(LowBits(value, 16));
                entry.key = WithKeyPoint(entry.key, static_cast<std::uint16_t>(LowBits(value, 10)));
            }
            if (const std::string text = read("Branch_Number"); !text.empty())
                record.Branch_Number = LowBits(ReadIntegerAttribute(text), 8);
            if (const std::string text = read("ZAV_Address"); !text.empty()) {
                record.ZAV_Address = LowBits(ReadIntegerAttribute(text), 24);
                entry.key = WithKeyAddress(entry.key, record.ZAV_Address);
            }
            if (const std::string text = read("Set_Level"); !text.empty())
                record.Set_Level = ReadSetLevelAttribute(text);
            entry.text = ValidUtf8(read("Description"));
        }
    }
    table.count = std::min(found, kAssignmentSlots);
    return found;
}

std::optional<UnreadableValue> FindUnreadableValue(pugi::xml_node root) {
    int index = 0;
    for (pugi::xml_node list : root.children("ZAV_Assignments")) {
        for (pugi::xml_node point : list.children("ZAV_Point")) {
            ++index;
            if (index > kAssignmentSlots) return std::nullopt;  // only counted, never read
            for (const char* name : {"Point_ID", "Branch_Number", "ZAV_Address"}) {
                const std::string text = getNamedItemText(point, name);
                if (!text.empty() && IsDecimalInteger(text) && !ParseDecimal(text))
                    return UnreadableValue{index, name, text};
            }
            const std::string level = getNamedItemText(point, "Set_Level");
            if (!level.empty() && IsUnreadableLevel(level))
                return UnreadableValue{index, "Set_Level", level};
        }
    }
    return std::nullopt;
}

std::string DescribeUnreadableValue(const UnreadableValue& value) {
    return "ZAV_Point " + std::to_string(value.point) + ": " + value.attribute + "=\"" +
           ValidUtf8(value.value) + "\" is out of range";
}

std::string AssignmentFileText(const AssignmentTable& table, const DeviceIdentityText& device) {
    pugi::xml_document document;
    document.load_string("<ZAV_Test_Viewer></ZAV_Test_Viewer>");
    pugi::xml_node root = document.child(kRootName);

    pugi::xml_node deviceNode = root.append_child("Device");
    UpdateAttribute(deviceNode, "IP_Address", device.address);
    UpdateAttribute(deviceNode, "Location", device.location);

    pugi::xml_node list = root.append_child("ZAV_Assignments");
    for (int i = 0; i < table.count; ++i) {
        const AssignmentRecord& record = table.records[i];
        pugi::xml_node point = list.append_child("ZAV_Point");
        UpdateAttribute(point, "Point_ID", std::to_string(record.Point_ID));
        UpdateAttribute(point, "Branch_Number", std::to_string(record.Branch_Number));
        UpdateAttribute(point, "ZAV_Address", std::to_string(record.ZAV_Address));
        UpdateAttribute(point, "Set_Level", SetLevelAttributeText(record.Set_Level));
        UpdateAttribute(point, "Description", table.descriptions[i].text);
    }

    // The text FormatXMLdoc would give the document: re-indented, then written as parsed back
    // with its white space, which drops the spaces before the document element. Done on the
    // text, so that the escaped '>' stays escaped.
    std::string text =
        FormatXML(EscapeQuotedGreaterThan(DocumentXml(document)), kFileIndent, false);
    text.erase(0, text.find('<'));
    // The last line ends like the others.
    return text + "\r\n";
}
