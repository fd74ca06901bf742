// Secondary windows open centred on the main window the first time and where they were left
// after that; every window comes back with its size and position from the last run.
#include "app/window_geometry.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <memory>

namespace {

class WindowGeometryTest : public ::testing::Test {
protected:
    // The test main keeps settings in a temporary directory; each test starts with none saved.
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    static std::unique_ptr<QWidget> Window(const QRect& geometry) {
        auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
        window->setGeometry(geometry);
        return window;
    }
};

TEST_F(WindowGeometryTest, FirstShowingCentresOnTheMainWindowLaterOnesStayWhereLeft) {
    const struct {
        QRect main;
        QSize secondary;
    } cases[] = {
        {{100, 80, 725, 500}, {500, 509}},
        {{300, 200, 330, 220}, {297, 375}},  // a secondary window larger than the main one
    };
    for (const auto& c : cases) {
        QSettings().clear();
        const auto main = Window(c.main);
        main->show();
        const auto secondary = Window({0, 0, c.secondary.width(), c.secondary.height()});
        new WindowGeometryKeeper(secondary.get(), QStringLiteral("secondary"), main.get());

        secondary->show();
        const QPoint offset = secondary->frameGeometry().center() - main->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
        EXPECT_EQ(secondary->size(), c.secondary) << "centring moves, never resizes";

        // Moved by the engineer, hidden and shown again: it stays where it was left.
        secondary->move(20, 30);
        secondary->hide();
        main->move(c.main.topLeft() + QPoint(50, 50));
        secondary->show();
        EXPECT_EQ(secondary->pos(), QPoint(20, 30));
    }
}

TEST_F(WindowGeometryTest, CentringNeverPutsTheWindowAboveOrLeftOfTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const auto main = Window({screen.left(), screen.top(), 725, 500});
    main->show();
    const auto taller = Window({0, 0, 800, 509});
    CentreWindowOn(taller.get(), main.get());
    EXPECT_EQ(taller->frameGeometry().topLeft(), screen.topLeft());
    // Where it fits, the centre is kept.
    const auto smaller = Window({0, 0, 297, 375});
    CentreWindowOn(smaller.get(), main.get());
    EXPECT_LE(
        (smaller->frameGeometry().center() - main->frameGeometry().center()).manhattanLength(), 1);
}

TEST_F(WindowGeometryTest, TheNextRunRestoresSizeAndPositionInsteadOfCentring) {
    const auto main = Window({100, 80, 725, 500});
    main->show();
    {
        const auto secondary = Window({0, 0, 500, 509});
        new WindowGeometryKeeper(secondary.get(), QStringLiteral("assignments"), main.get());
        secondary->show();
        secondary->setGeometry(40, 60, 620, 540);
        secondary->hide();  // remembered here
    }
    // Another key is not touched by it.
    const auto other = Window({0, 0, 297, 375});
    new WindowGeometryKeeper(other.get(), QStringLiteral("schedules"), main.get());
    other->show();
    EXPECT_LE((other->frameGeometry().center() - main->frameGeometry().center()).manhattanLength(),
              1);

    const auto again = Window({0, 0, 500, 509});
    new WindowGeometryKeeper(again.get(), QStringLiteral("assignments"), main.get());
    again->show();
    EXPECT_EQ(again->geometry(), QRect(40, 60, 620, 540));
}

TEST_F(WindowGeometryTest, WindowsStillOpenAtExitAreRememberedOnlyOnceShown) {
    const auto main = Window({100, 80, 725, 500});
    auto* mainKeeper = new WindowGeometryKeeper(main.get(), QStringLiteral("main"));
    const auto neverShown = Window({5, 5, 200, 100});
    auto* hiddenKeeper = new WindowGeometryKeeper(neverShown.get(), QStringLiteral("never"));

    main->show();
    EXPECT_EQ(main->geometry(), QRect(100, 80, 725, 500)) << "nothing saved: left as it is";
    main->setGeometry(10, 20, 800, 600);
    mainKeeper->SaveIfShown();
    hiddenKeeper->SaveIfShown();

    EXPECT_FALSE(QSettings().contains(QStringLiteral("windows/never/geometry")));
    const auto next = Window({100, 80, 725, 500});
    new WindowGeometryKeeper(next.get(), QStringLiteral("main"));
    next->show();
    EXPECT_EQ(next->geometry(), QRect(10, 20, 800, 600));
}

}  // namespace
