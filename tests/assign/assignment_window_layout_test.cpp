// The assignment window's File menu with its shortcuts, and a minimum size that still shows every
// control whole.
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "tests/assign/assign_fixture.h"
#include "tests/support/wait.h"

TEST_F(AssignWindowTest, FileMenuShowsLoadAndSaveWithTheirShortcuts) {
    const QList<QAction*> menus = W().mnuAssign->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus[0]->text(), "&File");
    QMenu* file = menus[0]->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->actions().contains(W().mmLoadFile));
    EXPECT_TRUE(file->actions().contains(W().mmSaveFile));
    EXPECT_TRUE(file->actions().contains(W().mmClose));
    EXPECT_EQ(W().mmLoadFile->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(W().mmSaveFile->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

    // The keys reach the dialogs from anywhere in the window, the grid included.
    Load({{8, 1, 5}});
    W().show();
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    W().sgModuleList->setFocus();
    QTest::keyClick(W().sgModuleList, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(messages_.Dialogs().size(), 1u);
    EXPECT_EQ(messages_.Dialogs()[0].title, "Load ZAV Assignments From");
    QTest::keyClick(W().sgModuleList, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(messages_.Dialogs().size(), 2u);
    EXPECT_EQ(messages_.Dialogs()[1].title, "Save ZAV Assignments in");

    // While a transfer runs the buttons rest, and so do their shortcuts.
    W().btnUploadClick();
    ASSERT_TRUE(W().TransferRunning());
    W().mmLoadFile->trigger();
    W().mmSaveFile->trigger();
    EXPECT_EQ(messages_.Dialogs().size(), 2u);
    Link().NoReply(0);
}

// Every control lies whole inside the window at its smallest, uncovered, and the grid still shows
// its header and a row.
TEST_F(AssignWindowTest, MinimumSizeShowsEveryControl) {
    W().show();
    W().resize(W().minimumSize());
    ASSERT_TRUE(HandlePostedEvents());
    ASSERT_EQ(W().size(), W().minimumSize());
    const QRect window = W().rect();
    for (QWidget* control : W().findChildren<QWidget*>()) {
        const bool isControl = qobject_cast<QAbstractButton*>(control) != nullptr ||
                               qobject_cast<QLabel*>(control) != nullptr ||
                               qobject_cast<QGroupBox*>(control) != nullptr ||
                               control == W().mnuAssign || control == W().sgModuleList;
        if (!isControl || !control->isVisibleTo(&W()) || control->window() != &W()) continue;
        if (control->parentWidget() == W().sgModuleList->viewport()) continue;  // cell editors
        const QRect placed(control->mapTo(&W(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(window.contains(placed))
            << control->metaObject()->className() << " \"" << control->objectName().toStdString()
            << "\" at " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
            << placed.height() << " outside " << window.width() << "x" << window.height();
        // Nor covered by the menu bar or the grid, which lie over whatever they overlap.
        for (QWidget* cover :
             {static_cast<QWidget*>(W().mnuAssign), static_cast<QWidget*>(W().sgModuleList)}) {
            if (control == cover || cover->isAncestorOf(control) || control->isAncestorOf(cover))
                continue;
            EXPECT_FALSE(placed.intersects(QRect(cover->mapTo(&W(), QPoint(0, 0)), cover->size())))
                << control->metaObject()->className() << " under "
                << cover->metaObject()->className();
        }
        // Nor cut by its own parent.
        if (QWidget* parent = control->parentWidget(); parent != &W()) {
            EXPECT_TRUE(parent->rect().contains(control->geometry()))
                << control->metaObject()->className();
        }
    }
    QTableWidget* grid = W().sgModuleList;
    EXPECT_GE(grid->viewport()->height(), grid->rowHeight(0));
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    // The menu bar has every menu on one line.
    EXPECT_LE(W().mnuAssign->height(), W().mnuAssign->sizeHint().height());
}
