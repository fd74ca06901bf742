// The Device address as the engineer types it ("192.168.1.10", or the masked field's
// "127.0  .0  .1  ") and as it is written back.
#pragma once

#include <QString>
#include <optional>

#include "protocol/device_frame.h"

// Four dot-separated groups; each loses its trailing blanks and is read as a decimal number;
// a group that is not a number reads as 255, and numbers above 255 become 255.
DeviceAddr ParseIpAddress(const QString& text);
// The four octets in decimal, joined by ".", first octet first.
QString FormatIpAddress(DeviceAddr address);

// The address the engineer gave, checked instead of mended: four dot-separated parts, each a
// decimal number from 0 to 255 (trailing blanks, as the masked field pads, are ignored).
struct AddressCheck {
    std::optional<DeviceAddr> address;  // empty when refused
    // Why, naming the part ("Address part 4 (300) is above 255."); empty when accepted.
    QString problem;
};
AddressCheck CheckIpAddress(const QString& text);
