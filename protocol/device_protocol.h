// The Device request pattern: build and send a request frame, register a handler for its reply,
// and have the reply (or its absence) dispatched to that handler on the window thread.
//
// Threads: the transport calls OnTransportReceive/OnReplyComplete on its own thread; those only
// take a pool frame, fill it and hand it to the window poster. Everything else (sending,
// registering, ProcessFrame, DispatchReply, the handlers) runs on the window thread.
#pragma once

#include <cstdint>

#include "protocol/device_frame.h"

struct TransportMessage;

// This station's node id, put into the sourceNode of every request; computed at start-up.
// Read it freely on the window thread; set it with SetLocalNodeId, since the transport's thread
// reads it too.
extern std::uint16_t LocalNodeId;
void SetLocalNodeId(std::uint16_t nodeId);

inline constexpr int kFramePoolSize = 50;
inline constexpr int kRequestTableSize = 10;
inline constexpr int kReplyTimeoutMs = 3000;
// The time-out every later send-with-reply waits for its answer; kReplyTimeoutMs unless a tool
// sets another (the console never does). Window thread.
void SetReplyTimeout(int milliseconds);

// ---- frames and transaction numbers ----
// The receive hook gets each received frame; it returns 0 when it took the frame over, anything
// else when the caller must release it.
using ReceiveHook = int (*)(DeviceFrame* frame);

void InitFramePool(ReceiveHook receiveHook);
DeviceFrame* AllocFrame();  // nullptr when the pool is empty
void ReleaseFrame(DeviceFrame* frame);
std::uint16_t NextTransaction();

// ---- pending requests ----
struct ReplyContext {
    std::uint8_t bytes[8];
};
// Called once per registered request: with the reply frame, or with nullptr when no answer came.
// The frame belongs to the dispatcher and is released when the handler returns.
using ReplyHandler = void (*)(DeviceFrame* frame, ReplyContext& context);

void InitRequestTable();
// Returns the transaction number, 0 when nothing was sent.
std::uint16_t SendDeviceRequest(std::uint16_t target, std::uint16_t param, std::uint16_t code,
                                std::uint8_t flags, DeviceAddr address, std::uint16_t payloadLength,
                                const void* payload);
// 0 = registered, 1 = table full.
int RegisterReplyHandler(DeviceAddr address, ReplyHandler handler, std::uint16_t transaction,
                         const ReplyContext* context = nullptr);
void DispatchReply(DeviceAddr address, std::uint16_t transaction, DeviceFrame* frame);
int SendFrame(DeviceFrame* frame);

// ---- receive path ----
// The transport's hooks (they run on its thread): a received message, and the completion of a
// send-with-reply (kind 3 reply, 4 reply cut to the buffer, 5 no reply in time). Each copies the
// message into a pool frame and hands it to the receive hook; nothing else is touched.
void OnTransportReceive(std::int32_t linkType, TransportMessage* message);
void OnReplyComplete(std::int32_t linkType, TransportMessage* message);

// The window thread's end of the bridge: ForwardToWindow hands frames to this poster (the main
// window posts them to itself as message 0x8001), which must arrange for ProcessFrame to run on
// the window thread.
using WindowPoster = void (*)(DeviceFrame* frame);
void SetWindowPoster(WindowPoster poster);
int ForwardToWindow(DeviceFrame* frame);
void ProcessFrame(DeviceFrame* frame);

// ---- transport link ----
// Opens the transport for selector (1, 0), the network link; other selectors do nothing.
void OpenDeviceLink(std::uint8_t linkType, std::uint8_t linkSub);
void CloseDeviceLink();
std::int32_t DeviceLinkHandle();  // negative when no handle is held

// ---- inspection (tests, debugging) ----
int FramePoolFreeCount();
int RequestTableFreeCount();
int PendingRequestCount();
