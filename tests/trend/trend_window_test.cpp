// The Trend window headless: it lists the store's items, draws only the checked ones (the
// faulty ones at first), narrows by channel, follows the store, saves CSV and PNG through the
// message seam, and closes on Escape. Tools > "Trend…" opens it over the main window's store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "tests/results/results_window.h"
#include "tests/support/scripted_messages.h"
#include "trend/trend_chart_view.h"
#include "trend/trend_window.h"

namespace {

// Drives the Trend window without user input over a TrendStore that the fixture fills. List rows
// and check states are read back as text, and chart series are picked out by type. X values are
// checked as the point's seconds times 1000. Saving goes through ScriptedMessages, which supplies
// file names and records dialogs and messages. The last test opens the window from the main
// window's Tools menu. Every point time is an offset from kT0, so expected x values read as (kT0 +
// offset) * 1000.
constexpr double kT0 = 1796886658.0;

// The third TrendPoint field, fixed here at -10.0, is the set level that the dashed line is drawn
// from.
TrendPoint At(double seconds, double reading, bool fault = false) {
    return TrendPoint{kT0 + seconds, reading, -10.0, fault};
}

class TrendWindowTest : public ::testing::Test {
public:
    // Channel 1 branches 1-3 (branch 2 faulted once), channel 2 branch 1.
    TrendWindowTest() {
        // Each item gets four points at offsets 0 to 3 s. Branch 1 falls from -10 to -13, branch 2
        // faults at offset 2, and branch 3 lacks a reading at offset 1. Channel 2 branch 1 faults
        // at offset 0, so only it and branch 2 start checked.
        for (int i = 0; i < 4; ++i) {
            store.Add({1, 1}, At(i, -10.0 - i));
            store.Add({1, 2}, At(i, -12.0, i == 2));
            store.Add({1, 3}, At(i, i == 1 ? std::nan("") : -11.0));
            store.Add({2, 1}, At(i, -9.0, i == 0));
        }
    }

    std::vector<std::string> ListTexts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < window->lstItems->count(); ++i)
            texts.push_back(window->lstItems->item(i)->text().toStdString());
        return texts;
    }
    std::vector<std::string> Checked() const {
        std::vector<std::string> texts;
        for (int i = 0; i < window->lstItems->count(); ++i)
            if (window->lstItems->item(i)->checkState() == Qt::Checked)
                texts.push_back(window->lstItems->item(i)->text().toStdString());
        return texts;
    }
    // Matches the row text exactly and returns nullptr when no row has it.
    QListWidgetItem* Row(const QString& text) const {
        const auto found = window->lstItems->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Keeps the series that qobject_cast to Series, in the chart's order. QLineSeries yields
    // readings and set levels, and QScatterSeries yields fault marks.
    template <typename Series>
    std::vector<Series*> SeriesOf() const {
        std::vector<Series*> found;
        for (QAbstractSeries* one : window->Chart()->series())
            if (auto* typed = qobject_cast<Series*>(one)) found.push_back(typed);
        return found;
    }

    // Members are built in declaration order, so the store exists before the window is constructed
    // over it. The constructor body adds the points only after that.
    ScriptedMessages messages;
    TrendStore store;
    std::unique_ptr<TrendWindow> window = std::make_unique<TrendWindow>(store);
};

TEST_F(TrendWindowTest, ListsItemsAndDrawsTheFaultyOnes) {
    window->show();
    EXPECT_EQ(ListTexts(), (std::vector<std::string>{"Chan 1 Branch 1", "Chan 1 Branch 2",
                                                     "Chan 1 Branch 3", "Chan 2 Branch 1"}));
    EXPECT_EQ(Checked(), (std::vector<std::string>{"Chan 1 Branch 2", "Chan 2 Branch 1"}));
    EXPECT_EQ(window->DrawnItems(), (std::vector<TrendKey>{{1, 2}, {2, 1}}));
    // Per drawn item: the reading, the set level and the fault marks.
    EXPECT_EQ(window->Chart()->series().size(), 6);
    const auto lines = SeriesOf<QLineSeries>();
    ASSERT_EQ(lines.size(), 4u);
    // Readings point by point; the unchanging set level from its first point to its last.
    int readings = 0;
    for (QLineSeries* line : lines) {
        // The set level stays at -10 throughout, so its dashed line needs only the first and last
        // time (2 points). Each reading line keeps all 4 points.
        if (line->pen().style() == Qt::DashLine) {
            ASSERT_EQ(line->count(), 2);
            EXPECT_EQ(line->at(0), QPointF(kT0 * 1000.0, -10.0));
            EXPECT_EQ(line->at(1), QPointF((kT0 + 3) * 1000.0, -10.0));
        } else {
            EXPECT_EQ(line->count(), 4);
            ++readings;
        }
    }
    EXPECT_EQ(readings, 2);
    const auto marks = SeriesOf<QScatterSeries>();
    ASSERT_EQ(marks.size(), 2u);
    // Each drawn item faulted once, which gives one mark apiece.
    EXPECT_EQ(marks[0]->count() + marks[1]->count(), 2);
    for (QAbstractSeries* one : window->Chart()->series()) EXPECT_FALSE(one->useOpenGL());
}

TEST_F(TrendWindowTest, CheckBoxesAndChannelFilterDecideWhatIsDrawn) {
    window->show();
    Row("Chan 1 Branch 2")->setCheckState(Qt::Unchecked);
    Row("Chan 1 Branch 3")->setCheckState(Qt::Checked);
    // Drawn items follow key order, not the order in which the boxes were changed.
    EXPECT_EQ(window->DrawnItems(), (std::vector<TrendKey>{{1, 3}, {2, 1}}));
    EXPECT_EQ(window->Chart()->series().size(), 6);

    // The gap: a reading without value is NaN in the line, not zero.
    QLineSeries* reading = nullptr;
    // Branch 3 is the only drawn item with a missing reading, at offset 1, so a NaN at index 1
    // singles out its line.
    for (QLineSeries* line : SeriesOf<QLineSeries>())
        if (line->count() == 4 && std::isnan(line->at(1).y())) reading = line;
    ASSERT_NE(reading, nullptr);
    EXPECT_DOUBLE_EQ(reading->at(0).y(), -11.0);
    EXPECT_DOUBLE_EQ(reading->at(0).x(), kT0 * 1000.0);

    // Rows of the other channel are hidden, leaving three series for the one remaining item.
    window->cbxChannel->setCurrentIndex(2);  // "1B (2)": channel 2
    EXPECT_EQ(window->cbxChannel->currentText(), "1B (2)");
    EXPECT_EQ(window->DrawnItems(), (std::vector<TrendKey>{{2, 1}}));
    EXPECT_TRUE(Row("Chan 1 Branch 3")->isHidden());
    EXPECT_FALSE(Row("Chan 2 Branch 1")->isHidden());
    EXPECT_EQ(window->Chart()->series().size(), 3);

    // Index 0 draws every channel again. Branch 3 returns still checked, so filtering never
    // changes the picks.
    window->cbxChannel->setCurrentIndex(0);
    EXPECT_EQ(window->DrawnItems(), (std::vector<TrendKey>{{1, 3}, {2, 1}}));
    for (const char* text : {"Chan 1 Branch 3", "Chan 2 Branch 1"})
        Row(text)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(window->Chart()->series().isEmpty());
}

TEST_F(TrendWindowTest, WithoutFaultsTheFirstFewAreDrawn) {
    TrendStore quiet;
    for (std::uint8_t branch = 1; branch <= 8; ++branch) quiet.Add({3, branch}, At(0, -10));
    TrendWindow view(quiet);
    // None of the eight items faulted, so only the first kFirstItemsShown in key order are drawn,
    // starting with branch 1.
    EXPECT_EQ(view.DrawnItems().size(), TrendWindow::kFirstItemsShown);
    EXPECT_EQ(view.DrawnItems().front(), (TrendKey{3, 1}));
}

TEST_F(TrendWindowTest, SetLevelLineKeepsEveryStepAndGap) {
    TrendStore one;
    const double levels[] = {-10, -10, -10, -12, -12, std::nan(""), -12, -12};
    for (int i = 0; i < 8; ++i) one.Add({5, 1}, TrendPoint{kT0 + i, -11.0, levels[i], false});
    TrendWindow view(one);
    QLineSeries* setLevel = nullptr;
    for (QAbstractSeries* series : view.Chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(series);
            line != nullptr && line->pen().style() == Qt::DashLine)
            setLevel = line;
    ASSERT_NE(setLevel, nullptr);
    // Each run of equal levels keeps its first and last point. Offset 1 lies inside the -10 run (0
    // to 2) and is dropped. Offsets 3 and 4 bound the -12 run before the gap, the NaN at 5 stays
    // as a break, and 6 and 7 bound the run after it: 7 points out of 8.
    const std::vector<std::pair<int, double>> expected = {{0, -10}, {2, -10}, {3, -12}, {4, -12},
                                                          {5, NAN}, {6, -12}, {7, -12}};
    ASSERT_EQ(setLevel->count(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QPointF point = setLevel->at(static_cast<int>(i));
        EXPECT_DOUBLE_EQ(point.x(), (kT0 + expected[i].first) * 1000.0) << i;
        if (std::isnan(expected[i].second))
            EXPECT_TRUE(std::isnan(point.y())) << i;
        else
            EXPECT_DOUBLE_EQ(point.y(), expected[i].second) << i;
    }
}

TEST_F(TrendWindowTest, FollowsTheStoreAndKeepsThePicks) {
    window->show();
    Row("Chan 1 Branch 1")->setCheckState(Qt::Checked);
    // Branch 1 was checked by hand, so it stays drawn. Its reading line grows to 5 points, the
    // longest.
    store.Add({1, 1}, At(10, -20.0));
    store.Add({1, 4}, At(10, -20.0, true));  // a new item that faulted: drawn
    store.Add({1, 5}, At(10, -20.0));        // a new item without faults: listed only
    window->Refresh();
    // The list holds the 4 old rows plus branches 4 and 5. Sorting puts Chan 1 Branch 4 at index
    // 3, right after Branch 3.
    EXPECT_EQ(ListTexts().size(), 6u);
    EXPECT_EQ(ListTexts()[3], "Chan 1 Branch 4");
    EXPECT_EQ(window->DrawnItems(), (std::vector<TrendKey>{{1, 1}, {1, 2}, {1, 4}, {2, 1}}));
    int longest = 0;
    for (QLineSeries* line : SeriesOf<QLineSeries>())
        longest = std::max<int>(longest, line->count());
    EXPECT_EQ(longest, 5);
}

TEST_F(TrendWindowTest, EscapeCloses) {
    window->show();
    window->lstItems->setFocus();
    ASSERT_TRUE(window->isVisible());
    QTest::keyClick(window->lstItems, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TrendWindowTest, SavesWhatIsDrawnAsCsvAndPng) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    window->resize(800, 500);
    window->show();
    // Handles the pending show and resize events, so the chart view has its size before anything
    // is saved.
    QApplication::processEvents();
    messages.QueueFileName(dir.filePath("trend.csv"));
    window->btnSaveCsv->click();
    ASSERT_EQ(messages.Dialogs().size(), 1u);
    EXPECT_EQ(messages.Dialogs()[0].defaultSuffix, "csv");
    QFile csv(dir.filePath("trend.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The file holds only the two drawn items, in exactly the form TrendCsv produces from the
    // store.
    EXPECT_EQ(csv.readAll().toStdString(), TrendCsv(store, {{1, 2}, {2, 1}}));

    messages.QueueFileName(dir.filePath("trend.png"));
    window->btnSavePng->click();
    const QImage image(dir.filePath("trend.png"));
    EXPECT_FALSE(image.isNull());
    // The PNG is rendered at the chart view's size, and neither successful save shows a message.
    EXPECT_EQ(image.size(), window->ChartView()->size());
    EXPECT_TRUE(messages.Shown().empty());

    // Using a directory as the file name makes the save fail. The error text carries the path and
    // the system's reason.
    messages.QueueFileName(dir.path());
    window->btnSaveCsv->click();
    EXPECT_EQ(messages.LastText(),
              "Could not save the trend to " + dir.path() + ":\nIs a directory");
    EXPECT_EQ(messages.Shown().back().kind, MessageKind::Error);
}

TEST_F(TrendWindowTest, ZoomStaysUntilReset) {
    window->resize(800, 500);
    window->show();
    QApplication::processEvents();
    window->Chart()->zoomIn();
    ASSERT_TRUE(window->Chart()->isZoomed());
    // A point at offset 100 widens the full range, yet the zoomed view must survive Refresh.
    store.Add({1, 2}, At(100, -30.0));
    window->Refresh();
    EXPECT_TRUE(window->Chart()->isZoomed()) << "new points do not undo the engineer's zoom";
    window->btnResetZoom->click();
    EXPECT_FALSE(window->Chart()->isZoomed());
}

// Tools > "Trend…" on the main window: one window, over the store that filled while it was
// closed.
using ToolsTrend = ResultsWindowTest;

TEST_F(ToolsTrend, OpensOneWindowOverTheResultsReadSoFar) {
    window->btnTestResultsClick();
    // The reply's two records become the store's two items before any trend window exists.
    Reply(ResultsPayload(HeaderFor(3, 3, 2), {OkRecord(-1280, 1), OkRecord(-1344, 2)}));
    QAction* item = nullptr;
    // The menu and item texts include their & mnemonics and the ellipsis character, so the
    // comparison is exact.
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == "Too&ls")
            for (QAction* action : menu->menu()->actions())
                if (action->text() == "T&rend…") item = action;
    ASSERT_NE(item, nullptr);
    item->trigger();
    const auto trends = [&] { return window->findChildren<TrendWindow*>(); };
    ASSERT_EQ(trends().size(), 1);
    EXPECT_TRUE(trends().front()->isVisible());
    EXPECT_EQ(trends().front()->lstItems->count(), 2);
    EXPECT_EQ(trends().front()->DrawnItems().size(), 2u);
    trends().front()->close();
    // Triggering again after close shows the same window rather than adding a second one.
    item->trigger();
    EXPECT_EQ(trends().size(), 1);
    EXPECT_TRUE(trends().front()->isVisible());
}

}  // namespace
