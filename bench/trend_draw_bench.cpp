// The trend window at its full load: 336 items × 1,000 points, every item checked. Two figures:
// replacing every series in bulk after the store changed (the window's once-a-second refresh),
// and rendering the chart into an offscreen image (what a repaint costs). OpenGL stays off.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "trend/trend_chart_view.h"
#include "trend/trend_window.h"

namespace {

constexpr int kItems = 336;
constexpr int kPoints = 1000;
constexpr double kT0 = 1796886658.0;

// 16 channels of 21 branches, one point a minute, a gentle wave with a fault now and then.
void Fill(TrendStore& store) {
    for (int item = 0; item < kItems; ++item) {
        const TrendKey key{static_cast<std::uint8_t>(item / 21 + 1),
                           static_cast<std::uint8_t>(item % 21 + 1)};
        for (int i = 0; i < kPoints; ++i)
            store.Add(key, TrendPoint{kT0 + 60.0 * i, -10.0 + std::sin(i * 0.05 + item) * 2.0,
                                      -10.0, (i + item) % 97 == 0});
    }
}

struct FullTrend {
    FullTrend() {
        Fill(store);
        window = std::make_unique<TrendWindow>(store);
        window->resize(1280, 800);
        for (int row = 0; row < window->lstItems->count(); ++row)
            window->lstItems->item(row)->setCheckState(Qt::Checked);
        window->show();
        QApplication::processEvents();
    }
    TrendStore store;
    std::unique_ptr<TrendWindow> window;
};

void BM_TrendReplaceAllSeries(benchmark::State& state) {
    FullTrend trend;
    if (trend.window->DrawnItems().size() != kItems) state.SkipWithError("not every item drawn");
    double t = kT0 + 60.0 * kPoints;
    for (auto _ : state) {
        trend.store.Add({1, 1}, TrendPoint{t, -10.0, -10.0, false});  // the store changed
        t += 60.0;
        trend.window->Refresh();
    }
    state.counters["items"] = kItems;
    state.counters["points_per_item"] = kPoints;
}
BENCHMARK(BM_TrendReplaceAllSeries)->Unit(benchmark::kMillisecond);

void BM_TrendRenderOffscreen(benchmark::State& state) {
    FullTrend trend;
    TrendChartView* view = trend.window->ChartView();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        view->render(&painter);
    }
    state.counters["items"] = kItems;
    state.counters["points_per_item"] = kPoints;
}
BENCHMARK(BM_TrendRenderOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // No display needed.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
