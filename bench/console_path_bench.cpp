// The console's own path over the real UDP transport, timed end to end:
//   zav_console_bench ping ADDRESS PORT N    ping round trips through the door, the transport and
//                                            the frame bridge to a QCoreApplication event loop
//   zav_console_bench raw ADDRESS PORT N     the floor for that: a raw UDP echo whose reply a
//                                            receiving thread hands to the event loop with one
//                                            queued call
//   zav_console_bench upload ADDRESS PORT N  the assignment table upload (2,688 bytes in blocks)
//   zav_console_bench ping-capture ADDRESS PORT N  ping with the transport's capture tap on (the
//                                            traffic monitor's ring), to compare with ping
// Each prints one line "<what> <median microseconds> mean <mean microseconds>". Point ping and upload at zav-device-sim,
// raw at zav_echo_server.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/frame_bridge.h"
#include "app/ping_report.h"
#include "core/assign/assignment_transfer.h"
#include "protocol/device_protocol.h"
#include "protocol/device_request.h"
#include "transport/capture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the main window's event filter: each frame event runs ProcessFrame.
class FrameReceiver final : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != FrameEvent::EventType()) return QObject::event(event);
        ProcessFrame(static_cast<FrameEvent*>(event)->Take());
        return true;
    }
};

// The median of the timed exchanges: a loaded machine's scheduling delays land in the tail,
// which the median leaves out (the mean is printed as well).
struct Timing {
    int left = 0;
    int failed = 0;
    Clock::time_point started;
    std::vector<double> samplesUs;  // reserved up front: nothing is allocated while timing

    void Begin() { started = Clock::now(); }
    void End() {
        samplesUs.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    void Print(const char* what) {
        if (samplesUs.empty()) return;
        const double mean =
            std::accumulate(samplesUs.begin(), samplesUs.end(), 0.0) / samplesUs.size();
        std::nth_element(samplesUs.begin(), samplesUs.begin() + samplesUs.size() / 2,
                         samplesUs.end());
        std::printf("%s %.1f mean %.1f\n", what, samplesUs[samplesUs.size() / 2], mean);
        if (failed > 0) std::fprintf(stderr, "%d requests failed\n", failed);
    }
};

DeviceAddr ParseAddress(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    const std::uint32_t host = ntohl(address.s_addr);
    return MakeDeviceAddr(static_cast<std::uint8_t>(host >> 24),
                          static_cast<std::uint8_t>(host >> 16),
                          static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host));
}

DeviceAddr device = 0;
Timing timing;

void OpenConsole(FrameReceiver& window) {
    InitRequestTable();
    InitFramePool(ForwardToWindow);
    SetFrameEventTarget(&window);
    SetWindowPoster(PostFrameToWindow);
    OpenDeviceLink(1, 0);
    SetLocalNodeId(0x8123);
}

void SendPing();
void OnPingReply(const DeviceReply& reply) {
    if (!reply.Ok()) ++timing.failed;
    timing.End();
    if (--timing.left > 0)
        SendPing();
    else
        QCoreApplication::quit();
}
void SendPing() {
    timing.Begin();
    if (SendAndAwait(device, kPing, PingRequestPayload(), nullptr, OnPingReply) == kNotSent)
        QCoreApplication::exit(1);
}

UploadState upload;
AssignmentTable table;
void SendUploadBlock();
void OnUploadReply(const DeviceReply& reply) {
    std::optional<bool> more;
    if (reply.Ok())
        more = StoreUploadBlock(table, upload, reply.payload.data(),
                                static_cast<int>(reply.payload.size()), reply.moreFollows);
    if (!more) ++timing.failed;
    if (more && *more) {
        SendUploadBlock();
        return;
    }
    timing.End();
    if (--timing.left == 0) {
        QCoreApplication::quit();
        return;
    }
    timing.Begin();
    BeginUpload(upload);
    SendUploadBlock();
}
void SendUploadBlock() {
    if (SendAndAwait(device, kReadAssignmentBlock, UploadRequestPayload(upload), nullptr,
                     OnUploadReply) == kNotSent)
        QCoreApplication::exit(1);
}

// Raw: the main thread sends, a receiving thread takes the echo and queues a call back.
int rawSocket = -1;
std::uint8_t rawRequest[64] = {'K', 'V', 'N', '1'};
void SendRaw() {
    timing.Begin();
    ::send(rawSocket, rawRequest, sizeof rawRequest, 0);
}
void OnRawReply() {
    timing.End();
    if (--timing.left > 0)
        SendRaw();
    else
        QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: zav_console_bench ping|ping-capture|raw|upload ADDRESS PORT COUNT\n");
        return 2;
    }
    const std::string mode = argv[1];
    setenv("KVRNET_DEVICE_PORT", argv[3], 1);
    QCoreApplication app(argc, argv);
    device = ParseAddress(argv[2]);
    timing.left = std::atoi(argv[4]);
    timing.samplesUs.reserve(static_cast<std::size_t>(std::max(timing.left, 0)) + 1);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });  // never hang
    FrameReceiver window;

    const bool capture = mode == "ping-capture";
    if (capture) EnableCapture(std::make_shared<CaptureRing>());
    if (mode == "ping" || capture || mode == "upload") {
        OpenConsole(window);
        // One untimed exchange first: the Device's first answer and the caches.
        const bool ping = mode != "upload";
        QTimer::singleShot(0, [ping] {
            if (ping) {
                SendPing();
            } else {
                timing.Begin();
                BeginUpload(upload);
                SendUploadBlock();
            }
        });
        const int result = app.exec();
        CloseDeviceLink();
        SetFrameEventTarget(nullptr);
        DisableCapture();
        timing.Print(capture ? "console-ping-capture-us"
                     : ping  ? "console-ping-us"
                             : "console-upload-us");
        return result;
    }
    if (mode == "raw") {
        rawSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[3])));
        inet_pton(AF_INET, argv[2], &to.sin_addr);
        ::connect(rawSocket, reinterpret_cast<sockaddr*>(&to), sizeof to);
        std::thread receiver([&window] {
            std::uint8_t buffer[2048];
            while (::recv(rawSocket, buffer, sizeof buffer, 0) > 0)
                QMetaObject::invokeMethod(
                    &window, [] { OnRawReply(); }, Qt::QueuedConnection);
        });
        QTimer::singleShot(0, [] { SendRaw(); });
        const int result = app.exec();
        ::shutdown(rawSocket, SHUT_RDWR);
        receiver.join();
        ::close(rawSocket);
        timing.Print("raw-echo-queued-us");
        return result;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
