// The simulator's view of time, behind an interface so tests can drive it by hand.
#pragma once

#include <cstdint>

namespace sim {

class SimClock {
public:
    virtual ~SimClock() = default;
    // Milliseconds on a clock that never jumps; drives up-time and test progress.
    virtual std::int64_t MonotonicMs() const = 0;
    // The host's local wall-clock time as seconds since 1970-01-01 00:00:00, counted as if that
    // local time were UTC (calendar arithmetic only, no time zones).
    virtual std::int64_t LocalSeconds() const = 0;
};

// One thread at a time: it keeps the last conversion to local time, which every request asks
// for and which changes once a second.
class SystemClock final : public SimClock {
public:
    std::int64_t MonotonicMs() const override;
    std::int64_t LocalSeconds() const override;

private:
    mutable std::int64_t convertedUtc_ = -1;
    mutable std::int64_t convertedLocal_ = 0;
};

}  // namespace sim
