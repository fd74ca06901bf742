// The assignment window's Load File and Save File. A file that cannot be loaded or saved keeps
// the first line the engineer knows and adds a second: the file and the reason.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <system_error>

#include "assign/Zavassignform.h"
#include "core/assign/assignment_xml.h"
#include "core/assign/atomic_file.h"
#include "core/assign/whole_file.h"

namespace {

// Offsets handed to ShowPlaced for this file's message boxes; the box that reports a successful
// load uses its own left offset.
constexpr int kMessageUp = 50;
constexpr int kMessageLeft = 100;
constexpr int kLoadedMessageLeft = 140;

// The dialog request shared by Load File and Save File: XML, text and all-files filters, with xml
// as the default suffix.
FileDialogRequest AssignmentFileDialog(QWidget* owner, const char* title) {
    FileDialogRequest request;
    request.title = QString::fromLatin1(title);
    request.defaultSuffix = QStringLiteral("xml");
    request.filters = {QStringLiteral("XML Files (*.xml)"), QStringLiteral("Text Files (*.txt)"),
                       QStringLiteral("All Files (*)")};
    request.owner = owner;
    return request;
}

// changes is ApplyIdentity's result read as bits: 1 the address changed, 2 the location, 3 both;
// any other value, 0 included, adds no note.
QString IdentityNote(int changes) {
    switch (changes) {
        case 3: return QStringLiteral("\n\nNote: IP Address and Location Changed!");
        case 1: return QStringLiteral("\n\nNote: IP Address Changed!");
        case 2: return QStringLiteral("\n\nNote: Location Changed!");
        default: return {};
    }
}

// "Error laoding file!\n/home/x/table.xml: No such file or directory"
QString FileProblemText(const char* firstLine, const QString& path, const std::string& reason) {
    return QString::fromLatin1(firstLine) + QLatin1Char('\n') + QDir::toNativeSeparators(path) +
           QStringLiteral(": ") + QString::fromStdString(reason);
}

}  // namespace

void TfrmZavAssign::btnLoadFileClick() {
    // Asked before the dialog, so a refused discard leaves the table untouched; an empty path
    // means the dialog was cancelled.
    if (!ConfirmDiscardEdits()) return;
    const QString path =
        Messages().AskOpenFileName(AssignmentFileDialog(this, "Load ZAV Assignments From"));
    if (path.isEmpty()) return;
    LoadAssignmentFile(path);
}

bool TfrmZavAssign::LoadAssignmentFile(const QString& path) {
    // Every failure goes through here, and each one is found before ResetRecords, so a refused
    // file leaves the table, its descriptions and the edit state as they were.
    const auto refuse = [&](const std::string& reason) {
        ShowPlaced(MessageKind::Error, FileProblemText("Error laoding file!", path, reason),
                   kButtonOk, kMessageLeft, kMessageUp);
        return false;
    };
    std::string reason;
    const std::optional<std::string> contents =
        ReadWholeFile(QFile::encodeName(path).toStdString(), reason);
    if (!contents) return refuse(reason);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = ParseAssignmentFile(*contents, document);
    const pugi::xml_node root = AssignmentRoot(document);
    // A document without an assignment root is refused, whether it failed to parse or holds
    // something else; the reason is built from the contents, the parse result and the document.
    if (!root) return refuse(AssignmentFileProblem(*contents, parsed, document));
    // A value that cannot be loaded refuses the whole file: nothing of it is taken half.
    if (const std::optional<UnreadableValue> bad = FindUnreadableValue(root))
        return refuse(DescribeUnreadableValue(*bad));

    int changes = 0;
    const std::optional<DeviceIdentityText> device = ReadDeviceIdentity(root);
    // The identity is applied only when the file carries one and a Device is set; otherwise
    // changes stays 0 and no note is added.
    if (device && device_)
        changes = device_->ApplyIdentity(QString::fromStdString(device->address),
                                         QString::fromStdString(device->location));

    // Records and descriptions are both reset first, so slots the file does not fill end up reset
    // rather than keeping the old table's values.
    ResetRecords();
    ResetDescriptions();
    // points is the file's count of points and may exceed kAssignmentSlots; the note below then
    // reports how many were taken.
    const int points = ReadAssignmentPoints(root, Table);
    // A freshly loaded table counts as clean: closing right after asks nothing.
    MarkClean();
    RefreshGrid();

    QString message = QStringLiteral("File sucsessfully loaded") + IdentityNote(changes);
    // Every later Upload and Download goes to the file's Device: name it.
    if ((changes & 1) != 0 && device_)
        message +=
            QStringLiteral("\nUpload and Download now go to %1.").arg(device_->AddressText());
    if (points > kAssignmentSlots)
        message += QStringLiteral(
                       "\n\nNote: Only the first %1 of the file's %2 ZAV points were "
                       "loaded!")
                       .arg(kAssignmentSlots)
                       .arg(points);
    // An identity change or a cut-off list makes the box a warning; otherwise it is plain
    // information.
    const bool noted = changes != 0 || points > kAssignmentSlots;
    ShowPlaced(noted ? MessageKind::Warning : MessageKind::Information, message, kButtonOk,
               kLoadedMessageLeft, kMessageUp);
    return true;
}

void TfrmZavAssign::btnSaveFileClick() { SaveToChosenFile(); }

bool TfrmZavAssign::SaveToChosenFile() {
    // Only 0 stops the save, before any dialog opens; -1 and 1 go on, 1 after the table was
    // repaired.
    if (CheckAssignments() == 0) return false;
    QString path;
    // Repeats until the engineer picks a file that does not exist, agrees to replace one that
    // does, or cancels (empty path, false).
    for (;;) {
        path = Messages().AskSaveFileName(AssignmentFileDialog(this, "Save ZAV Assignments in"));
        if (path.isEmpty()) return false;
        if (!QFileInfo::exists(path)) break;
        const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(path).fileName());
        if (ShowMessage(this, MessageKind::Confirmation, question, kButtonYes | kButtonNo) ==
            kButtonYes)
            break;
    }
    return SaveAssignmentFile(path);
}

bool TfrmZavAssign::SaveAssignmentFile(const QString& path) {
    DeviceIdentityText device;
    // Without a Device the identity stays default-constructed; with one, its address text and
    // location go into the file.
    if (device_) device = {device_->AddressText().toStdString(), device_->Location().toStdString()};
    bool saved = false;
    std::string reason;
    // Failure arrives either as a false return with an error code or as an exception; both leave
    // the cause in reason for the message.
    try {
        std::error_code error;
        saved = WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                    AssignmentFileText(Table, device), error);
        reason = error.message();
    } catch (const std::exception& failure) {
        reason = failure.what();
    }
    if (!saved) {
        ShowPlaced(MessageKind::Error, FileProblemText("Error saving file!", path, reason),
                   kButtonOk, kMessageLeft, kMessageUp);
        return false;
    }
    // Only a successful save clears the edited state, so after a failed one the window still asks
    // before the edits would be lost.
    MarkClean();
    ShowPlaced(MessageKind::Information, QStringLiteral("File sucsessfully saved"), kButtonOk,
               kMessageLeft, kMessageUp);
    return true;
}
