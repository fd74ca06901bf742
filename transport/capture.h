// A tap on every datagram the transport's links send and receive, malformed ones included: a
// bounded ring of preallocated records that a monitor drains by sequence number, and an optional
// sink that sees each record as it is taken (to write a capture file as traffic happens).
//
// Threads: any number of threads may add (a link's receive thread, the sending threads) while
// others read. While capture is off, a link pays one relaxed atomic load per datagram.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "transport/wire.h"

enum class CaptureDirection : std::uint8_t { Received, Sent };

// What became of a datagram. Every value but Ok and SendFailed is a received datagram that the
// link dropped unseen by its hooks.
enum class CaptureVerdict : std::uint8_t {
    Ok,
    TooShort,        // fewer than 16 bytes
    BadSignature,    // not "KVN1"
    BadType,         // type not 1..3
    DataTooLong,     // n above 1024
    LengthMismatch,  // received length is not 16 + n
    Oversize,        // longer than the largest datagram; only its first bytes are kept
    SendFailed,      // the socket did not take the whole datagram; it was recorded as sent,
                     // and this second record of it follows
};

// A short English phrase for logs and monitors, e.g. "too short".
const char* CaptureVerdictText(CaptureVerdict verdict);

struct CaptureRecord {
    std::uint64_t sequence = 0;  // 0, 1, 2, ... per ring
    std::int64_t steadyNs = 0;   // std::chrono::steady_clock, nanoseconds
    std::int64_t wallNs = 0;     // std::chrono::system_clock since 1970, nanoseconds (for files)
    CaptureDirection direction = CaptureDirection::Received;
    CaptureVerdict verdict = CaptureVerdict::Ok;
    std::uint32_t peerAddress = 0;  // IPv4, first octet most significant
    std::uint16_t peerPort = 0;
    std::uint16_t localPort = 0;
    std::uint32_t length = 0;          // the datagram's full length
    std::uint16_t capturedLength = 0;  // bytes kept: length, at most wire::kMaxDatagram
    std::array<std::uint8_t, wire::kMaxDatagram> bytes{};

    std::span<const std::uint8_t> Captured() const { return {bytes.data(), capturedLength}; }
};

// One datagram as a link hands it to the tap.
struct CapturedDatagram {
    CaptureDirection direction = CaptureDirection::Received;
    std::span<const std::uint8_t> bytes;  // what the link holds; more than the maximum is cut
    std::size_t length = 0;               // full length (above bytes.size() when the socket cut it)
    std::uint32_t peerAddress = 0;
    std::uint16_t peerPort = 0;
    std::uint16_t localPort = 0;
    bool sendFailed = false;
};

// Runs on the adding thread with the ring locked, in sequence order (for a send, also with the
// link's own lock held); it must neither call the ring nor send through a link.
using CaptureSink = std::function<void(const CaptureRecord&)>;

class CaptureRing {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;

    explicit CaptureRing(std::size_t capacity = kDefaultCapacity);  // capacity >= 1
    CaptureRing(const CaptureRing&) = delete;
    CaptureRing& operator=(const CaptureRing&) = delete;

    void SetSink(CaptureSink sink);

    // Time-stamps, classifies and stores the datagram, overwriting the oldest record when full.
    void Add(const CapturedDatagram& datagram);

    struct ReadResult {
        std::size_t count = 0;   // records copied to out
        std::uint64_t lost = 0;  // records from `from` on that were overwritten before this read
        std::uint64_t next = 0;  // where the next read continues
    };
    // Copies up to max records from sequence `from` on, oldest first.
    ReadResult Read(std::uint64_t from, CaptureRecord* out, std::size_t max) const;

    std::uint64_t NextSequence() const;  // records added so far

private:
    mutable std::mutex mutex_;
    std::vector<CaptureRecord> records_;
    std::uint64_t next_ = 0;
    CaptureSink sink_;
};

// Starts tapping every link of this process into ring (replacing the ring tapped before);
// nullptr stops. The ring stays alive while an add that began before the switch still runs.
void EnableCapture(std::shared_ptr<CaptureRing> ring);
inline void DisableCapture() { EnableCapture(nullptr); }

namespace capture_detail {
extern std::atomic<bool> gEnabled;
void Tap(const CapturedDatagram& datagram);
}  // namespace capture_detail

// Called by the links for every datagram; does nothing but one load while capture is off.
inline void CaptureDatagram(const CapturedDatagram& datagram) {
    if (capture_detail::gEnabled.load(std::memory_order_relaxed)) capture_detail::Tap(datagram);
}
