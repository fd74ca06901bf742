// The protocol's request and dispatch path without a network: a backend that answers every
// send-with-reply at once, and a poster that processes frames on the spot.
#include <benchmark/benchmark.h>

#include <cstring>

#include "protocol/device_protocol.h"
#include "protocol/device_request.h"
#include "protocol/transport_binding.h"

namespace {

constexpr DeviceAddr kDevice = MakeDeviceAddr(10, 0, 0, 5);

TransportMessage* waitingReply = nullptr;
KvrNetHook waitingHook = nullptr;
std::int32_t nextTransaction = 1;

std::int32_t NextNumber() {
    if ((++nextTransaction & 0xFFFF) == 0) ++nextTransaction;
    return nextTransaction;
}

const TransportBackend instantBackend = {
    [] { return 0; },
    [](std::int32_t, std::uint16_t, KvrNetHook, std::int32_t) { return 0; },
    [](std::int32_t, std::int32_t) {},
    [](std::int32_t, std::int32_t, const TransportRequest*, std::int32_t) { return NextNumber(); },
    [](std::int32_t, std::int32_t, const TransportRequest*, TransportMessage* reply,
       KvrNetHook hook, std::int32_t) {
        waitingReply = reply;
        waitingHook = hook;
        return NextNumber();
    },
    [](std::int32_t, const TransportMessage*) { return 0; },
    [](std::int32_t) {},
};

// What a Device answers: status, flags, linkCode, destNode, target, linkTransaction,
// sourceNode, param, then `payloadBytes` of payload.
void Answer(std::uint16_t transaction, std::size_t payloadBytes) {
    std::uint8_t* data = waitingReply->data;
    std::memset(data, 0, 14 + payloadBytes);
    data[4] = data[5] = 0xFF;
    data[10] = 0x34;
    data[11] = 0x12;
    waitingReply->kind = kKvrNetKindReply;
    waitingReply->protocol = kDeviceProtocolId;
    waitingReply->code = 0x8C0A;
    waitingReply->transaction = transaction;
    waitingReply->dataLength = static_cast<std::uint16_t>(14 + payloadBytes);
    waitingHook(1, waitingReply);
}

std::size_t bytesSeen = 0;
void Handler(DeviceFrame* frame, ReplyContext&) {
    if (frame != nullptr) bytesSeen += static_cast<std::size_t>(PayloadLength(*frame));
}

void SetUpProtocol() {
    SetTransportBackend(&instantBackend);
    LocalNodeId = 0x8174;
    InitRequestTable();
    InitFramePool(ForwardToWindow);
    SetWindowPoster(ProcessFrame);
    OpenDeviceLink(1, 0);
}

void TearDownProtocol() {
    CloseDeviceLink();
    SetWindowPoster(nullptr);
    SetTransportBackend(nullptr);
}

// Send, register, reply, dispatch: one whole exchange per iteration.
void BM_RequestReplyDispatch(benchmark::State& state) {
    SetUpProtocol();
    const auto payloadBytes = static_cast<std::size_t>(state.range(0));
    const std::uint8_t request[4] = {0, 0, 0xFF, 0xFF};
    for (auto _ : state) {
        const std::uint16_t transaction =
            SendDeviceRequest(0xFFDD, 0, 0x0C0A, kFlagReplyExpected, kDevice, 4, request);
        RegisterReplyHandler(kDevice, Handler, transaction);
        Answer(transaction, payloadBytes);
    }
    benchmark::DoNotOptimize(bytesSeen);
    state.SetItemsProcessed(state.iterations());
    TearDownProtocol();
}
BENCHMARK(BM_RequestReplyDispatch)->Arg(0)->Arg(120)->Arg(456);

// The same exchange through the request door, with a capturing lambda as the handler.
void BM_DoorRequestReply(benchmark::State& state) {
    SetUpProtocol();
    const auto payloadBytes = static_cast<std::size_t>(state.range(0));
    const std::uint8_t request[4] = {0, 0, 0xFF, 0xFF};
    std::size_t* seen = &bytesSeen;
    for (auto _ : state) {
        const std::uint16_t transaction =
            SendAndAwait(kDevice, kReadResults, request, nullptr,
                         [seen](const DeviceReply& reply) { *seen += reply.payload.size(); });
        Answer(transaction, payloadBytes);
    }
    benchmark::DoNotOptimize(bytesSeen);
    state.SetItemsProcessed(state.iterations());
    TearDownProtocol();
}
BENCHMARK(BM_DoorRequestReply)->Arg(0)->Arg(456);

// A message that wants no reply: build the frame, hand it over, release it.
void BM_SendWithoutReply(benchmark::State& state) {
    SetUpProtocol();
    const std::uint8_t payload[10] = {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            SendDeviceRequest(0x0000, 0, 0x0011, 0, kDevice, sizeof payload, payload));
    }
    state.SetItemsProcessed(state.iterations());
    TearDownProtocol();
}
BENCHMARK(BM_SendWithoutReply);

// Dispatch against a full request table, the match being the oldest entry (the longest walk).
void BM_DispatchFullTable(benchmark::State& state) {
    SetUpProtocol();
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint16_t t = 1; t <= kRequestTableSize; ++t) {
            RegisterReplyHandler(kDevice, Handler, t);
        }
        state.ResumeTiming();
        for (std::uint16_t t = 1; t <= kRequestTableSize; ++t) DispatchReply(kDevice, t, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kRequestTableSize);
    TearDownProtocol();
}
BENCHMARK(BM_DispatchFullTable);

}  // namespace
