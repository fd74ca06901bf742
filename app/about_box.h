// Help > About: the program's name, version, the Qt version it runs on and the licence line,
// shown through the message seam.
#pragma once

#include <QString>

class QWidget;

QString AboutText();
void ShowAboutBox(QWidget* owner);
