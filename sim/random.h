// A small seeded generator whose sequence is the same on every platform and library, so that a
// given --seed replays the same population, noise and dropped replies.
#pragma once

#include <cstdint>

namespace sim {

class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    // Uniform in [0, bound); bound > 0.
    std::uint32_t Below(std::uint32_t bound) {
        return static_cast<std::uint32_t>(Uniform() * bound);
    }

private:
    std::uint64_t state_;
};

}  // namespace sim
