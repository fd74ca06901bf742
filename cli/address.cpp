/*
 * Turns dotted IPv4 text into a DeviceAddr and back; the parser checks each of the four parts
 * before storing it and stops at the first bad one with a one-line error.
 */
#include "cli/address.h"

#include <charconv>

std::optional<DeviceAddr> ParseDeviceAddress(std::string_view text, std::string& error) {
    std::uint8_t octets[4] = {};
    std::string_view rest = text;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = rest.find('.');
        const std::string_view piece = part < 3 ? rest.substr(0, dot) : rest;
        // The first three parts must end at a dot and the fourth takes all that is left, so
        // "1.2.3.4.5" fails here because "4.5" holds a dot; three digits at most keeps from_chars
        // within unsigned.
        if ((part < 3 && dot == std::string_view::npos) || piece.empty() || piece.size() > 3 ||
            piece.find_first_not_of("0123456789") != std::string_view::npos) {
            error = "not an IPv4 address: " + std::string(text);
            return std::nullopt;
        }
        unsigned value = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (value > 255) {
            error = "address part " + std::to_string(part + 1) + " of " + std::string(text) +
                    " is above 255";
            return std::nullopt;
        }
        octets[part] = static_cast<std::uint8_t>(value);
        if (part < 3) rest.remove_prefix(dot + 1);
    }
    return MakeDeviceAddr(octets[0], octets[1], octets[2], octets[3]);
}

std::string DeviceAddressText(DeviceAddr address) {
    return std::to_string(DeviceAddrOctet(address, 0)) + '.' +
           std::to_string(DeviceAddrOctet(address, 1)) + '.' +
           std::to_string(DeviceAddrOctet(address, 2)) + '.' +
           std::to_string(DeviceAddrOctet(address, 3));
}
