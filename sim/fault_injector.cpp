/*
 * Holds the fault settings copied from the configuration and answers, per request, whether to
 * force a status, drop the reply or spoil a table write. Only the drop decision draws from a
 * seeded sequence, which this object owns.
 */
#include "sim/fault_injector.h"

#include "transport/wire.h"

namespace sim {

// The seed is XOR-ed with a constant, so the drop sequence differs from a generator seeded with
// config.seed alone.
FaultInjector::FaultInjector(const SimConfig& config)
    : dropShare_(config.dropShare),
      dropCodes_(config.dropCodes),
      errorStatus_(config.errorStatus),
      delayMs_(config.delayMs),
      stopAfter_(config.stopAfter),
      corruptByte_(config.corruptWriteByte),
      random_(config.seed ^ 0x64726F70ULL) {}

std::optional<std::uint8_t> FaultInjector::ForcedStatus(std::uint16_t code) const {
    const auto rule = errorStatus_.find(code);
    if (rule == errorStatus_.end()) return std::nullopt;
    return rule->second;
}

bool FaultInjector::DropReply(std::uint16_t code) {
    // Listed codes are dropped without a draw, so they do not shift the random sequence used for
    // other replies.
    if (dropCodes_.count(code) != 0) return true;
    return dropShare_ > 0.0 && random_.Uniform() < dropShare_;
}

void FaultInjector::CorruptWrite(std::span<std::uint8_t> table,
                                 std::span<const std::uint8_t> request) const {
    if (corruptByte_ < 0 || request.size() < 4) return;
    const std::size_t at = static_cast<std::size_t>(corruptByte_);
    const std::size_t offset = le::ReadU16(request.data());
    const std::size_t count = le::ReadU16(request.data() + 2);
    // The byte flips only inside the written range [offset, offset + count) and the table. A write
    // at offset 10 with count 4 spoils byte 12 but not byte 14.
    if (at >= offset && at < offset + count && at < table.size())
        table[at] = static_cast<std::uint8_t>(~table[at]);
}

}  // namespace sim
