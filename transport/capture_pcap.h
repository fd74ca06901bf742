// Captured records into pcap files: the packet a record stands for, and a ring sink that writes
// each record as it is taken.
#pragma once

#include <memory>

#include "transport/capture.h"
#include "transport/pcap_writer.h"

// The link's end shows as 0.0.0.0 (its socket is bound to any address) at the link's port.
// The packet refers to record's bytes.
PcapDatagram PcapPacketOf(const CaptureRecord& record);

// Writes every record to writer; after a failed write the writer is closed and the sink does
// nothing more (writer->Error() says why).
CaptureSink PcapCaptureSink(std::shared_ptr<PcapWriter> writer);
