// Fault injection for exercising the console's failure paths: forced error statuses, lost
// replies (a share of all, or every reply to given codes), late replies, a Device that falls
// silent mid-way and a table write that does not store what it acknowledged.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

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

    // Whether --stop-after's requests have all been answered: the Device then neither acts nor
    // answers, while its socket stays open. Every request wanting a reply that is not yet silent
    // counts, its reply lost or not.
    bool Silent() const { return stopAfter_ >= 0 && answered_ >= stopAfter_; }
    void CountAnswered() { ++answered_; }

    // After an acknowledged assignment table write (request: offset, count, data) that covered
    // --corrupt-write-byte, that byte of the table is stored with its bits inverted.
    void CorruptWrite(std::span<std::uint8_t> table, std::span<const std::uint8_t> request) const;

private:
    double dropShare_;
    std::set<std::uint16_t> dropCodes_;
    std::map<std::uint16_t, std::uint8_t> errorStatus_;
    int delayMs_;
    int stopAfter_;
    int answered_ = 0;
    int corruptByte_;
    SplitMix64 random_;
};

}  // namespace sim
