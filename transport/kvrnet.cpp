// The KvrNet* calls: a small table of open links, addressed by handle.
#include "transport/kvrnet.h"

#include <array>
#include <memory>
#include <mutex>

#include "transport/device_port.h"
#include "transport/udp_link.h"

namespace {

constexpr int kMaxLinks = 16;

struct LinkTable {
    std::mutex mutex;
    std::array<std::shared_ptr<UdpLink>, kMaxLinks> links;

    // At process exit the links are stopped without completing anything: whoever waited for a
    // reply is already gone.
    ~LinkTable() {
        for (auto& link : links) {
            if (link) link->Close(false);
        }
    }
};

LinkTable& Table() {
    static LinkTable table;
    return table;
}

// A link stays alive while a call uses it, even if another thread closes its handle meanwhile.
std::shared_ptr<UdpLink> Find(std::int32_t handle) {
    if (handle < 0 || handle >= kMaxLinks) return nullptr;
    LinkTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.links[handle];
}

}  // namespace

std::int32_t KvrNetOpen() {
    std::shared_ptr<UdpLink> link = UdpLink::Open(DevicePortFromEnvironment());
    if (!link) return kKvrNetOpenFailed;
    LinkTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (int i = 0; i < kMaxLinks; ++i) {
        if (!table.links[i]) {
            table.links[i] = std::move(link);
            return i;
        }
    }
    return kKvrNetOpenFailed;  // the link closes as it goes out of scope
}

std::int32_t KvrNetRegisterReceiver(std::int32_t handle, std::uint16_t protocol, KvrNetHook hook,
                                    std::int32_t linkType) {
    const auto link = Find(handle);
    return link ? link->RegisterReceiver(protocol, hook, linkType) : kKvrNetBadHandle;
}

void KvrNetUnregisterReceiver(std::int32_t handle, std::int32_t registration) {
    if (const auto link = Find(handle)) link->UnregisterReceiver(registration);
}

std::int32_t KvrNetSend(std::int32_t handle, std::int32_t, const TransportRequest* request,
                        std::int32_t) {
    if (request == nullptr) return kKvrNetBadArgument;
    const auto link = Find(handle);
    return link ? link->Send(*request) : kKvrNetBadHandle;
}

std::int32_t KvrNetSendWithReply(std::int32_t handle, std::int32_t timeoutMs,
                                 const TransportRequest* request, TransportMessage* reply,
                                 KvrNetHook onComplete, std::int32_t linkType) {
    if (request == nullptr) return kKvrNetBadArgument;
    const auto link = Find(handle);
    return link ? link->SendWithReply(timeoutMs, *request, reply, onComplete, linkType)
                : kKvrNetBadHandle;
}

std::int32_t KvrNetSendMessage(std::int32_t handle, const TransportMessage* message) {
    if (message == nullptr) return kKvrNetBadArgument;
    const auto link = Find(handle);
    return link ? link->SendMessage(*message) : kKvrNetBadHandle;
}

void KvrNetClose(std::int32_t handle) {
    const auto link = Find(handle);
    if (!link || link->OnLinkThread()) return;
    {
        LinkTable& table = Table();
        std::lock_guard lock(table.mutex);
        table.links[handle].reset();
    }
    link->Close();
}
