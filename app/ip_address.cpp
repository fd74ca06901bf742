#include "app/ip_address.h"

namespace {

std::uint8_t ParseOctet(QString text) {
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) text.chop(1);
    bool ok = false;
    const long long value = text.toLongLong(&ok, 10);
    if (!ok || value > 255) return 255;
    if (value < 0) return 255;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

DeviceAddr ParseIpAddress(const QString& text) {
    QString rest = text;
    std::uint8_t octets[4];
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        octets[i] = ParseOctet(dot < 0 ? QString() : rest.left(dot));
        if (dot >= 0) rest.remove(0, dot + 1);
    }
    octets[3] = ParseOctet(rest);
    return MakeDeviceAddr(octets[0], octets[1], octets[2], octets[3]);
}

QString FormatIpAddress(DeviceAddr address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(DeviceAddrOctet(address, 0))
        .arg(DeviceAddrOctet(address, 1))
        .arg(DeviceAddrOctet(address, 2))
        .arg(DeviceAddrOctet(address, 3));
}
