// Fault injection for exercising the console's failure paths: forced error statuses, lost
// replies (a share of all, or every reply to given codes) and late replies.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "sim/random.h"
#include "sim/sim_config.h"

namespace sim {

class FaultInjector {
public:
    explicit FaultInjector(const SimConfig& config);

    // The status forced on this command code by --error, if any. Such a command is not carried out.
    std::optional<std::uint8_t> ForcedStatus(std::uint16_t code) const;

    // Whether the reply to this code is lost. The command itself has been carried out: the
    // console sees what a lost reply on the network looks like. Draws from the seeded sequence
    // only when --drop is in use, so the same seed loses the same replies.
    bool DropReply(std::uint16_t code);

    int DelayMs() const { return delayMs_; }

private:
    double dropShare_;
    std::set<std::uint16_t> dropCodes_;
    std::map<std::uint16_t, std::uint8_t> errorStatus_;
    int delayMs_;
    SplitMix64 random_;
};

}  // namespace sim
