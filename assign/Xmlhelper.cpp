/*
 * Helpers for pugixml documents: attribute writes that add a missing attribute and throw XmlError
 * when pugixml refuses, attribute reads as QString, and a re-indenting pass. FormatXMLdoc
 * serialises the document without formatting through StringWriter, re-indents that text with
 * FormatXML, and loads the result back into the same document.
 */
#include "assign/Xmlhelper.h"

#include <cstdio>
#include <string>

namespace {

// Collects everything pugixml writes into one std::string, in the order it is written.
class StringWriter final : public pugi::xml_writer {
public:
    std::string text;
    void write(const void* data, std::size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

}  // namespace

void UpdateAttribute(pugi::xml_node node, const QString& name, const QString& value) {
    // An empty value leaves the attribute as it was, neither created nor cleared; a null node is
    // ignored.
    if (value.isEmpty() || !node) return;
    const QByteArray key = name.toUtf8();
    pugi::xml_attribute attribute = node.attribute(key.constData());
    if (!attribute) attribute = node.append_attribute(key.constData());
    // append_attribute gives a null attribute on a node that cannot hold attributes, which is
    // turned into an exception here.
    if (!attribute) throw XmlError("Cannot add attribute " + key.toStdString() + " to this node");
    if (!attribute.set_value(value.toUtf8().constData()))
        throw XmlError("Cannot set attribute " + key.toStdString());
}

void UpdateAttribute(pugi::xml_node node, const QString& name, int value) {
    UpdateAttribute(node, name, QString::number(value));
}

void UpdateAttribute(pugi::xml_node node, const QString& name, long double value) {
    char text[64];
    // Fifteen significant digits with trailing zeros dropped, e.g. 0.1 is written as "0.1" and 2.5
    // as "2.5".
    std::snprintf(text, sizeof text, "%.15Lg", value);
    UpdateAttribute(node, name, QString::fromLatin1(text));
}

QString getNamedItemText(pugi::xml_node node, const QString& name) {
    // A missing attribute gives an empty string.
    return QString::fromUtf8(node.attribute(name.toUtf8().constData()).value());
}

// A single character scan that tracks whether it is inside a tag and inside a quoted value. Each
// start tag, and each closing tag that does not directly follow its own element's text, starts a
// new CR LF line indented by level + 1 spaces. Level grows by indent after a start tag's '>' and
// shrinks at "</" or "/>".
QString FormatXML(const QString& text, int indent, bool alwaysBreak) {
    int level = 0;
    bool inTag = false;
    bool inQuote = false;
    bool openTag = false;  // from a start tag until the next closing tag
    bool inName = false;
    QString name;  // of the most recent start tag
    QString out;
    out.reserve(text.size() * 2);

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar(u' ');
        if (c == u'"') {
            // Quotes count only inside a tag, so a '/' or '>' inside an attribute value is not
            // taken for markup.
            if (inTag) inQuote = !inQuote;
        } else if (c == u'/') {
            // The end of an empty-element tag takes back the step its '>' is about to add.
            if (inTag && !inQuote && openTag && next == u'>') level -= indent;
        } else if (c == u'<') {
            inTag = true;
            bool lineBreak = false;
            if (next == u'/') {
                level -= indent;
                inName = false;
                openTag = false;
                // A closing tag right after its own element's content stays on that line.
                lineBreak = text.mid(i + 2, name.size()) != name;
            } else {
                inName = true;
                name.clear();
                openTag = true;
                lineBreak = true;
            }
            if (alwaysBreak || lineBreak) {
                if (!out.isEmpty()) out += QStringLiteral("\r\n");
                // Unbalanced input can drive level below zero; it is raised back to zero before it
                // sizes the indent.
                if (level < 0) level = 0;
                out += QString(level + 1, u' ');
            }
        } else if (c == u'>') {
            inTag = false;
            inName = false;
            out += c;
            // openTag is false after a closing tag, so only a start tag's '>' deepens the level.
            if (openTag) level += indent;
            continue;
        } else if (inName) {
            if (c == u' ')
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
    // The raw output has no indentation and no declaration, so FormatXML gets the tags run
    // together.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.text;
}

void FormatXMLdoc(pugi::xml_document& document, int indent, bool alwaysBreak,
                  bool preserveWhiteSpace) {
    const QString text = FormatXML(QString::fromStdString(DocumentXml(document)), indent, alwaysBreak);
    const QByteArray utf8 = text.toUtf8();
    // Line ends stay as written (CR LF) so that the saved file carries them.
    unsigned options = pugi::parse_default & ~pugi::parse_eol;
    // parse_ws_pcdata keeps whitespace-only text nodes, such as the indentation just added, when
    // asked to.
    if (preserveWhiteSpace) options |= pugi::parse_ws_pcdata;
    document.load_buffer(utf8.constData(), static_cast<std::size_t>(utf8.size()), options,
                         pugi::encoding_utf8);
}
