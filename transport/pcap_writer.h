// Writes UDP datagrams into a classic pcap file (LINKTYPE_RAW: each packet an IPv4 header, a UDP
// header and the datagram) that Wireshark and tshark open. The IPv4 and UDP headers are made up
// from the real addresses and ports; the UDP checksum is left 0 ("not computed").
// Each packet goes to the file in one write, so a crash loses at most the packet being written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct PcapDatagram {
    std::int64_t wallUs = 0;          // microseconds since 1970 (system clock)
    std::uint32_t sourceAddress = 0;  // IPv4, first octet most significant
    std::uint16_t sourcePort = 0;
    std::uint32_t destinationAddress = 0;
    std::uint16_t destinationPort = 0;
    std::span<const std::uint8_t> bytes;  // the datagram as captured
    std::size_t length = 0;               // its full length; 0 means bytes.size()
};

class PcapWriter {
public:
    static constexpr std::uint32_t kLinkTypeRaw = 101;
    static constexpr std::size_t kHeadersSize = 28;  // IPv4 (20) + UDP (8)

    PcapWriter() = default;
    ~PcapWriter();
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;

    // Creates (or empties) the file and writes the global header. False with Error() set when
    // that fails.
    bool Open(const std::string& path);
    // Appends one packet. False with Error() set when the file did not take all of it.
    bool Write(const PcapDatagram& datagram);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }

private:
    bool WriteAll(const std::uint8_t* bytes, std::size_t size);

    int fd_ = -1;
    std::uint16_t nextIpId_ = 1;
    std::string error_;
};

// The 20-byte IPv4 header checksum: the ones' complement of the ones' complement sum of its
// 16-bit words, with the checksum field taken as 0.
std::uint16_t Ipv4HeaderChecksum(std::span<const std::uint8_t, 20> header);
