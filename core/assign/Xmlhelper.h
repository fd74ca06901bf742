// Small routines over pugixml nodes: write and read one attribute, and re-indent XML text or a
// whole document. They keep no state between calls.
#pragma once

#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised when the XML library refuses an operation (e.g. an attribute on a node that is not an
// element); it ends the load or save that called the routine.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the attribute (names and values UTF-8): an existing one keeps its place and gets the
// value, a new one goes after the node's other attributes. An empty value or a null node changes
// nothing.
void UpdateAttribute(pugi::xml_node node, const std::string& name, const std::string& value);
// The value as signed decimal text.
void UpdateAttribute(pugi::xml_node node, const std::string& name, int value);
// The value in general decimal form with up to 15 significant digits.
void UpdateAttribute(pugi::xml_node node, const std::string& name, long double value);

// The attribute's text as it stands in the document; empty when it is absent (or empty).
std::string getNamedItemText(pugi::xml_node node, const std::string& name);

// Re-indents XML text (UTF-8): every start tag steps in by indent, a closing tag steps out, an empty-
// element tag stays level. Each tag starts a new line (CR LF, then level + 1 spaces) except a
// closing tag that directly follows its own element's content, unless alwaysBreak. Every input
// character is copied unchanged; only line breaks and spaces are inserted.
std::string FormatXML(std::string_view text, int indent, bool alwaysBreak);

// Replaces the document by its re-indented form. With preserveWhiteSpace the inserted line breaks
// and spaces stay in the document as text and appear when it is saved.
void FormatXMLdoc(pugi::xml_document& document, int indent, bool alwaysBreak,
                  bool preserveWhiteSpace = true);

// The document as text (UTF-8, no declaration, nothing added).
std::string DocumentXml(const pugi::xml_document& document);
