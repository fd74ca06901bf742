/*
 * Turns a typed Device address into a DeviceAddr in two ways and writes one back as dotted
 * decimal. ParseIpAddress mends whatever it gets and reads each unreadable or out-of-range group
 * as 255. CheckIpAddress refuses anything but four decimal parts from 0 to 255 and names the first
 * part at fault. Both drop only trailing blanks, which the masked field pads each group with.
 */
#include "app/ip_address.h"

#include <QStringList>

namespace {

QString WithoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) text.chop(1);
    return text;
}

std::uint8_t ParseOctet(QString text) {
    text = WithoutTrailingBlanks(text);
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
        // Once the dots run out, each remaining middle group reads as empty and so as 255, and the
        // leftover text fills the fourth octet: "1.2" becomes 1.255.255.2.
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

namespace {

// The part's value, or why it is none.
std::optional<int> CheckPart(int number, const QString& text, QString& problem) {
    const QString part = WithoutTrailingBlanks(text);
    const QString name = QStringLiteral("Address part %1").arg(number);
    if (part.isEmpty()) {
        problem = name + QStringLiteral(" is empty.");
        return std::nullopt;
    }
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            problem = name + QStringLiteral(" (%1) is not a number.").arg(part);
            return std::nullopt;
        }
    }
    qsizetype first = 0;  // leading zeros do not count ("010" is 10)
    while (first + 1 < part.size() && part[first] == QLatin1Char('0')) ++first;
    const QString digits = part.mid(first);
    // Counting the digits first keeps toInt from ever seeing a long run such as "99999999999",
    // which it could not hold; "0300" trims to "300" and is refused.
    if (digits.size() > 3 || digits.toInt() > 255) {
        problem = name + QStringLiteral(" (%1) is above 255.").arg(part);
        return std::nullopt;
    }
    return digits.toInt();
}

}  // namespace

AddressCheck CheckIpAddress(const QString& text) {
    if (text.trimmed().isEmpty()) return {std::nullopt, QStringLiteral("The address is empty.")};
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return {std::nullopt,
                QStringLiteral("The address has %1 parts; it needs 4, separated by dots.")
                    .arg(parts.size())};
    int octets[4] = {};
    QString problem;
    for (int i = 0; i < 4; ++i) {
        const std::optional<int> octet = CheckPart(i + 1, parts[i], problem);
        if (!octet) return {std::nullopt, problem};
        octets[i] = *octet;
    }
    // Every octet has passed the 0 to 255 check, so the narrowing casts keep each value unchanged.
    return {
        MakeDeviceAddr(static_cast<std::uint8_t>(octets[0]), static_cast<std::uint8_t>(octets[1]),
                       static_cast<std::uint8_t>(octets[2]), static_cast<std::uint8_t>(octets[3])),
        QString()};
}
