#include "sim/fault_injector.h"

namespace sim {

FaultInjector::FaultInjector(const SimConfig& config)
    : dropShare_(config.dropShare),
      dropCodes_(config.dropCodes),
      errorStatus_(config.errorStatus),
      delayMs_(config.delayMs),
      random_(config.seed ^ 0x64726F70ULL) {}

std::optional<std::uint8_t> FaultInjector::ForcedStatus(std::uint16_t code) const {
    const auto rule = errorStatus_.find(code);
    if (rule == errorStatus_.end()) return std::nullopt;
    return rule->second;
}

bool FaultInjector::DropReply(std::uint16_t code) {
    if (dropCodes_.count(code) != 0) return true;
    return dropShare_ > 0.0 && random_.Uniform() < dropShare_;
}

}  // namespace sim
