/*
 * Parses the Device port from text or from the environment, falling back to the wire default.
 */
#include "transport/device_port.h"

#include <cerrno>
#include <cstdlib>

#include "transport/wire.h"

std::uint16_t DevicePortFrom(const char* text) {
    if (text == nullptr || *text < '0' || *text > '9') return wire::kDefaultDevicePort;
    errno = 0;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    // Trailing characters, out-of-range values and 0 keep the default, e.g. "80x" or "70000".
    if (errno != 0 || *end != '\0' || port < 1 || port > 65535) return wire::kDefaultDevicePort;
    return static_cast<std::uint16_t>(port);
}

std::uint16_t DevicePortFromEnvironment() {
    return DevicePortFrom(std::getenv(kDevicePortVariable));
}
