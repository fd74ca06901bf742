/*
 * Builds the About text from ZAV_VERSION, the running Qt library's version and the licence line,
 * and shows it as an information message with a single OK button.
 */
#include "app/about_box.h"

#include <QtGlobal>

#include "app/user_messages.h"

QString AboutText() {
    return QStringLiteral("ZAV Test Viewer\nVersion %1\nQt %2\n\n%3")
        .arg(QStringLiteral(ZAV_VERSION), QString::fromLatin1(qVersion()),
             QStringLiteral("Proprietary software: all rights reserved by the ZAV Test Viewer "
                            "developers."));
}

void ShowAboutBox(QWidget* owner) {
    ShowMessage(owner, MessageKind::Information, AboutText(), kButtonOk);
}
