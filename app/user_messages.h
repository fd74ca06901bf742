// The one door through which the console talks to the engineer: message boxes, file dialogs and
// the beep. The GUI answers through Qt; tests install a scripted implementation and assert every
// text word for word.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <exception>

class QWidget;

enum class MessageKind { Error, Warning, Information, Confirmation };

enum MessageButton : int {
    kButtonOk = 0x1,
    kButtonYes = 0x2,
    kButtonNo = 0x4,
    kButtonCancel = 0x8,
    kButtonSave = 0x10,
    kButtonDiscard = 0x20,
};

struct MessageRequest {
    MessageKind kind = MessageKind::Information;
    QString text;
    int buttons = kButtonOk;  // MessageButton bits
    int defaultButton = 0;    // the MessageButton Enter and Space choose; 0: the platform's choice
    bool placed = false;      // false: the system chooses the position
    QPoint topLeft;           // screen position of the box's top-left corner when placed
    QWidget* owner = nullptr;
};

struct FileDialogRequest {
    QString title;
    QString defaultSuffix;  // without the dot, e.g. "txt"
    QStringList filters;    // e.g. "Text Files (*.txt)", "All Files (*)"
    QString initialPath;
    QWidget* owner = nullptr;
};

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // Shows a modal message; returns the MessageButton pressed (kButtonCancel when closed).
    virtual int ShowMessage(const MessageRequest& request) = 0;
    // Return the chosen path, or an empty string when cancelled.
    virtual QString AskSaveFileName(const FileDialogRequest& request) = 0;
    virtual QString AskOpenFileName(const FileDialogRequest& request) = 0;
    virtual void Beep() = 0;
};

class QMessageBox;
// Fills Qt's box for a request: text, icon, buttons and the default button (Qt's implementation
// then places and runs it).
void PrepareMessageBox(QMessageBox& box, const MessageRequest& request);

// The implementation in use; Qt's unless a test installed its own. Never null.
UserMessages& Messages();
// Installs an implementation (nullptr restores Qt's); returns the previous one.
UserMessages* SetMessages(UserMessages* messages);

// The save dialog for one kind of file, e.g. ("Log Results To", "txt", "Text Files"): that kind
// ("Text Files (*.txt)") and "All Files (*)". Returns the chosen path, or an empty string when
// cancelled.
QString AskSaveFileOfKind(QWidget* owner, const QString& title, const QString& suffix,
                          const QString& kindName);

// Shows a message placed with its top-left corner `left` pixels left of and `up` pixels above
// the centre of `window` (centre = left + width / 2, top + height / 2). A question whose Yes
// destroys something passes kButtonNo as `defaultButton`.
int ShowMessageAt(QWidget* window, MessageKind kind, const QString& text, int buttons, int left,
                  int up, int defaultButton = 0);
// Shows a message placed by the system.
int ShowMessage(QWidget* owner, MessageKind kind, const QString& text, int buttons);
// The standard box for an exception that no handler caught: error kind, OK, placed by the
// system, with the exception's message (empty for one outside the std::exception family).
void ShowExceptionMessage(std::exception_ptr error);
