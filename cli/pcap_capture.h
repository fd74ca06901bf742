// --pcap FILE: every datagram of the run, malformed ones included, written to a pcap file as it
// is sent or received, so a crash loses at most the packet being written.
#pragma once

#include <memory>
#include <string>

class CaptureRing;
class PcapWriter;

class PcapCapture {
public:
    PcapCapture() = default;
    ~PcapCapture();  // stops capturing
    PcapCapture(const PcapCapture&) = delete;
    PcapCapture& operator=(const PcapCapture&) = delete;

    // Creates the file and starts capturing into it; false with error set when the file fails.
    bool Start(const std::string& path, std::string& error);

private:
    std::shared_ptr<PcapWriter> writer_;
    std::shared_ptr<CaptureRing> ring_;
};
