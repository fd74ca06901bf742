// The one way the console talks to a Device: SendAndAwait sends a command and registers its
// reply handler in one step, SendOnly sends a command nobody answers. Window thread only.
//
// A request is sent only when its reply can reach a handler: with the request table full, the
// frame pool short or the transport refusing, nothing goes on the wire and the result is
// kNotSent. The handler then runs exactly once, with the reply or with NoReply, unless its owner
// was forgotten first (ForgetRequestsOf, from the owner's destructor).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

#include "protocol/device_commands.h"
#include "protocol/device_protocol.h"
#include "protocol/device_reply.h"

// A reply handler: any small, trivially copyable callable taking const DeviceReply& (a lambda
// capturing a pointer and a number or two), stored in place, never on the heap.
class ReplyCallback {
public:
    static constexpr std::size_t kCapacity = 4 * sizeof(void*);

    ReplyCallback() = default;
    template <class F>
    requires std::is_invocable_v<const F&, const DeviceReply&> &&
        (!std::is_same_v<std::remove_cvref_t<F>, ReplyCallback>)
            ReplyCallback(F callable) {  // implicit, so that a lambda is a handler
        static_assert(sizeof(F) <= kCapacity, "reply handler captures too much");
        static_assert(alignof(F) <= alignof(std::max_align_t), "reply handler over-aligned");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "reply handler must be trivially copyable: capture pointers and numbers");
        ::new (static_cast<void*>(storage_)) F(callable);
        invoke_ = [](const std::byte* storage, const DeviceReply& reply) {
            (*std::launder(reinterpret_cast<const F*>(storage)))(reply);
        };
    }

    explicit operator bool() const { return invoke_ != nullptr; }
    void operator()(const DeviceReply& reply) const { invoke_(storage_, reply); }

private:
    alignas(std::max_align_t) std::byte storage_[kCapacity]{};
    void (*invoke_)(const std::byte*, const DeviceReply&) = nullptr;
};
static_assert(std::is_trivially_copyable_v<ReplyCallback>);

// A member function of `object` as a reply handler.
template <auto Method, class T>
ReplyCallback Member(T* object) {
    return ReplyCallback([object](const DeviceReply& reply) { (object->*Method)(reply); });
}

// Whatever identifies the requester, usually the window (`this`).
using RequestOwner = const void*;

inline constexpr std::uint16_t kNotSent = 0;

// Sends `command` (flags 2) and awaits its reply. Returns the transaction number, kNotSent when
// nothing was sent: the table or pool full, the transport refusing, a payload length the command
// does not take, or a command that expects no reply.
std::uint16_t SendAndAwait(DeviceAddr address, const DeviceCommand& command,
                           std::span<const std::uint8_t> payload, RequestOwner owner,
                           ReplyCallback handler);

// Sends a command that expects no reply. Returns the transaction number or kNotSent.
std::uint16_t SendOnly(DeviceAddr address, const DeviceCommand& command,
                       std::span<const std::uint8_t> payload);

// The owner's pending requests still take their table entries until their reply or time-out,
// which then runs nothing.
void ForgetRequestsOf(RequestOwner owner);

// Told, on the window thread, when a request of `owner` starts being awaited (after its send)
// and when it stops (before its handler runs), so that a window can show that it waits. One
// observer at a time; nullptr removes it.
using AwaitObserver = void (*)(void* context, RequestOwner owner);
void SetAwaitObserver(AwaitObserver observer, void* context);
// How many requests of `owner` await their reply.
int AwaitedCountOf(RequestOwner owner);
