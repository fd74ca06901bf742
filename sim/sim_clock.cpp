/*
 * SystemClock takes elapsed milliseconds from the steady clock and wall time from the C library's
 * local-time conversion, caching one conversion per time_t second.
 */
#include "sim/sim_clock.h"

#include <chrono>
#include <ctime>

#include "sim/dos_time.h"

namespace sim {

std::int64_t SystemClock::MonotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::LocalSeconds() const {
    const std::time_t now = std::time(nullptr);
    // Calls within the same second reuse the cached result instead of calling localtime_r again.
    if (now == convertedUtc_) return convertedLocal_;
    std::tm local{};
    localtime_r(&now, &local);
    convertedUtc_ = now;
    convertedLocal_ = CivilToSeconds({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                      local.tm_hour, local.tm_min, local.tm_sec});
    return convertedLocal_;
}

}  // namespace sim
