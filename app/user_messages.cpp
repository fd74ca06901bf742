/*
 * Implements UserMessages with Qt dialogs and sends every message through Messages(). Messages()
 * returns an installed implementation when there is one, otherwise the Qt one. The free helpers
 * only build a MessageRequest or FileDialogRequest and hand it to Messages(), so after SetMessages
 * a test receives exactly the requests the GUI would show. The kChoices table maps MessageButton
 * bits to Qt standard buttons in both directions: into the box in PrepareMessageBox, and back from
 * exec() in ShowMessage.
 */
#include "app/user_messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {

struct Choice {
    int bit;
    QMessageBox::StandardButton button;
};
// Both directions of the mapping read this table, so a button missing from it can be neither shown
// nor returned.
const Choice kChoices[] = {
    {kButtonOk, QMessageBox::Ok},     {kButtonYes, QMessageBox::Yes},
    {kButtonNo, QMessageBox::No},     {kButtonCancel, QMessageBox::Cancel},
    {kButtonSave, QMessageBox::Save}, {kButtonDiscard, QMessageBox::Discard}};

class QtUserMessages final : public UserMessages {
public:
    int ShowMessage(const MessageRequest& request) override {
        QMessageBox box(request.owner);
        PrepareMessageBox(box, request);
        // The box is given its size before it is moved, so it opens at topLeft already at its
        // final size.
        if (request.placed) {
            box.adjustSize();
            box.move(request.topLeft);
        }
        const int answer = box.exec();
        // Any answer that matches no entry of kChoices is reported as kButtonCancel.
        for (const Choice& choice : kChoices)
            if (answer == choice.button) return choice.bit;
        return kButtonCancel;
    }

    QString AskSaveFileName(const FileDialogRequest& request) override {
        QFileDialog dialog(request.owner, request.title, request.initialPath,
                           request.filters.join(";;"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // The console asks its own overwrite question where one is wanted.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        // An accepted dialog with no selected file also gives the empty string, the same as a
        // cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().first();
    }

    QString AskOpenFileName(const FileDialogRequest& request) override {
        QFileDialog dialog(request.owner, request.title, request.initialPath,
                           request.filters.join(";;"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // ExistingFile lets the dialog accept only a file that already exists.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().first();
    }

    void Beep() override { QApplication::beep(); }
};

QtUserMessages& QtMessages() {
    // A function-local static, built at the first call and shared by every later one; it is used
    // whenever no other implementation is installed.
    static QtUserMessages messages;
    return messages;
}

// Null means Qt's implementation is in use; SetMessages(nullptr) returns to it.
UserMessages* current = nullptr;

}  // namespace

void PrepareMessageBox(QMessageBox& box, const MessageRequest& request) {
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(request.text);
    switch (request.kind) {
        case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
        case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
        case MessageKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons buttons;
    // Only buttons whose bits are set in request.buttons are added; bits with no entry in kChoices
    // are ignored.
    for (const Choice& choice : kChoices)
        if (request.buttons & choice.bit) buttons |= choice.button;
    box.setStandardButtons(buttons);
    // A default button is set only when it is also shown, e.g. a defaultButton of kButtonNo with
    // buttons Yes | Cancel sets none, leaving the platform's choice.
    for (const Choice& choice : kChoices)
        if (request.defaultButton == choice.bit && (request.buttons & choice.bit))
            box.setDefaultButton(choice.button);
}

UserMessages& Messages() { return current ? *current : QtMessages(); }

UserMessages* SetMessages(UserMessages* messages) {
    UserMessages* previous = current;
    current = messages;
    return previous;
}

int ShowMessageAt(QWidget* window, MessageKind kind, const QString& text, int buttons, int left,
                  int up, int defaultButton) {
    MessageRequest request;
    request.kind = kind;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.owner = window;
    // With no window the request stays unplaced. Worked example: a frame at (100, 200) sized 800
    // by 600, with left 100 and up 50, gives a top-left corner of (100 + 400 - 100, 200 + 300 -
    // 50) = (400, 450).
    if (window) {
        const QRect frame = window->frameGeometry();
        request.placed = true;
        request.topLeft =
            QPoint(frame.left() + frame.width() / 2 - left, frame.top() + frame.height() / 2 - up);
    }
    return Messages().ShowMessage(request);
}

int ShowMessage(QWidget* owner, MessageKind kind, const QString& text, int buttons) {
    MessageRequest request;
    request.kind = kind;
    request.text = text;
    request.buttons = buttons;
    request.owner = owner;
    return Messages().ShowMessage(request);
}

void ShowExceptionMessage(std::exception_ptr error) {
    QString text;
    try {
        // A null pointer skips the rethrow, so the box appears with empty text, as it does for an
        // exception outside std::exception.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // what() is decoded as the local 8-bit encoding.
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    ShowMessage(nullptr, MessageKind::Error, text, kButtonOk);
}

QString AskSaveFileOfKind(QWidget* owner, const QString& title, const QString& suffix,
                          const QString& kindName) {
    // initialPath stays empty, so the starting folder is left to the dialog.
    FileDialogRequest request;
    request.title = title;
    request.defaultSuffix = suffix;
    request.filters = {QStringLiteral("%1 (*.%2)").arg(kindName, suffix),
                       QStringLiteral("All Files (*)")};
    request.owner = owner;
    return Messages().AskSaveFileName(request);
}
