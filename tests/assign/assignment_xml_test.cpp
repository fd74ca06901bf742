// Load File / Save File in the assignment window: the round trip, the Device identity a file
// carries, replacing files, and the messages.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/ip_address.h"
#include "core/assign/assignment_xml.h"
#include "tests/assign/assign_fixture.h"

namespace {

// Gives an empty array when the file cannot be opened, so a comparison against expected bytes
// simply fails; a missing file and an empty file read the same here.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT inside this void helper returns only from the helper, so the calling test goes on
// after a failed open; the result of write is not checked.
void WriteAll(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Runs the bytes through ParseAssignmentFile, AssignmentRoot and ReadAssignmentPoints into a fresh
// table, so a saved file can be inspected without touching the window's table; the parse result is
// not checked here.
AssignmentTable ReadText(const QByteArray& contents) {
    pugi::xml_document document;
    ParseAssignmentFile(
        std::string_view(contents.constData(), static_cast<std::size_t>(contents.size())),
        document);
    AssignmentTable table;
    ReadAssignmentPoints(AssignmentRoot(document), table);
    return table;
}

}  // namespace

// Each test gets its own temporary directory, and helpers that queue a file name for the next file
// dialog before pressing the window's Save or Load button.
class AssignFileTest : public AssignWindowTest {
protected:
    void SetUp() override {
        AssignWindowTest::SetUp();
        // Every path in these tests comes from dir_, so a directory that could not be created
        // would make every case meaningless.
        ASSERT_TRUE(dir_.isValid());
    }

    QString PathOf(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // The name is queued before the click because the file dialog opened by btnSaveFileClick takes
    // it from the queue.
    void Save(const QString& path) {
        messages_.QueueFileName(path);
        W().btnSaveFileClick();
    }
    void LoadFile(const QString& path) {
        messages_.QueueFileName(path);
        W().btnLoadFileClick();
    }

    // Expected top-left of a message box: left of the frame's horizontal centre by left, 50 above
    // its vertical centre; a frame at x 100, y 200, 600x400 with left 140 gives (260, 350).
    QPoint Placed(int left) {
        const QRect frame = W().frameGeometry();
        return {frame.left() + frame.width() / 2 - left, frame.top() + frame.height() / 2 - 50};
    }

    // Looks only at the newest message: its kind, exact text, a lone OK button and where it was
    // placed; the saved and error messages use left 100, the loaded one 140.
    void ExpectLastMessage(MessageKind kind, const QString& text, int left) {
        ASSERT_FALSE(messages_.Shown().empty());
        const MessageRequest& shown = messages_.Shown().back();
        EXPECT_EQ(shown.kind, kind);
        EXPECT_EQ(shown.text.toStdString(), text.toStdString());
        EXPECT_EQ(shown.buttons, kButtonOk);
        EXPECT_EQ(shown.topLeft, Placed(left));
    }

    QTemporaryDir dir_;
};

TEST_F(AssignFileTest, SaveAndLoadGiveBackTableAndDescriptions) {
    // The second record carries kSetLevelNotSet, and the third description mixes multibyte UTF-8
    // with markup characters that must survive the file.
    Load({{8, 1, 100, -1600}, {8, 2, 200, kSetLevelNotSet}, {18, 0, 0, 1}},
         {"Hall", "", QByteArray("K\xC3\xBChlraum <3>").constData()});
    const QString path = PathOf("table.xml");
    Save(path);
    ExpectLastMessage(MessageKind::Information, "File sucsessfully saved", 100);
    ASSERT_EQ(messages_.Dialogs().size(), 1u);
    const FileDialogRequest& dialog = messages_.Dialogs()[0];
    EXPECT_EQ(dialog.title, "Save ZAV Assignments in");
    EXPECT_EQ(dialog.defaultSuffix, "xml");
    EXPECT_EQ(dialog.filters.size(), 3);

    // What the grid showed and the raw records are kept before an unrelated record replaces them,
    // so the load must bring them back rather than leave them.
    const std::vector<Triple> saved = Shown(T());
    const auto levels = T().records;
    Load({{28, 1, 9}}, {"other"});
    // Marked synced so the test can see that loading a file clears it.
    W().SetSynced(true);
    LoadFile(path);

    ExpectLastMessage(MessageKind::Information, "File sucsessfully loaded", 140);
    EXPECT_EQ(messages_.Dialogs().back().title, "Load ZAV Assignments From");
    EXPECT_EQ(Shown(T()), saved);
    // Shown compares triples only, so the levels, including the not-set marker, are checked here
    // record by record.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(T().records[i].Set_Level, levels[i].Set_Level);
    EXPECT_EQ(Descriptions(T()), (std::vector<std::string>{"Hall", "", "K\xC3\xBChlraum <3>"}));
    // The first description is still keyed by its record's address and point, 100 and 8.
    EXPECT_EQ(T().descriptions[0].key, DescriptionKey(100, 8));
    // Row 2 is the second record, whose kSetLevelNotSet appears as the text Not Set in column 5.
    EXPECT_EQ(W().CellText(5, 2), "Not Set");
    // A freshly loaded table counts as not yet matching the device.
    EXPECT_FALSE(W().IsSynced());
    // The file was saved with the fixture's own Device identity, so loading it switches nothing.
    EXPECT_EQ(main_->DeviceAddress, kTestDevice);
}

// Each case writes a file with or without a Device element, loads it and checks the note appended
// to the success message; any note turns Information into Warning, a Device without Location
// clears the location, and a file without Device keeps both.
TEST_F(AssignFileTest, DeviceIdentityInFileSwitchesDeviceWithNote) {
    struct Case {
        const char* device;  // the Device element, or "" for none
        QString note;
        DeviceAddr address;
        const char* location;
    };
    const Case cases[] = {
        {"<Device IP_Address=\"192.168.1.50\" Location=\"Plant Room\"/>", "", kTestDevice,
         "Plant Room"},
        {"<Device IP_Address=\"10.1.2.3\" Location=\"Plant Room\"/>",
         "\n\nNote: IP Address Changed!\nUpload and Download now go to 10.1.2.3.",
         MakeDeviceAddr(10, 1, 2, 3), "Plant Room"},
        {"<Device IP_Address=\"192.168.1.50\" Location=\"Roof\"/>", "\n\nNote: Location Changed!",
         kTestDevice, "Roof"},
        {"<Device IP_Address=\"192.168.1.50\"/>", "\n\nNote: Location Changed!", kTestDevice, ""},
        {"<Device IP_Address=\"10.1.2.3\" Location=\"Roof\"/>",
         "\n\nNote: IP Address and Location Changed!\nUpload and Download now go to 10.1.2.3.",
         MakeDeviceAddr(10, 1, 2, 3), "Roof"},
        {"", "", kTestDevice, "Plant Room"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // Reset before each case so every note is judged against the same starting identity.
        main_->ApplyDeviceIdentity("192.168.1.50", "Plant Room");
        messages_.Clear();
        const QString path = PathOf("device.xml");
        WriteAll(path, QByteArray("<ZAV_Test_Viewer>") + c.device +
                           "<ZAV_Assignments><ZAV_Point Point_ID=\"8\" Branch_Number=\"1\" "
                           "ZAV_Address=\"5\"/></ZAV_Assignments></ZAV_Test_Viewer>");
        LoadFile(path);
        ExpectLastMessage(c.note.isEmpty() ? MessageKind::Information : MessageKind::Warning,
                          "File sucsessfully loaded" + c.note, 140);
        EXPECT_EQ(main_->DeviceAddress, c.address);
        EXPECT_EQ(main_->DeviceLocation, c.location);
        EXPECT_EQ(T().count, 1);
    }

    // Later requests go to the Device the file named.
    W().btnUploadClick();
    // The last case had no Device element, so the identity left behind is still kTestDevice.
    ASSERT_EQ(Link().Requests().size(), 1u);
    EXPECT_EQ(Link().Last().address, kTestDevice);
    // Ending request 0 with no reply finishes the transfer before the identity changes and the
    // next upload starts.
    Link().NoReply(0);
    main_->ApplyDeviceIdentity("10.1.2.3", "");
    W().btnUploadClick();
    EXPECT_EQ(Link().Last().address, MakeDeviceAddr(10, 1, 2, 3));
    Link().NoReply(1);
}

// Every file that cannot be loaded keeps the first line and says on the second which file and why.
TEST_F(AssignFileTest, FileThatCannotBeLoadedSaysWhyAndChangesNothing) {
    // Files that fail in different ways: a wrong root element, XML cut off mid-tag, plain text, an
    // unclosed element, an empty file, a non-XML name, an unreadable file, and a directory named
    // like a file.
    WriteAll(PathOf("other.xml"), "<Other><ZAV_Assignments/></Other>");
    WriteAll(PathOf("broken.xml"), "<ZAV_Test_Viewer><Device IP_Address=\"10.9.9.9\"/><ZAV_");
    WriteAll(PathOf("text.xml"), "Point 8, branch 1\r\nPoint 18 <branch 2>\r\n");
    WriteAll(PathOf("mismatch.xml"),
             "<ZAV_Test_Viewer>\r\n     <Device IP_Address=\"10.9.9.9\"/>\r\n"
             "     <ZAV_Assignments>\r\n </ZAV_Test_Viewer>\r\n");
    WriteAll(PathOf("empty.xml"), "");
    WriteAll(PathOf("notes.txt"), "Pump room, second floor\r\n");
    WriteAll(PathOf("locked.xml"), "<ZAV_Test_Viewer/>");
    // An empty permission set leaves the file unreadable to an ordinary user.
    QFile::setPermissions(PathOf("locked.xml"), QFileDevice::Permissions());
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.xml"));
    struct Case {
        const char* name;
        const char* reason;
    };
    std::vector<Case> cases = {
        {"missing.xml", "No such file or directory"},
        {"no/such/dir/table.xml", "No such file or directory"},
        {"folder.xml", "Is a directory"},
        {"other.xml", "element ZAV_Test_Viewer missing"},
        {"empty.xml", "element ZAV_Test_Viewer missing"},
        {"notes.txt", "element ZAV_Test_Viewer missing"},
        {"text.xml", "not XML at line 2 column 18 (Error parsing start element tag)"},
        {"broken.xml", "not XML at line 1 column 53 (Error parsing start element tag)"},
        {"mismatch.xml", "not XML at line 4 column 4 (Start-end tags mismatch)"},
    };
    // Root reads any file whatever its permissions.
    if (::geteuid() != 0) cases.push_back({"locked.xml", "Permission denied"});
    // Each case starts from the same one-record table, so finding the table, its description and
    // the identity unchanged afterwards shows that nothing from the file was taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({{8, 1, 5}}, {"kept"});
        messages_.Clear();
        LoadFile(PathOf(c.name));
        // The path is shown with native separators, followed by the system's reason or the
        // parser's line, column and description.
        ExpectLastMessage(
            MessageKind::Error,
            "Error laoding file!\n" + QDir::toNativeSeparators(PathOf(c.name)) + ": " + c.reason,
            100);
        EXPECT_EQ(Shown(T()), (std::vector<Triple>{{8, 1, 5}}));
        EXPECT_EQ(T().descriptions[0].text, "kept");
        EXPECT_EQ(main_->DeviceAddress, kTestDevice);
        EXPECT_EQ(main_->DeviceLocation, "Plant Room");
    }
}

// A number no reading rule can hold (1e308 dBu once overflowed into undefined behaviour) refuses
// the whole file: neither the records before it nor the Device identity are taken.
TEST_F(AssignFileTest, ValueThatCannotBeLoadedRefusesTheWholeFileAndSaysWhich) {
    // The first point is valid and the Device differs from the fixture's, so keeping either of
    // them would show up in the checks below.
    WriteAll(PathOf("huge.xml"),
             "<ZAV_Test_Viewer><Device IP_Address=\"10.9.9.9\" Location=\"Else\"/>"
             "<ZAV_Assignments><ZAV_Point Point_ID=\"8\" ZAV_Address=\"1\"/>"
             "<ZAV_Point Point_ID=\"18\" Set_Level=\"1e308\"/></ZAV_Assignments>"
             "</ZAV_Test_Viewer>");
    Load({{8, 1, 5}}, {"kept"});
    messages_.Clear();
    LoadFile(PathOf("huge.xml"));
    // Points are counted from 1, so the second ZAV_Point is the one named for its Set_Level.
    ExpectLastMessage(MessageKind::Error,
                      "Error laoding file!\n" + PathOf("huge.xml") +
                          ": ZAV_Point 2: Set_Level=\"1e308\" is out of range",
                      100);
    EXPECT_EQ(Shown(T()), (std::vector<Triple>{{8, 1, 5}}));
    EXPECT_EQ(T().descriptions[0].text, "kept");
    EXPECT_EQ(main_->DeviceAddress, kTestDevice);
    EXPECT_EQ(main_->DeviceLocation, "Plant Room");
}

TEST_F(AssignFileTest, FileWithMoreThanTableHoldsLoadsFirstSlotsAndSaysSo) {
    // 340 points on point 8, with addresses and descriptions numbered 1 to 340, more than the
    // table holds.
    QByteArray text = "<ZAV_Test_Viewer><ZAV_Assignments>";
    for (int i = 0; i < 340; ++i)
        text += "<ZAV_Point Point_ID=\"8\" ZAV_Address=\"" + QByteArray::number(i + 1) +
                "\" Description=\"d" + QByteArray::number(i + 1) + "\"/>";
    text += "</ZAV_Assignments></ZAV_Test_Viewer>";
    WriteAll(PathOf("big.xml"), text);
    LoadFile(PathOf("big.xml"));
    EXPECT_EQ(T().count, kAssignmentSlots);
    // Index 335 is the last slot and holds the file's 336th point, so the first points are kept in
    // file order.
    EXPECT_EQ(T().records[335].ZAV_Address, 336u);
    EXPECT_EQ(T().descriptions[335].text, "d336");
    ExpectLastMessage(MessageKind::Warning,
                      "File sucsessfully loaded\n\nNote: Only the first 336 of the file's 340 ZAV "
                      "points were loaded!",
                      140);
}

// A table whose check fails never reaches the file dialog.
TEST_F(AssignFileTest, SaveRunsTheCheckFirst) {
    Load({{8, 1, 5}, {8, 2, 5}});  // duplicate address: no file dialog at all
    W().btnSaveFileClick();
    EXPECT_TRUE(messages_.Dialogs().empty());

    // A repair accepted before saving is what gets saved.
    Load({{18, 1, 6}, {8, 1, 5}});
    // Yes accepts the sorting the check offers, so the file holds point 8 before point 18.
    messages_.QueueAnswer(kButtonYes);
    Save(PathOf("sorted.xml"));
    const AssignmentTable saved = ReadText(ReadAll(PathOf("sorted.xml")));
    EXPECT_EQ(Shown(saved), (std::vector<Triple>{{8, 1, 5}, {18, 1, 6}}));
}

TEST_F(AssignFileTest, ExistingFileIsReplacedOnlyWhenConfirmed) {
    const QString path = PathOf("existing.xml");
    // Contents that are not XML, so any replacement is easy to see.
    WriteAll(path, "old contents");
    Load({{8, 1, 5}});

    messages_.QueueAnswer(kButtonNo);  // keep it, and then cancel the dialog
    Save(path);
    EXPECT_EQ(ReadAll(path), "old contents");
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Confirmation);
    // After No the dialog opens again; nothing is queued for it, so it is cancelled and the old
    // file stays.
    EXPECT_EQ(messages_.Dialogs().size(), 2u);  // asked again after No

    messages_.Clear();
    messages_.QueueAnswer(kButtonYes);
    Save(path);
    ExpectLastMessage(MessageKind::Information, "File sucsessfully saved", 100);
    EXPECT_EQ(ReadText(ReadAll(path)).count, 1);
    // Only the replaced file is in the directory, so the save left no temporary file behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"existing.xml"});
}

// A save that fails says why and leaves the old file as it was, with nothing beside it.
TEST_F(AssignFileTest, FailedSaveSaysWhyAndLeavesTheOldFile) {
    // The longest name a directory entry may have: the temporary file beside it cannot exist.
    const QString longest = PathOf(std::string(255, 'n').c_str());
    WriteAll(longest, "old contents");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.xml"));
    struct Case {
        QString path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {PathOf("no/such/dir/table.xml"), "No such file or directory"},
        {longest, "File name too long"},
        {PathOf("folder.xml"), "Is a directory"},
    };
    // Root writes anywhere: a read-only folder stops only others.
    const QString readOnly = PathOf("read-only");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("read-only"));
    WriteAll(readOnly + "/table.xml", "old contents");
    // The owner may still list and enter the folder, but not create or replace files in it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) cases.push_back({readOnly + "/table.xml", "Permission denied"});

    Load({{8, 1, 5}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        messages_.Clear();
        messages_.QueueAnswer(kButtonYes);  // replace it, if it is there
        Save(c.path);
        ExpectLastMessage(
            MessageKind::Error,
            "Error saving file!\n" + QDir::toNativeSeparators(c.path) + ": " + c.reason, 100);
        EXPECT_EQ(T().count, 1);
    }
    EXPECT_EQ(ReadAll(longest), "old contents");
    EXPECT_EQ(ReadAll(readOnly + "/table.xml"), "old contents");
    // Three entries: the long-named file, folder.xml and read-only; none of the failed saves left
    // anything beside them.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_EQ(QDir(readOnly).entryList(QDir::Files).size(), 1);
    // Write permission comes back so the temporary directory can be removed after the test.
    QFile::setPermissions(readOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Loading a saved file and saving it again gives the same bytes, whatever the descriptions and
// the location hold.
TEST_F(AssignFileTest, LoadThenSaveGivesTheSameBytes) {
    // Descriptions and locations with markup characters, quotes, an ampersand, an apostrophe,
    // multibyte UTF-8, and runs of 24 characters.
    const char* const texts[] = {
        "a > b",
        "<tag/>",
        "\"/>\"",
        "Boiler & pump",
        "it's",
        "K\xC3\xBChlraum \xE2\x86\x92 Nord",
        "123456789012345678901234",
        ">>>>>>>>>>>>>>>>>>>>>>>>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        main_->ApplyDeviceIdentity("192.168.1.50", QString::fromUtf8(text));
        Load({{8, 1, 5, -1600}, {18, 1, 6}}, {text, "next"});
        const QString first = PathOf("first.xml");
        const QString second = PathOf("second.xml");
        // Removing both files keeps a replace question from being asked and makes each round start
        // from nothing.
        QFile::remove(first);
        QFile::remove(second);
        Save(first);
        // An empty table, so the load has to bring back every record.
        Load({});
        LoadFile(first);
        EXPECT_EQ(Descriptions(T()), (std::vector<std::string>{text, "next"}));
        EXPECT_EQ(main_->DeviceLocation, QString::fromUtf8(text));
        Save(second);
        const QByteArray saved = ReadAll(first);
        EXPECT_EQ(ReadAll(second), saved);
        // Each ZAV_Point stays 9 spaces in, whatever came before it.
        EXPECT_TRUE(saved.contains("\r\n         <ZAV_Point Point_ID=\"18\" "));
        // The file ends with CRLF line ends and fixed indents, whatever the content was.
        EXPECT_TRUE(saved.endsWith("\r\n     </ZAV_Assignments>\r\n </ZAV_Test_Viewer>\r\n"));
    }
}

// No file name is queued, so both dialogs return nothing, and neither a message nor a change to
// the table follows.
TEST_F(AssignFileTest, CancelledDialogsDoNothing) {
    Load({{8, 1, 5}});
    W().btnLoadFileClick();
    W().btnSaveFileClick();
    EXPECT_TRUE(messages_.Shown().empty());
    EXPECT_EQ(messages_.Dialogs().size(), 2u);
    EXPECT_EQ(T().count, 1);
}
