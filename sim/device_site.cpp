/*
 * Expands one command-line configuration into one configuration per Device of a site, and checks
 * beforehand that such a site fits. SiteConfigs relies on CheckSite's limits. It adds each
 * Device's index to the host-order address and to the node id without any bounds checks of its
 * own.
 */
#include "sim/device_site.h"

#include <arpa/inet.h>

namespace sim {
namespace {

// The address in host byte order; the option parser has checked it already.
std::uint32_t HostAddress(const std::string& text) {
    in_addr address{};
    inet_pton(AF_INET, text.c_str(), &address);
    return ntohl(address.s_addr);
}

std::string AddressText(std::uint32_t host) {
    in_addr address{};
    address.s_addr = htonl(host);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

std::string CheckSite(const SimConfig& config) {
    if (config.devices <= 1) return {};
    const unsigned lastOctet = HostAddress(config.address) & 0xFFu;
    if (lastOctet + static_cast<unsigned>(config.devices) - 1 > 255) {
        return "--devices " + std::to_string(config.devices) + " from " + config.address +
               " runs past " + AddressText(HostAddress(config.address) | 0xFFu);
    }
    // The sum is computed in int, so it cannot wrap. With node id 65534 and 3 Devices, 65534 + 2 =
    // 65536 is refused.
    if (config.nodeId + config.devices - 1 > 0xFFFF) {
        return "--devices " + std::to_string(config.devices) + " from --node-id " +
               std::to_string(config.nodeId) + " runs past node id 65535";
    }
    return {};
}

std::vector<SimConfig> SiteConfigs(const SimConfig& config) {
    if (config.devices <= 1) return {config};
    std::vector<SimConfig> site;
    const std::uint32_t first = HostAddress(config.address);
    for (int i = 0; i < config.devices; ++i) {
        SimConfig device = config;
        const std::string number = std::to_string(i + 1);
        device.devices = 1;
        device.address = AddressText(first + static_cast<std::uint32_t>(i));
        // This stays in range only because CheckSite has refused node ids past 0xFFFF.
        device.nodeId = static_cast<std::uint16_t>(config.nodeId + i);
        device.location = config.location + " " + number;
        device.seed = config.seed + static_cast<std::uint64_t>(i);
        // Each Device saves to its own file ("FILE.1", "FILE.2", ...), so the Devices never
        // overwrite one another's state.
        if (!config.stateFile.empty()) device.stateFile = config.stateFile + "." + number;
        site.push_back(std::move(device));
    }
    return site;
}

}  // namespace sim
