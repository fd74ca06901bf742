#include "core/assign/Xmlhelper.h"

#include <cstdio>
#include <string>

namespace {

class StringWriter final : public pugi::xml_writer {
public:
    std::string text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

}  // namespace

void UpdateAttribute(pugi::xml_node node, const std::string& name, const std::string& value) {
    if (value.empty() || !node) return;
    pugi::xml_attribute attribute = node.attribute(name.c_str());
    if (!attribute) attribute = node.append_attribute(name.c_str());
    if (!attribute) throw XmlError("Cannot add attribute " + name + " to this node");
    if (!attribute.set_value(value.c_str())) throw XmlError("Cannot set attribute " + name);
}

void UpdateAttribute(pugi::xml_node node, const std::string& name, int value) {
    UpdateAttribute(node, name, std::to_string(value));
}

void UpdateAttribute(pugi::xml_node node, const std::string& name, long double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15Lg", value);
    UpdateAttribute(node, name, std::string(text));
}

std::string getNamedItemText(pugi::xml_node node, const std::string& name) {
    return node.attribute(name.c_str()).value();
}

// Works on bytes: every character it looks for is ASCII, and no byte of a multi-byte UTF-8
// sequence is.
std::string FormatXML(std::string_view text, int indent, bool alwaysBreak) {
    int level = 0;
    bool inTag = false;
    bool inQuote = false;
    bool openTag = false;  // from a start tag until the next closing tag
    bool inName = false;
    std::string name;  // of the most recent start tag
    std::string out;
    out.reserve(text.size() * 2);

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : ' ';
        if (c == '"') {
            if (inTag) inQuote = !inQuote;
        } else if (c == '/') {
            // The end of an empty-element tag takes back the step its '>' is about to add.
            if (inTag && !inQuote && openTag && next == '>') level -= indent;
        } else if (c == '<') {
            inTag = true;
            bool lineBreak = false;
            if (next == '/') {
                level -= indent;
                inName = false;
                openTag = false;
                // A closing tag right after its own element's content stays on that line.
                lineBreak = text.substr(i + 2, name.size()) != name;
            } else {
                inName = true;
                name.clear();
                openTag = true;
                lineBreak = true;
            }
            if (alwaysBreak || lineBreak) {
                if (!out.empty()) out += "\r\n";
                if (level < 0) level = 0;
                out.append(static_cast<std::size_t>(level + 1), ' ');
            }
        } else if (c == '>') {
            inTag = false;
            inName = false;
            out += c;
            if (openTag) level += indent;
            continue;
        } else if (inName) {
            if (c == ' ')
                inName = false;
            else
                name += c;
        }
        out += c;
    }
    return out;
}

std::string DocumentXml(const pugi::xml_document& document) {
    StringWriter writer;
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.text;
}

void FormatXMLdoc(pugi::xml_document& document, int indent, bool alwaysBreak,
                  bool preserveWhiteSpace) {
    const std::string utf8 = FormatXML(DocumentXml(document), indent, alwaysBreak);
    // Line ends stay as written (CR LF) so that the saved file carries them.
    unsigned options = pugi::parse_default & ~pugi::parse_eol;
    if (preserveWhiteSpace) options |= pugi::parse_ws_pcdata;
    document.load_buffer(utf8.data(), utf8.size(), options, pugi::encoding_utf8);
}
