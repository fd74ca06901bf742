// Placeholder until the protocol core is built.
#include "protocol/device_protocol.h"

std::uint16_t LocalNodeId = 0;
void InitFramePool(ReceiveHook) {}
// No frame is ever handed out, so callers take their out-of-frames path.
DeviceFrame* AllocFrame() { return nullptr; }
void ReleaseFrame(DeviceFrame*) {}
std::uint16_t NextTransaction() { return 1; }
void InitRequestTable() {}
std::uint16_t SendDeviceRequest(std::uint16_t, std::uint16_t, std::uint16_t, std::uint8_t,
                                DeviceAddr, std::uint16_t, const void*) {
    // 0 is what SendAndAwait reads as kNotSent, so every send here fails before anything is
    // registered.
    return 0;
}
// 1 is the result the request table gives when no entry is free.
int RegisterReplyHandler(DeviceAddr, ReplyHandler, std::uint16_t, const ReplyContext*) { return 1; }
void DispatchReply(DeviceAddr, std::uint16_t, DeviceFrame*) {}
// Negative, so callers treat the frame as refused.
int SendFrame(DeviceFrame*) { return -1; }
void SetWindowPoster(WindowPoster) {}
// 2 means the frame was not posted to the window.
int ForwardToWindow(DeviceFrame*) { return 2; }
void ProcessFrame(DeviceFrame*) {}
void OpenDeviceLink(std::uint8_t, std::uint8_t) {}
void CloseDeviceLink() {}
std::int32_t DeviceLinkHandle() { return -1; }
// All counts read 0.
int FramePoolFreeCount() { return 0; }
int RequestTableFreeCount() { return 0; }
int PendingRequestCount() { return 0; }
