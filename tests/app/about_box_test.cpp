// Help > About: reached from the menu bar's last menu, shown through the message seam with the
// project's version, the Qt version in use and the licence line; the caption keeps its own text.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "tests/app/main_window_fixture.h"

namespace {

TEST_F(MainWindowTest, HelpAboutShowsVersionQtVersionAndLicence) {
    TfrmMain& w = Window();
    const QList<QAction*> menus = w.menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.back()->menu(), w.mnuHelp);

    w.mmHelpAbout->trigger();
    ASSERT_TRUE(WaitForMessage());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    const MessageRequest& box = messages_.Shown().front();
    EXPECT_EQ(box.kind, MessageKind::Information);
    EXPECT_EQ(box.buttons, kButtonOk);
    EXPECT_EQ(box.owner, &w);
    EXPECT_TRUE(box.text.startsWith("ZAV Test Viewer\n")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("Version " ZAV_VERSION "\n")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("Qt %1").arg(qVersion())))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("all rights reserved")) << box.text.toStdString();
    EXPECT_EQ(w.windowTitle(), "ZAV Test Viewer - v2.9");
}

TEST(ProjectVersionTest, CaptionNamesTheProjectVersion) {
    // The caption is fixed text; a version bump must reach it too.
    EXPECT_STREQ(TfrmMain::kTitle, "ZAV Test Viewer - v" ZAV_VERSION);
}

}  // namespace
