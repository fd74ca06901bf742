// The assignment window's Load File and Save File.
#include <QFile>
#include <QFileInfo>

#include "assign/Zavassignform.h"
#include "core/assign/assignment_xml.h"
#include "core/assign/atomic_file.h"

namespace {

constexpr int kMessageUp = 50;
constexpr int kMessageLeft = 100;
constexpr int kLoadedMessageLeft = 140;

FileDialogRequest AssignmentFileDialog(QWidget* owner, const char* title) {
    FileDialogRequest request;
    request.title = QString::fromLatin1(title);
    request.defaultSuffix = QStringLiteral("xml");
    request.filters = {QStringLiteral("XML Files (*.xml)"), QStringLiteral("Text Files (*.txt)"),
                       QStringLiteral("All Files (*)")};
    request.owner = owner;
    return request;
}

QString IdentityNote(int changes) {
    switch (changes) {
        case 3: return QStringLiteral("\n\nNote: IP Address and Location Changed!");
        case 1: return QStringLiteral("\n\nNote: IP Address Changed!");
        case 2: return QStringLiteral("\n\nNote: Location Changed!");
        default: return {};
    }
}

}  // namespace

void TfrmZavAssign::btnLoadFileClick() {
    const QString path =
        Messages().AskOpenFileName(AssignmentFileDialog(this, "Load ZAV Assignments From"));
    if (path.isEmpty()) return;
    LoadAssignmentFile(path);
}

bool TfrmZavAssign::LoadAssignmentFile(const QString& path) {
    QByteArray contents;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) contents = file.readAll();
    pugi::xml_document document;
    ParseAssignmentFile(
        std::string_view(contents.constData(), static_cast<std::size_t>(contents.size())),
        document);
    const pugi::xml_node root = AssignmentRoot(document);
    if (!root) {
        ShowPlaced(MessageKind::Error, QStringLiteral("Error laoding file!"), kButtonOk,
                   kMessageLeft, kMessageUp);
        return false;
    }
    // A value that cannot be loaded refuses the whole file: nothing of it is taken half.
    if (const std::optional<UnreadableValue> bad = FindUnreadableValue(root)) {
        ShowPlaced(MessageKind::Error,
                   QStringLiteral("Error laoding file!\n") +
                       QString::fromStdString(DescribeUnreadableValue(*bad)),
                   kButtonOk, kMessageLeft, kMessageUp);
        return false;
    }

    int changes = 0;
    if (const std::optional<DeviceIdentityText> device = ReadDeviceIdentity(root);
        device && device_)
        changes = device_->ApplyIdentity(QString::fromStdString(device->address),
                                         QString::fromStdString(device->location));

    ResetRecords();
    ResetDescriptions();
    const int points = ReadAssignmentPoints(root, Table);
    RefreshGrid();

    QString message = QStringLiteral("File sucsessfully loaded") + IdentityNote(changes);
    if (points > kAssignmentSlots)
        message += QStringLiteral(
                       "\n\nNote: Only the first %1 of the file's %2 ZAV points were "
                       "loaded!")
                       .arg(kAssignmentSlots)
                       .arg(points);
    const bool noted = changes != 0 || points > kAssignmentSlots;
    ShowPlaced(noted ? MessageKind::Warning : MessageKind::Information, message, kButtonOk,
               kLoadedMessageLeft, kMessageUp);
    return true;
}

void TfrmZavAssign::btnSaveFileClick() {
    if (CheckAssignments() == 0) return;
    QString path;
    for (;;) {
        path = Messages().AskSaveFileName(AssignmentFileDialog(this, "Save ZAV Assignments in"));
        if (path.isEmpty()) return;
        if (!QFileInfo::exists(path)) break;
        const QString question = QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(path).fileName());
        if (ShowMessage(this, MessageKind::Confirmation, question, kButtonYes | kButtonNo) ==
            kButtonYes)
            break;
    }
    SaveAssignmentFile(path);
}

void TfrmZavAssign::SaveAssignmentFile(const QString& path) {
    DeviceIdentityText device;
    if (device_) device = {device_->AddressText().toStdString(), device_->Location().toStdString()};
    bool saved = false;
    try {
        saved = WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                    AssignmentFileText(Table, device));
    } catch (const std::exception&) {
        saved = false;
    }
    if (saved)
        ShowPlaced(MessageKind::Information, QStringLiteral("File sucsessfully saved"), kButtonOk,
                   kMessageLeft, kMessageUp);
    else
        ShowPlaced(MessageKind::Error, QStringLiteral("Error saving file!"), kButtonOk,
                   kMessageLeft, kMessageUp);
}
