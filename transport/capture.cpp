/*
 * Records datagrams into a fixed ring. Add classifies a datagram, time-stamps it and copies it
 * into the slot picked by its sequence number modulo the capacity. Read copies a run of records
 * out by sequence and reports how many were overwritten before the reader reached them. All ring
 * state sits behind the ring's one mutex. A process-wide pointer, switched by EnableCapture, names
 * the ring that taps feed, beside an atomic flag that lets an idle tap cost one load.
 */
#include "transport/capture.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Sent datagrams are judged only by whether the send failed. A received one longer than
// wire::kMaxDatagram is Oversize without inspection. The rest go through wire::Check over no more
// bytes than the span holds, even when length claims more.
CaptureVerdict VerdictOf(const CapturedDatagram& datagram) {
    if (datagram.direction == CaptureDirection::Sent)
        return datagram.sendFailed ? CaptureVerdict::SendFailed : CaptureVerdict::Ok;
    if (datagram.length > wire::kMaxDatagram) return CaptureVerdict::Oversize;
    switch (wire::Check(datagram.bytes.first(std::min(datagram.bytes.size(), datagram.length)))) {
        case wire::Defect::None: return CaptureVerdict::Ok;
        case wire::Defect::TooShort: return CaptureVerdict::TooShort;
        case wire::Defect::BadSignature: return CaptureVerdict::BadSignature;
        case wire::Defect::BadType: return CaptureVerdict::BadType;
        case wire::Defect::DataTooLong: return CaptureVerdict::DataTooLong;
        case wire::Defect::LengthMismatch: return CaptureVerdict::LengthMismatch;
    }
    // Reached only for a Defect value outside the listed ones.
    return CaptureVerdict::LengthMismatch;
}

template <typename Clock>
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::mutex gTapMutex;
std::shared_ptr<CaptureRing> gTapRing;  // guarded by gTapMutex

}  // namespace

const char* CaptureVerdictText(CaptureVerdict verdict) {
    switch (verdict) {
        case CaptureVerdict::Ok: return "ok";
        case CaptureVerdict::TooShort: return "too short";
        case CaptureVerdict::BadSignature: return "wrong signature";
        case CaptureVerdict::BadType: return "bad type";
        case CaptureVerdict::DataTooLong: return "n too large";
        case CaptureVerdict::LengthMismatch: return "length mismatch";
        case CaptureVerdict::Oversize: return "oversize";
        case CaptureVerdict::SendFailed: return "send failed";
    }
    return "?";
}

// At least one slot, so the modulo in Add and Read never divides by zero.
CaptureRing::CaptureRing(std::size_t capacity) : records_(std::max<std::size_t>(capacity, 1)) {}

void CaptureRing::SetSink(CaptureSink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

void CaptureRing::Add(const CapturedDatagram& datagram) {
    // Classified before the lock is taken, so the check does not hold up other adding threads.
    const CaptureVerdict verdict = VerdictOf(datagram);
    // Keeps the smallest of the bytes held, the full length and the record's capacity, so
    // capturedLength never exceeds what the slot can hold.
    const std::size_t kept = std::min({datagram.bytes.size(), datagram.length, wire::kMaxDatagram});
    std::lock_guard lock(mutex_);
    // When the ring is full, this slot holds the record from exactly one capacity earlier, which
    // is overwritten.
    CaptureRecord& record = records_[next_ % records_.size()];
    record.sequence = next_++;
    // Stamped under the lock, so time never runs backwards along the sequence.
    record.steadyNs = NowNs<std::chrono::steady_clock>();
    record.wallNs = NowNs<std::chrono::system_clock>();
    record.direction = datagram.direction;
    record.verdict = verdict;
    record.peerAddress = datagram.peerAddress;
    record.peerPort = datagram.peerPort;
    record.localPort = datagram.localPort;
    record.length = static_cast<std::uint32_t>(datagram.length);
    record.capturedLength = static_cast<std::uint16_t>(kept);
    // An empty span may have a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (kept != 0) std::memcpy(record.bytes.data(), datagram.bytes.data(), kept);
    if (sink_) sink_(record);
}

CaptureRing::ReadResult CaptureRing::Read(std::uint64_t from, CaptureRecord* out,
                                          std::size_t max) const {
    std::lock_guard lock(mutex_);
    // Example: with capacity 4 and next_ at 10, sequences 6 to 9 remain. Read(3, out, 2) reports
    // lost 3, copies 6 and 7, and returns next 8.
    const std::uint64_t oldest = next_ > records_.size() ? next_ - records_.size() : 0;
    ReadResult result;
    result.lost = from < oldest ? oldest - from : 0;
    const std::uint64_t start = std::max(from, oldest);
    const std::uint64_t available = next_ > start ? next_ - start : 0;
    result.count = static_cast<std::size_t>(std::min<std::uint64_t>(available, max));
    for (std::size_t i = 0; i < result.count; ++i) out[i] = records_[(start + i) % records_.size()];
    result.next = start + result.count;
    return result;
}

std::uint64_t CaptureRing::NextSequence() const {
    std::lock_guard lock(mutex_);
    return next_;
}

namespace capture_detail {

std::atomic<bool> gEnabled{false};

// Copies the pointer under the lock and adds only after releasing it. EnableCapture therefore
// never waits for an add, and the copy keeps a replaced ring alive until that add ends.
void Tap(const CapturedDatagram& datagram) {
    std::shared_ptr<CaptureRing> ring;
    {
        std::lock_guard lock(gTapMutex);
        ring = gTapRing;
    }
    // The flag is read relaxed, so a tap can arrive just after capture stopped; the null check
    // makes it do nothing.
    if (ring) ring->Add(datagram);
}

}  // namespace capture_detail

void EnableCapture(std::shared_ptr<CaptureRing> ring) {
    std::lock_guard lock(gTapMutex);
    // The flag and the ring change under the same lock that Tap reads the ring under.
    capture_detail::gEnabled.store(ring != nullptr, std::memory_order_relaxed);
    gTapRing = std::move(ring);
}
