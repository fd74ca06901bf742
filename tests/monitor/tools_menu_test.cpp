// Tools > Traffic Monitor on the main window opens one monitor and raises it when opened again.
#include <gtest/gtest.h>

#include <QMenuBar>

#include "monitor/traffic_monitor_window.h"
#include "tests/app/main_window_fixture.h"

namespace {

// Compares titles and item texts exactly, mnemonic ampersands included, and returns the first item
// that matches; a null result lets the test fail on the assertion rather than crash.
QAction* FindMenuItem(QMenuBar* bar, const QString& menuTitle, const QString& itemText) {
    for (QAction* menu : bar->actions()) {
        if (menu->text() != menuTitle || menu->menu() == nullptr) continue;
        for (QAction* item : menu->menu()->actions())
            if (item->text() == itemText) return item;
    }
    return nullptr;
}

TEST_F(MainWindowTest, ToolsMenuOpensOneTrafficMonitor) {
    QAction* item = FindMenuItem(Window().menuBar(), "Too&ls", "&Traffic Monitor");
    ASSERT_NE(item, nullptr);
    item->trigger();
    const auto monitors = [&] { return Window().findChildren<TrafficMonitorWindow*>(); };
    ASSERT_EQ(monitors().size(), 1);
    EXPECT_TRUE(monitors().front()->isVisible());
    // Opening the monitor also switches capture on, which the test reads through the shared flag.
    EXPECT_TRUE(capture_detail::gEnabled.load());

    // A second trigger must raise the existing window rather than add another child, so the count
    // stays at one.
    item->trigger();
    EXPECT_EQ(monitors().size(), 1);
}

}  // namespace
