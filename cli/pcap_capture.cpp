#include "cli/pcap_capture.h"

#include "transport/capture.h"
#include "transport/capture_pcap.h"
#include "transport/pcap_writer.h"

namespace {
// Nobody drains the ring: the sink writes each record as it is taken.
constexpr std::size_t kRingCapacity = 16;
}  // namespace

PcapCapture::~PcapCapture() {
    if (ring_) DisableCapture();
}

bool PcapCapture::Start(const std::string& path, std::string& error) {
    writer_ = std::make_shared<PcapWriter>();
    if (!writer_->Open(path)) {
        error = writer_->Error();
        return false;
    }
    ring_ = std::make_shared<CaptureRing>(kRingCapacity);
    ring_->SetSink(PcapCaptureSink(writer_));
    EnableCapture(ring_);
    return true;
}
