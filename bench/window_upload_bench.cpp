// The assignment window's Upload as the engineer gets it: the real main and assignment windows
// (shown, drawing on the offscreen platform) over the real UDP transport, from the click until
// the table is in the grid. scripts/bench.sh sets it beside the protocol's bare upload
// (zav_console_bench upload) against the same simulator.
//   zav_window_upload_bench ADDRESS PORT COUNT
// Prints "window-upload-us <median> mean <mean>".
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "app/Zavtestviewerform.h"
#include "app/user_messages.h"
#include "assign/Zavassignform.h"

namespace {

// Answers every box with OK and every file dialog with nothing: the bench never waits on a person.
class SilentMessages final : public UserMessages {
public:
    int ShowMessage(const MessageRequest& request) override {
        lastText = request.text;
        return kButtonOk;
    }
    QString AskSaveFileName(const FileDialogRequest&) override { return {}; }
    QString AskOpenFileName(const FileDialogRequest&) override { return {}; }
    void Beep() override {}
    QString lastText;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zav_window_upload_bench ADDRESS PORT COUNT\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("KVRNET_DEVICE_PORT", argv[2], 1);
    QApplication app(argc, argv);
    SilentMessages messages;
    SetMessages(&messages);
    const int count = std::max(1, std::atoi(argv[3]));

    TfrmMain main;
    TfrmZavAssign assign;
    main.SetAssignmentWindow(&assign, &assign);
    assign.SetDevice(&main);
    main.show();
    main.ApplyDeviceIdentity(QString::fromLatin1(argv[1]), QString());
    assign.show();

    // One upload: false when it did not end synced within 5 s.
    auto upload = [&]() -> bool {
        assign.SetSynced(false);
        assign.btnUploadClick();
        QElapsedTimer limit;
        limit.start();
        while ((assign.TransferRunning() || !assign.IsSynced()) && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return assign.IsSynced() && !assign.TransferRunning();
    };
    if (!upload()) {  // the Device's first answer and the caches, untimed
        std::fprintf(stderr, "the first upload failed: %s\n", qPrintable(messages.lastText));
        return 1;
    }
    std::vector<double> samplesUs;
    samplesUs.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto started = std::chrono::steady_clock::now();
        if (!upload()) {
            std::fprintf(stderr, "upload %d failed: %s\n", i, qPrintable(messages.lastText));
            return 1;
        }
        samplesUs.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started)
                .count());
    }
    const double mean = std::accumulate(samplesUs.begin(), samplesUs.end(), 0.0) / samplesUs.size();
    std::nth_element(samplesUs.begin(), samplesUs.begin() + samplesUs.size() / 2, samplesUs.end());
    std::printf("window-upload-us %.1f mean %.1f\n", samplesUs[samplesUs.size() / 2], mean);
    SetMessages(nullptr);
    return 0;
}
