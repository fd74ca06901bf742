/*
 * Writes a classic pcap file one UDP datagram at a time, wrapping each datagram in a made-up IPv4
 * and UDP header. Open truncates the file and writes the 24-byte global header. Write builds the
 * 16-byte record header and the 28 network header bytes on the stack and sends them with the
 * captured bytes in one writev, finishing through WriteAll after a short write. Failures leave a
 * message in error_ and return false.
 */
#include "transport/pcap_writer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::uint32_t kMagic = 0xA1B2C3D4;  // microsecond time stamps
// The largest packet kept per record, so the payload is cut to this size less the 28 header bytes.
constexpr std::uint32_t kSnapLength = 65535;
constexpr std::size_t kRecordHeaderSize = 16;

// The file's own fields are in the writer's byte order (the magic tells readers which one);
// network headers are big-endian.
void PutBig16(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}
void PutBig32(std::uint8_t* p, std::uint32_t value) {
    PutBig16(p, static_cast<std::uint16_t>(value >> 16));
    PutBig16(p + 2, static_cast<std::uint16_t>(value));
}

}  // namespace

std::uint16_t Ipv4HeaderChecksum(std::span<const std::uint8_t, 20> header) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < header.size(); i += 2) {
        // Offset 10 is skipped rather than read, so the caller may fill the rest of the header
        // before the checksum field.
        if (i == 10) continue;  // the checksum field itself
        sum += static_cast<std::uint32_t>(header[i] << 8 | header[i + 1]);
    }
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    // By here every carry has been folded back in, e.g. 0x1A3F2 becomes 0xA3F2 + 1 = 0xA3F3, and
    // the result is its complement.
    return static_cast<std::uint16_t>(~sum);
}

PcapWriter::~PcapWriter() { Close(); }

bool PcapWriter::Open(const std::string& path) {
    Close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        error_ = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    struct {
        std::uint32_t magic = kMagic;
        std::uint16_t major = 2, minor = 4;
        std::uint32_t zoneOffset = 0, accuracy = 0;
        std::uint32_t snapLength = kSnapLength;
        std::uint32_t linkType = kLinkTypeRaw;
    } const fields;
    // The layout has no padding, so a memcpy yields the on-disk header in native byte order.
    static_assert(sizeof fields == 24);
    std::uint8_t header[24];
    std::memcpy(header, &fields, sizeof header);
    if (!WriteAll(header, sizeof header)) {
        // A half-written header leaves the writer closed, so IsOpen reports false.
        Close();
        return false;
    }
    error_.clear();
    return true;
}

void PcapWriter::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool PcapWriter::Write(const PcapDatagram& datagram) {
    if (fd_ < 0) {
        error_ = "no file open";
        return false;
    }
    // Taking the larger of length and the buffer size makes a length of 0 mean the buffer's size.
    const std::size_t length = std::max(datagram.length, datagram.bytes.size());
    // Captured bytes beyond what fits under the snap length together with the headers are dropped,
    // so at most 65507 are kept.
    const std::size_t kept =
        std::min<std::size_t>(datagram.bytes.size(), kSnapLength - kHeadersSize);
    // Lengths as the packet had them, capped where the 16-bit fields end.
    const std::size_t original = std::min<std::size_t>(kHeadersSize + length, 0xFFFF);

    // Record header, IPv4 header and UDP header; the datagram itself follows from its own buffer.
    std::uint8_t head[kRecordHeaderSize + kHeadersSize] = {};
    // Times before 1970 are clamped to zero.
    const std::int64_t us = std::max<std::int64_t>(datagram.wallUs, 0);
    // Seconds, microseconds, bytes stored in this record and the packet's original length; e.g. a
    // 100-byte datagram gives 128 and 128.
    const std::uint32_t record[4] = {
        static_cast<std::uint32_t>(us / 1'000'000), static_cast<std::uint32_t>(us % 1'000'000),
        static_cast<std::uint32_t>(kHeadersSize + kept), static_cast<std::uint32_t>(original)};
    std::memcpy(head, record, sizeof record);

    std::uint8_t* ip = head + kRecordHeaderSize;
    ip[0] = 0x45;  // version 4, 5 words
    PutBig16(ip + 2, static_cast<std::uint16_t>(original));
    PutBig16(ip + 4, nextIpId_++);
    ip[6] = 0x40;  // don't fragment
    ip[8] = 64;    // time to live
    ip[9] = 17;    // UDP
    PutBig32(ip + 12, datagram.sourceAddress);
    PutBig32(ip + 16, datagram.destinationAddress);
    // Computed last, after every other field, because the checksum covers the whole header.
    PutBig16(ip + 10, Ipv4HeaderChecksum(std::span<const std::uint8_t, 20>(ip, 20)));

    std::uint8_t* udp = ip + 20;
    PutBig16(udp, datagram.sourcePort);
    PutBig16(udp + 2, datagram.destinationPort);
    // The IPv4 length less 20 is the UDP header plus the data, e.g. 108 for a 100-byte datagram.
    PutBig16(udp + 4, static_cast<std::uint16_t>(original - 20));

    // One write per packet: nothing waits in a buffer of ours.
    iovec parts[2] = {{head, sizeof head},
                      {const_cast<std::uint8_t*>(datagram.bytes.data()), kept}};
    std::size_t left = sizeof head + kept;
    ssize_t written;
    do {
        // The payload vector is left out when nothing is kept.
        written = ::writev(fd_, parts, kept != 0 ? 2 : 1);
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        error_ = std::string("write failed: ") + std::strerror(errno);
        return false;
    }
    left -= static_cast<std::size_t>(written);
    if (left == 0) return true;
    // A short write (rare on files): finish from where it stopped.
    const std::size_t done = static_cast<std::size_t>(written);
    // Finishes the headers if the short write stopped inside them, then writes the payload from
    // its own offset.
    if (done < sizeof head && !WriteAll(head + done, sizeof head - done)) return false;
    const std::size_t payloadDone = done > sizeof head ? done - sizeof head : 0;
    return WriteAll(datagram.bytes.data() + payloadDone, kept - payloadDone);
}

bool PcapWriter::WriteAll(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // A zero-byte write would loop forever, so it counts as a failure.
        if (written <= 0) {
            error_ =
                std::string("write failed: ") + (written < 0 ? std::strerror(errno) : "no space");
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
