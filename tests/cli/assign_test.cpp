// assign upload / download / check: the file the CLI writes is the console's (the core's reader
// loads it and writes it back byte for byte), a download is read back by --verify, and the
// console's checks refuse a bad file with exit 6.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/assign/assignment_xml.h"
#include "tests/cli/cli_fixture.h"
#include "tests/core/temp_dir.h"

namespace {

constexpr const char* kDevice = "127.0.0.187";

// Binary mode reads the bytes unchanged, which the byte-for-byte comparisons below depend on.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One simulator with 40 units serves every test in the suite. State a test writes to the Device,
// such as the edited table downloaded below, is still there for the tests that follow.
class Assign : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The location holds <, & and double quotes, so the uploaded file must escape them and the
        // reader must undo that, as the first test checks.
        device_ =
            StartSim(kDevice, {"--units", "40", "--location", "Depot <3> & \"yard\""}).release();
    }
    static void TearDownTestSuite() {
        delete device_;
        device_ = nullptr;
    }
    void SetUp() override {
        // StartSim returns null and records a failure when the simulator does not get ready; every
        // test is then skipped.
        if (device_ == nullptr) GTEST_SKIP();
        ASSERT_TRUE(dir_.IsValid());
    }
    static SimProcess* device_;
    TempDir dir_;
};
SimProcess* Assign::device_ = nullptr;

TEST_F(Assign, UploadedFileLoadsAndSavesBackByteIdentical) {
    const auto file = dir_.FilePath("device.xml");
    const CliRun run = RunCli({"assign", "upload", kDevice, "-o", file.string()});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const std::string contents = ReadAll(file);

    pugi::xml_document document;
    ParseAssignmentFile(contents, document);
    const pugi::xml_node root = AssignmentRoot(document);
    ASSERT_TRUE(root) << contents;
    const auto identity = ReadDeviceIdentity(root);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->address, kDevice);
    EXPECT_EQ(identity->location, "Depot <3> & \"yard\"");
    AssignmentTable table;
    // The table is reset so the reader fills it from empty; the 40 points match --units 40.
    table.ResetRecords();
    EXPECT_EQ(ReadAssignmentPoints(root, table), 40);
    // Writing the loaded table and identity back must reproduce the uploaded file exactly.
    EXPECT_EQ(AssignmentFileText(table, *identity), contents);
}

TEST_F(Assign, DownloadWithVerifyReadsTheChangeBack) {
    const auto file = dir_.FilePath("table.xml");
    ASSERT_EQ(RunCli({"assign", "upload", kDevice, "-o", file.string()}).exitCode, 0);
    std::string contents = ReadAll(file);
    const std::string from = "ZAV_Address=\"1001\"";
    ASSERT_NE(contents.find(from), std::string::npos);
    // Only the first ZAV_Address="1001" changes. A later upload must equal the edited file, which
    // shows the download and its --verify kept the change.
    contents.replace(contents.find(from), from.size(), "ZAV_Address=\"777777\"");
    Write(file, contents);

    const CliRun download = RunCli({"assign", "download", kDevice, file.string(), "--verify"});
    ASSERT_EQ(download.exitCode, 0) << Describe(download);
    EXPECT_EQ(download.out, "Table successfully downloaded\n");

    const auto again = dir_.FilePath("again.xml");
    ASSERT_EQ(RunCli({"assign", "upload", kDevice, "-o", again.string()}).exitCode, 0);
    EXPECT_EQ(ReadAll(again), contents);
}

TEST_F(Assign, CheckNamesEachProblemAndRefusesWithExit6) {
    const auto file = dir_.FilePath("dup.xml");
    // Two points share address 1001 on different branches. Only the duplicated address is
    // reported, so one line of text and one JSON problem are expected.
    Write(file,
          "<ZAV_Test_Viewer><ZAV_Assignments>"
          "<ZAV_Point Point_ID=\"8\" Branch_Number=\"1\" ZAV_Address=\"1001\" Set_Level=\"-10\"/>"
          "<ZAV_Point Point_ID=\"8\" Branch_Number=\"2\" ZAV_Address=\"1001\" Set_Level=\"-10\"/>"
          "</ZAV_Assignments></ZAV_Test_Viewer>");
    const CliRun check = RunCli({"assign", "check", file.string()});
    EXPECT_EQ(check.exitCode, 6) << Describe(check);
    ASSERT_EQ(Lines(check.out).size(), 1u) << check.out;
    EXPECT_EQ(check.out, "The following ZAV Addresses are duplicated, 1001.\n");

    const CliRun json = RunCli({"--format", "json", "assign", "check", file.string()});
    EXPECT_EQ(nlohmann::json::parse(json.out)["problems"].size(), 1u);

    // The Device keeps its table: a file that fails the checks is not sent.
    const CliRun download = RunCli({"assign", "download", kDevice, file.string()});
    EXPECT_EQ(download.exitCode, 6) << Describe(download);
    EXPECT_NE(download.err.find("duplicated"), std::string::npos);

    // A table just uploaded from the Device passes check with exit 0 and prints nothing.
    const auto clean = dir_.FilePath("clean.xml");
    ASSERT_EQ(RunCli({"assign", "upload", kDevice, "-o", clean.string()}).exitCode, 0);
    const CliRun fine = RunCli({"assign", "check", clean.string()});
    EXPECT_EQ(fine.exitCode, 0) << Describe(fine);
    EXPECT_TRUE(fine.out.empty());
}

TEST_F(Assign, FilesThatAreNotTheConsolesGiveExit6) {
    const auto notXml = dir_.FilePath("notes.xml");
    Write(notXml, "just text");
    const auto otherXml = dir_.FilePath("other.xml");
    Write(otherXml, "<Something/>");
    // Not XML, XML with another root, and a missing file each stop the download with exit 6 and a
    // single line on stderr.
    for (const auto& path : {notXml, otherXml, dir_.FilePath("missing.xml")}) {
        const CliRun run = RunCli({"assign", "download", kDevice, path.string()});
        EXPECT_EQ(run.exitCode, 6) << path << Describe(run);
        EXPECT_EQ(Lines(run.err).size(), 1u) << Describe(run);
    }
    // An output path inside a directory that does not exist also gives exit 6.
    const CliRun unwritable =
        RunCli({"assign", "upload", kDevice, "-o", (dir_.Path() / "no" / "such.xml").string()});
    EXPECT_EQ(unwritable.exitCode, 6) << Describe(unwritable);
}

}  // namespace
