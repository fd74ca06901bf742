// The assignment XML file: the saved text, the reading rules and the Device identity it carries.
#include "core/assign/assignment_xml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/core/assign/assignment_records.h"

namespace {

// A file with one ZAV_Point carrying the given attributes.
std::string PointFile(const std::string& attributes) {
    // Wraps the attributes in the root and ZAV_Assignments elements with no Device element, so
    // each case reads exactly one ZAV_Point and nothing else.
    return "<ZAV_Test_Viewer><ZAV_Assignments><ZAV_Point " + attributes +
           "/></ZAV_Assignments></ZAV_Test_Viewer>";
}

// Runs the load steps in their usual order (parse, find the root, read the points) into a fresh
// table; the parse result is not checked here, and every caller hands it well-formed text.
AssignmentTable ReadText(const std::string& contents) {
    pugi::xml_document document;
    ParseAssignmentFile(contents, document);
    AssignmentTable table;
    ReadAssignmentPoints(AssignmentRoot(document), table);
    return table;
}

}  // namespace

// The saved bytes are pinned exactly, with CR LF after every line, including the last.
TEST(AssignmentFile, SavedTextLayout) {
    AssignmentTable table;
    // Set_Level is kept in 128ths: -1600 / 128 = -12.5 is written with two decimals as "-12.50",
    // and kSetLevelNotSet is written as "-256.00". The empty description of the second point
    // leaves out its Description attribute, and the first one's ampersand and quotes are written
    // as entities.
    FillTable(table, {{8, 1, 123456, -1600}, {18, 2, 7, kSetLevelNotSet}}, {"Hall & \"Yard\"", ""});
    // Attribute order is fixed: Point_ID, Branch_Number, ZAV_Address, Set_Level, then Description.
    EXPECT_EQ(AssignmentFileText(table, {"192.168.1.50", "Plant Room"}),
              "<ZAV_Test_Viewer>\r\n"
              "     <Device IP_Address=\"192.168.1.50\" Location=\"Plant Room\"/>\r\n"
              "     <ZAV_Assignments>\r\n"
              "         <ZAV_Point Point_ID=\"8\" Branch_Number=\"1\" ZAV_Address=\"123456\" "
              "Set_Level=\"-12.50\" Description=\"Hall &amp; &quot;Yard&quot;\"/>\r\n"
              "         <ZAV_Point Point_ID=\"18\" Branch_Number=\"2\" ZAV_Address=\"7\" "
              "Set_Level=\"-256.00\"/>\r\n"
              "     </ZAV_Assignments>\r\n"
              " </ZAV_Test_Viewer>\r\n");

    // An empty table still writes the Device line and a self-closed ZAV_Assignments, and an empty
    // location drops the Location attribute instead of writing it empty.
    AssignmentTable empty;
    EXPECT_EQ(AssignmentFileText(empty, {"10.0.0.1", ""}),
              "<ZAV_Test_Viewer>\r\n"
              "     <Device IP_Address=\"10.0.0.1\"/>\r\n"
              "     <ZAV_Assignments/>\r\n"
              " </ZAV_Test_Viewer>\r\n");
}

TEST(AssignmentFile, ReadingRulesOfEachAttribute) {
    // Each case gives one point's attributes and the record fields and description entry they must
    // yield; absent attributes read as 0, an absent Set_Level as kSetLevelNotSet and an absent
    // description as empty text.
    struct Case {
        const char* attributes;
        int point, branch, address, level;
        std::uint32_t key;
        const char* description;
    };
    // The description key holds the point number from bit 22 up and the address in its low 22
    // bits, as the cases for 70000 and 5000000 show.
    const std::uint32_t point8 = 8u << 22;
    // Levels round to the nearest 128th, so 0.004 * 128 = 0.512 gives 1 and -0.004 gives -1; text
    // that is no number, an empty value, the overflowing 1e400 and "-256.00" itself all read as
    // Not Set. Integers keep their low bits: 70000 - 65536 = 4464 for the point, 300 - 256 = 44
    // for the branch, 16777217 - 16777216 = 1 for the address, and the key keeps only 4464 mod
    // 1024 = 368 of the point. A non-numeric Point_ID reads as 0.
    const Case cases[] = {
        {"Set_Level=\"-12.5\"", 0, 0, 0, -1600, 0, ""},
        {"Set_Level=\"0.004\"", 0, 0, 0, 1, 0, ""},
        {"Set_Level=\"-0.004\"", 0, 0, 0, -1, 0, ""},
        {"Set_Level=\"abc\"", 0, 0, 0, kSetLevelNotSet, 0, ""},
        {"Set_Level=\"-256.00\"", 0, 0, 0, kSetLevelNotSet, 0, ""},
        {"Set_Level=\"\"", 0, 0, 0, kSetLevelNotSet, 0, ""},
        {"Set_Level=\"1e400\"", 0, 0, 0, kSetLevelNotSet, 0, ""},
        {"Point_ID=\"70000\"", 4464, 0, 0, kSetLevelNotSet, 368u << 22, ""},
        {"Point_ID=\"8\" Branch_Number=\"300\"", 8, 44, 0, kSetLevelNotSet, point8, ""},
        {"Point_ID=\"x\" ZAV_Address=\"16777217\"", 0, 0, 1, kSetLevelNotSet, 1, ""},
        {"ZAV_Address=\"5000000\"", 0, 0, 5000000, kSetLevelNotSet, 5000000 & 0x3FFFFF, ""},
        {"Description=\"\"", 0, 0, 0, kSetLevelNotSet, 0, ""},
        {"Point_ID=\"8\" Description=\"Pump 2\"", 8, 0, 0, kSetLevelNotSet, point8, "Pump 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Each case builds a fresh one-point file, so the record and its description are at index
        // 0.
        const AssignmentTable table = ReadText(PointFile(c.attributes));
        ASSERT_EQ(table.count, 1);
        EXPECT_EQ(table.records[0].Point_ID, c.point);
        EXPECT_EQ(int(table.records[0].Branch_Number), c.branch);
        EXPECT_EQ(int(table.records[0].ZAV_Address), c.address);
        EXPECT_EQ(table.records[0].Set_Level, c.level);
        // A description entry with its key exists for every point even when the text is empty, so
        // the empty-Description case still yields one entry.
        EXPECT_EQ(table.descriptions[0].key, c.key);
        EXPECT_EQ(table.descriptions[0].text, c.description);
    }
}

// Text that fails to parse and a document whose top element is not ZAV_Test_Viewer both give no
// root, so callers can test the root alone before reading anything.
TEST(AssignmentFile, DocumentsThatAreNotAssignmentFiles) {
    for (const char* text :
         {"", "not xml", "<Other><ZAV_Test_Viewer/></Other>",
          // Broken after a complete ZAV_Point: nothing of it may count.
          "<ZAV_Test_Viewer><ZAV_Assignments><ZAV_Point Point_ID=\"8\"/><ZAV_Po"}) {
        pugi::xml_document document;
        ParseAssignmentFile(text, document);
        EXPECT_FALSE(AssignmentRoot(document)) << text;
    }
}

// Values past what the reading rules can compute are named; texts that are no number and numbers
// past a field's width keep their rules ("Not Set" or 0; the low bits).
TEST(AssignmentFile, UnreadableValuesAreFoundAndNamed) {
    // attribute and value name the offending attribute and its raw text, spaces included, as "
    // inf" shows.
    struct Case {
        const char* attributes;
        const char* attribute;  // nullptr: the file loads
        const char* value;
    };
    // Set_Level is named between 1e13, which loads, and 1e14; infinities, NaN, 1e308 and -1e400
    // are named too, while 1e-400, which underflows toward zero, loads. The 20- and 24-digit
    // integers are named, while 70000 and 300 load and wrap.
    const Case cases[] = {
        {"Set_Level=\"1e308\"", "Set_Level", "1e308"},
        {"Set_Level=\"-1e400\"", "Set_Level", "-1e400"},
        {"Set_Level=\"1e14\"", "Set_Level", "1e14"},
        {"Set_Level=\" inf\"", "Set_Level", " inf"},
        {"Set_Level=\"-Infinity\"", "Set_Level", "-Infinity"},
        {"Set_Level=\"NaN\"", "Set_Level", "NaN"},
        {"Point_ID=\"99999999999999999999\"", "Point_ID", "99999999999999999999"},
        {"Branch_Number=\"-99999999999999999999\"", "Branch_Number", "-99999999999999999999"},
        {"ZAV_Address=\"123456789012345678901234\"", "ZAV_Address", "123456789012345678901234"},
        {"Set_Level=\"1e13\"", nullptr, nullptr},
        {"Set_Level=\"abc\"", nullptr, nullptr},
        {"Set_Level=\"1e-400\"", nullptr, nullptr},
        {"Set_Level=\"-256.00\"", nullptr, nullptr},
        {"Point_ID=\"70000\" Branch_Number=\"300\"", nullptr, nullptr},
        {"ZAV_Address=\"x\"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        pugi::xml_document document;
        // An empty ZAV_Point goes first, so the bad one must be reported as point 2: points are
        // numbered from 1 in document order.
        ParseAssignmentFile("<ZAV_Test_Viewer><ZAV_Assignments><ZAV_Point/><ZAV_Point " +
                                std::string(c.attributes) +
                                "/></ZAV_Assignments></ZAV_Test_Viewer>",
                            document);
        // FindUnreadableValue works on the parsed tree before any reading, so a load can refuse
        // the file with a message instead of computing with the value.
        const std::optional<UnreadableValue> bad = FindUnreadableValue(AssignmentRoot(document));
        if (c.attribute == nullptr) {
            EXPECT_FALSE(bad.has_value());
            continue;
        }
        ASSERT_TRUE(bad.has_value());
        EXPECT_EQ(bad->point, 2);
        EXPECT_EQ(bad->attribute, c.attribute);
        EXPECT_EQ(bad->value, c.value);
        EXPECT_EQ(DescribeUnreadableValue(*bad), "ZAV_Point 2: " + std::string(c.attribute) +
                                                     "=\"" + c.value + "\" is out of range");
        // The plain reader never computes with such a value either.
        ReadText(PointFile(c.attributes));
    }
}

// Whatever a description or location holds, every line keeps its indentation, the text comes
// back unchanged, and saving what was loaded gives the same bytes.
TEST(AssignmentFile, LayoutAndRoundTripWhateverTheTextsHold) {
    // Each text is used both as the first point's description and as the Device location, so both
    // attributes face markup characters, existing entities, UTF-8, control characters and long
    // runs.
    const char* const descriptions[] = {
        "a > b",
        "<tag>",
        "x/>y",
        "\"/>\"",
        "Boiler & pump",
        "it's 'quoted'",
        "&gt; already",
        "K\xC3\xBChlraum \xE2\x86\x92 Nord",
        "tab\there\r\nline",
        "123456789012345678901234",
        ">>>>>>>>>>>>>>>>>>>>>>>>",
    };
    for (const char* description : descriptions) {
        SCOPED_TRACE(description);
        AssignmentTable table;
        // With only three values FillTable leaves the level Not Set, as the fixed second line's
        // "-256.00" shows.
        FillTable(table, {{8, 1, 5}, {18, 2, 6}}, {description, "after"});
        const DeviceIdentityText device{"10.0.0.1", description};
        const std::string text = AssignmentFileText(table, device);

        // Line by line: the document element's tags after 1 space, its children after 5, each
        // ZAV_Point after 9.
        std::vector<std::string> lines;
        // A description holding CR LF must be escaped inside the attribute, or it would split into
        // an eighth line and fail the size check.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            ASSERT_NE(end, std::string::npos) << "the last line ends in CR LF";
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        ASSERT_EQ(lines.size(), 7u) << text;
        EXPECT_EQ(lines[0], "<ZAV_Test_Viewer>");
        EXPECT_EQ(lines[1].rfind("     <Device IP_Address=\"10.0.0.1\" Location=\"", 0), 0u);
        EXPECT_EQ(lines[2], "     <ZAV_Assignments>");
        EXPECT_EQ(lines[3].rfind("         <ZAV_Point Point_ID=\"8\" ", 0), 0u);
        EXPECT_EQ(lines[4],
                  "         <ZAV_Point Point_ID=\"18\" Branch_Number=\"2\" ZAV_Address=\"6\" "
                  "Set_Level=\"-256.00\" Description=\"after\"/>");
        EXPECT_EQ(lines[5], "     </ZAV_Assignments>");
        EXPECT_EQ(lines[6], " </ZAV_Test_Viewer>");
        // Every '>' in the description must be written escaped, so the only '>' left on the first
        // point's line is the one closing its tag.
        EXPECT_EQ(lines[3].find('>'), lines[3].size() - 1) << "only the tag's own end is a '>'";

        pugi::xml_document document;
        // The saved text must parse, give back both descriptions and the location unchanged, and
        // save again to the very same bytes.
        ASSERT_TRUE(ParseAssignmentFile(text, document));
        const pugi::xml_node root = AssignmentRoot(document);
        AssignmentTable loaded;
        ReadAssignmentPoints(root, loaded);
        EXPECT_EQ(Descriptions(loaded), (std::vector<std::string>{description, "after"}));
        const std::optional<DeviceIdentityText> identity = ReadDeviceIdentity(root);
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->location, description);
        EXPECT_EQ(AssignmentFileText(loaded, *identity), text);
    }
}

// AssignmentFileProblem gives empty text for a usable file and otherwise one message: the missing
// root element for empty, blank or foreign documents, and for parse errors the line, column and
// the parser's description.
TEST(AssignmentFile, ProblemOfContentsThatAreNoAssignmentFile) {
    const struct {
        const char* contents;
        const char* problem;
    } cases[] = {
        {"", "element ZAV_Test_Viewer missing"},
        {"   \r\n", "element ZAV_Test_Viewer missing"},
        {"<Other><ZAV_Test_Viewer/></Other>", "element ZAV_Test_Viewer missing"},
        {"<ZAV_Test_Viewer>\n<ZAV_Assignments>\n</ZAV_Test_Viewer>",
         "not XML at line 3 column 3 (Start-end tags mismatch)"},
        {"<ZAV_Test_Viewer>\r\n  <Device IP_Address=10.0.0.1/>\r\n</ZAV_Test_Viewer>",
         "not XML at line 2 column 22 (Error parsing element attribute)"},
        // Columns count characters, not bytes.
        {"<ZAV_Test_Viewer L=\"\xC3\xBC\xC3\xBC\" <",
         "not XML at line 1 column 25 (Error parsing start element tag)"},
        {"<ZAV_Test_Viewer><ZAV_Assignments><ZAV_Po",
         "not XML at line 1 column 41 (Error parsing start element tag)"},
        {"<ZAV_Test_Viewer/>", ""},
        {"<ZAV_Test_Viewer><ZAV_Assignments/></ZAV_Test_Viewer>", ""},
    };
    // Columns start at 1: in the UTF-8 case the stray '<' is the 25th character but the 27th byte,
    // since each ü takes two bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = ParseAssignmentFile(c.contents, document);
        EXPECT_EQ(AssignmentFileProblem(c.contents, parsed, document), c.problem);
    }
}
