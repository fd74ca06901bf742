// The XML helper routines: attributes on nodes and the character-by-character re-indenting.
#include "core/assign/Xmlhelper.h"

#include <gtest/gtest.h>

TEST(FormatXML, ReindentsByTheRules) {
    struct Case {
        const char* name;
        const char* in;
        int indent;
        bool alwaysBreak;
        const char* out;
    };
    // Output starts with one space before the outermost tag and adds indent spaces per level, so
    // with indent 2 the nested lines sit at 1, 3 and 5 spaces. A closing tag after text or after
    // its own opening tag stays on that line unless alwaysBreak is set; characters already
    // present, such as the newline, are copied unchanged. Closing tags past the outermost level
    // stay at level one.
    const Case cases[] = {
        {"empty element stays level", "<a><b/></a>", 4, false, " <a>\r\n     <b/>\r\n </a>"},
        {"content keeps its closing tag", "<a>x</a>", 4, false, " <a>x</a>"},
        {"unless breaks are forced", "<a>x</a>", 4, true, " <a>x\r\n </a>"},
        {"nesting", "<a><b><c/></b></a>", 2, false,
         " <a>\r\n   <b>\r\n     <c/>\r\n   </b>\r\n </a>"},
        {"existing characters are copied", "<a>\n<b>t u</b></a>", 4, false,
         " <a>\n\r\n     <b>t u</b>\r\n </a>"},
        {"attributes end the name", "<a k=\"v\">x</a>", 4, false, " <a k=\"v\">x</a>"},
        // Quoted "/>" takes no level back, but its '>' ends the tag and steps in.
        {"quoted slash", "<a t=\"/>\"><b/></a>", 4, false,
         " <a t=\"/>\">\r\n         <b/>\r\n         </a>"},
        {"surplus closing tags", "<a></a></b><c/>", 4, false, " <a></a>\r\n </b>\r\n <c/>"},
        {"empty text", "", 4, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatXML(c.in, c.indent, c.alwaysBreak), c.out) << c.name;
}

TEST(FormatXML, DocumentKeepsInsertedWhiteSpace) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<a><b k=\"1\"/><c/></a>"));
    // Applied to a parsed tree, the indentation survives DocumentXml; here the outermost tag
    // starts at column one while its children get five spaces.
    FormatXMLdoc(document, 4, false);
    EXPECT_EQ(DocumentXml(document), "<a>\r\n     <b k=\"1\"/>\r\n     <c/>\r\n </a>");
}

// UpdateAttribute changes an existing attribute in place and appends new ones, so the order of
// first insertion survives later updates; a null node is ignored.
TEST(XmlAttributes, UpdateKeepsOrderAndPlace) {
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("n");
    UpdateAttribute(node, "z", "1");
    UpdateAttribute(node, "a", "2");
    UpdateAttribute(node, "z", "3");  // same place, new value
    UpdateAttribute(node, "m", "");   // an empty value writes nothing
    UpdateAttribute(node, "a", "");   // nor changes anything
    UpdateAttribute(node, "i", -5);
    // Numbers are written in short form: -5, 0.1 and 1e+20.
    UpdateAttribute(node, "f", 0.1L);
    UpdateAttribute(node, "g", 1e20L);
    UpdateAttribute(pugi::xml_node(), "x", "ignored");
    EXPECT_EQ(DocumentXml(document), "<n z=\"3\" a=\"2\" i=\"-5\" f=\"0.1\" g=\"1e+20\"/>");
}

// getNamedItemText returns the unescaped value, passes UTF-8 through, and gives empty text for an
// empty or missing attribute and for a null node.
TEST(XmlAttributes, ReadingAbsentOrEmptyGivesEmptyText) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<n a=\"x &amp; y\" e=\"\" u=\"K\xC3\xBChl\"/>"));
    const pugi::xml_node node = document.child("n");
    EXPECT_EQ(getNamedItemText(node, "a"), "x & y");
    EXPECT_EQ(getNamedItemText(node, "e"), "");
    EXPECT_EQ(getNamedItemText(node, "missing"), "");
    EXPECT_EQ(getNamedItemText(node, "u"), "K\xC3\xBChl");
    EXPECT_EQ(getNamedItemText(pugi::xml_node(), "a"), "");
}

TEST(XmlAttributes, NodeThatTakesNoAttributesIsAnError) {
    pugi::xml_document document;
    // A document node takes no attributes, so UpdateAttribute throws XmlError here instead of
    // ignoring it as it does a null node.
    EXPECT_THROW(UpdateAttribute(document, "a", "1"), XmlError);
}
