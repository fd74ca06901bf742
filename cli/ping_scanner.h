// The sweep's scanner: pings a range of addresses without keeping a request per address. The
// protocol core's request table (10 entries) and the transport's waiting sends (64) would make a
// large range take many time-outs, so the scanner speaks the datagram format (transport/wire.h)
// on a socket of its own: it sends the pings in bursts of `concurrency` without waiting for any
// burst's replies, matches each reply by sender address and transaction, and stops one time-out
// after the last send (or when every address has answered).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ping/ping_text.h"
#include "protocol/device_frame.h"

struct ScanTarget {
    DeviceAddr first = 0;
    std::uint32_t count = 0;  // addresses first, first + 1, ...
};

struct ScanAnswer {
    DeviceAddr address = 0;
    std::uint16_t node = 0;
    std::uint8_t status = 0;
    PingFacts facts;
};

struct ScanResult {
    bool opened = false;  // false: no socket (the error is in `error`)
    std::string error;
    std::vector<ScanAnswer> answers;  // in address order, each address once
};

ScanResult ScanPing(const ScanTarget& target, std::uint16_t port, int concurrency, int timeoutMs,
                    std::uint16_t localNode);
