// Inside view of the table of pending requests, for inspection.
#pragma once

#include <cstdint>

#include "protocol/device_protocol.h"
#include "protocol/item_pool.h"

struct PendingRequest {
    DeviceAddr address;
    ReplyHandler handler;  // may be empty: the entry is then only consumed
    std::uint16_t transaction;
    ReplyContext context;
};

const ItemPool& RequestTablePool();
// First pending entry (newest), kPoolNone when none is pending.
std::uint16_t PendingHead();
