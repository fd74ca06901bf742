// The current Device as the other windows see it: its address, location and the change of address.
// The main window owns the address field and implements this; the assignment and schedule windows
// are handed it from main.cpp.
#pragma once

#include <QString>
#include <functional>

#include "protocol/device_protocol.h"

class DeviceContext {
public:
    virtual ~DeviceContext() = default;

    virtual DeviceAddr Address() const = 0;
    // The address as the address field shows it.
    virtual QString AddressText() const = 0;
    virtual QString Location() const = 0;
    // Applies an address and location read from a file. Returns 1 when the address changed, plus
    // 2 when the location differs from the previous.
    virtual int ApplyIdentity(const QString& addressText, const QString& locationText) = 0;
    // Runs whenever the address changes (the table of a different Device is no longer in sync);
    // one handler, an empty one removes it.
    virtual void SetAddressChangedHandler(std::function<void()> handler) = 0;

protected:
    DeviceContext() = default;
    DeviceContext(const DeviceContext&) = default;
    DeviceContext& operator=(const DeviceContext&) = default;
};
