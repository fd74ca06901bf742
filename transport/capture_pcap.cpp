/*
 * Maps capture records onto pcap packets and wraps a shared PcapWriter as a capture sink that
 * writes each record through that mapping.
 */
#include "transport/capture_pcap.h"

PcapDatagram PcapPacketOf(const CaptureRecord& record) {
    PcapDatagram packet;
    packet.wallUs = record.wallNs / 1000;
    const bool sent = record.direction == CaptureDirection::Sent;
    // The link's own end is written as address 0, and the direction decides whether it is the
    // source or the destination.
    packet.sourceAddress = sent ? 0 : record.peerAddress;
    packet.sourcePort = sent ? record.localPort : record.peerPort;
    packet.destinationAddress = sent ? record.peerAddress : 0;
    packet.destinationPort = sent ? record.peerPort : record.localPort;
    packet.bytes = record.Captured();
    packet.length = record.length;
    return packet;
}

CaptureSink PcapCaptureSink(std::shared_ptr<PcapWriter> writer) {
    return [writer = std::move(writer)](const CaptureRecord& record) {
        if (writer->IsOpen() && !writer->Write(PcapPacketOf(record))) writer->Close();
    };
}
