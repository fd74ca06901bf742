// How the Traffic Monitor keeps up with a busy link: a feeder thread adds request/reply pairs to
// the capture ring at a fixed rate while the window drains them, and the window thread's event
// loop is sampled by a 5 ms timer. The same run without the window gives the floor.
//   zav_monitor_bench [FRAMES_PER_SECOND] [SECONDS]      (default 5000 frames/s for 4 s)
// Prints the timer's lateness (median, 99th percentile, maximum) with and without the monitor,
// the window thread's CPU share, and how many frames reached the table.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "monitor/traffic_monitor_window.h"
#include "transport/capture.h"
#include "transport/wire.h"

namespace {

std::vector<std::uint8_t> Frame(wire::Type type, std::uint32_t transaction) {
    std::vector<std::uint8_t> data(14, 0);
    data[4] = data[5] = 0xFF;
    data[10] = 0x23;
    data[11] = 0x81;
    std::vector<std::uint8_t> datagram(wire::kHeaderSize + data.size());
    wire::Encode({type, wire::kDeviceProtocol, 0x0010, transaction, data}, datagram);
    return datagram;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Sample {
    double p50 = 0, p99 = 0, max = 0, cpuShare = 0;
};

// Feeds the ring at `rate` frames/s (a request and its reply per pair) for `seconds`.
void Feed(CaptureRing& ring, int rate, int seconds, std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const long total = static_cast<long>(rate) * seconds;
    std::uint32_t transaction = 0;
    for (long added = 0; added < total && !stop.load(); added += 2) {
        // Pace per millisecond: the frames due by now, then a short sleep.
        const auto due = start + std::chrono::microseconds(added * 1'000'000L / rate);
        std::this_thread::sleep_until(due);
        ++transaction;
        const auto request = Frame(wire::Type::Request, transaction);
        const auto reply = Frame(wire::Type::Reply, transaction);
        ring.Add({CaptureDirection::Sent, request, request.size(), 0x7F000001, 65280, 40000});
        ring.Add({CaptureDirection::Received, reply, reply.size(), 0x7F000001, 65280, 40000});
    }
}

Sample Measure(QApplication& app, CaptureRing& ring, int rate, int seconds) {
    std::vector<double> lateness;
    QElapsedTimer clock;
    clock.start();
    qint64 expected = 5;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed() / 1'000'000;
        lateness.push_back(static_cast<double>(std::max<qint64>(0, now - expected)));
        expected = now + 5;
    });
    std::atomic<bool> stop{false};
    const double cpuBefore = ThreadCpuSeconds();
    tick.start();
    std::thread feeder(Feed, std::ref(ring), rate, seconds, std::ref(stop));
    QTimer::singleShot(seconds * 1000 + 300, &app, &QApplication::quit);
    app.exec();
    stop = true;
    feeder.join();
    tick.stop();
    const double wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    Sample sample;
    std::sort(lateness.begin(), lateness.end());
    if (!lateness.empty()) {
        sample.p50 = lateness[lateness.size() / 2];
        sample.p99 = lateness[lateness.size() * 99 / 100];
        sample.max = lateness.back();
    }
    sample.cpuShare = (ThreadCpuSeconds() - cpuBefore) / wall;
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rate = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 4;
    if (rate < 2 || seconds < 1) {
        std::fprintf(stderr, "usage: zav_monitor_bench [FRAMES_PER_SECOND] [SECONDS]\n");
        return 2;
    }

    auto floorRing = std::make_shared<CaptureRing>();
    const Sample floor = Measure(app, *floorRing, rate, seconds);

    auto ring = std::make_shared<CaptureRing>();
    TrafficMonitorWindow window(ring, 2000);
    window.show();
    const Sample monitor = Measure(app, *ring, rate, seconds);
    window.Poll();  // the last frames added after the final timer turn
    const std::size_t shown = window.Model().Rows().size();
    const auto added = ring->NextSequence();

    std::printf(
        "monitor %d frames/s for %d s: %zu of %llu frames in the table (at most %zu kept)\n", rate,
        seconds, shown, static_cast<unsigned long long>(added), TrafficModel::kDefaultMaxRows);
    std::printf("event loop lateness ms  without monitor: median %.0f  p99 %.0f  max %.0f\n",
                floor.p50, floor.p99, floor.max);
    std::printf("event loop lateness ms  with monitor:    median %.0f  p99 %.0f  max %.0f\n",
                monitor.p50, monitor.p99, monitor.max);
    std::printf("window thread CPU  without %.1f %%  with %.1f %%\n", floor.cpuShare * 100,
                monitor.cpuShare * 100);
    return 0;
}
