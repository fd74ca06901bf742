#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into corpus/<target>/ (run it again after a format change)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def datagram(kind, code, transaction, block, protocol=0xFF00):
    return b"KVN1" + struct.pack("<BBHHIH", kind, 0, protocol, code, transaction, len(block)) + block


def block(status=0, flags=2, dest=0xFFFF, target=0xFFDD, source=0x8123, payload=b""):
    return struct.pack("<BBHHHHHH", status, flags, 0, dest, target, 0, source, 0) + payload


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def chunk(data):
    return struct.pack("<H", len(data)) + data


# receive_path: op % 5 == 0 send (code word), 1 datagram from the Device, 2 from another host,
# 3 time-out, 4 process. The fake transport numbers sends from 0x101.
reply = datagram(3, 0x8C0A, 0x101, block(dest=0xFFFF, source=0x1234, payload=b"\x01\x02"))
write("receive_path", "reply", b"\x00\x0a\x0c" + b"\x01" + chunk(reply) + b"\x04")
write("receive_path", "short_reply", b"\x00\x0a\x0c" + b"\x01" + chunk(datagram(3, 0x8C0A, 0x101, b"\x00\x00")) + b"\x04")
write("receive_path", "wrong_code", b"\x00\x0a\x0c" + b"\x01" + chunk(datagram(3, 0x8C0B, 0x101, block())) + b"\x04")
write("receive_path", "timeout", b"\x00\x0a\x0c\x03\x04")
flood = b"".join(b"\x02" + chunk(datagram(1, 0x0C0A, n, block(source=0x0202))) for n in range(40))
write("receive_path", "flood", b"\x00\x0a\x0c" + flood + b"\x01" + chunk(reply) + b"\x04" * 42)

# sim_serve: op bit 0 set = a built request (type byte, code, target, payload length, payload,
# transaction word), clear = raw datagram (length word, bytes).
def built(code, target, payload=b"", type_byte=0):
    return b"\x01" + bytes([type_byte]) + struct.pack("<HH", code, target) + bytes([len(payload)]) + payload + b"\x07\x00"


write("sim_serve", "ping", built(0x0010, 0x0000, b"\x00\x00"))
write("sim_serve", "start_test_then_read", built(0x0C01, 0xFFDD, struct.pack("<HH", 0x1100, 8)) + b"\x41" + built(0x0C0A, 0xFFDD, b"\x00\x00\xff\xff"))
write("sim_serve", "read_assignments", built(0x0C00, 0xFFD8, struct.pack("<HH", 0, 64)))
write("sim_serve", "read_schedules", built(0x0C00, 0xFFD2, struct.pack("<HH", 0, 72)))
write("sim_serve", "raw_request", b"\x00" + chunk(datagram(2, 0x0010, 9, block(target=0))))

# state_file: one whole file as the simulator writes it.
lines = ["zav-device-sim state 1", "clock-offset -3600"]
lines += ["assignment %d %s" % (slot, ("%04x" % slot) + "0001060000ff") for slot in range(336)]
lines += ["schedule %d %s" % (slot, "00" * 36) for slot in range(20)]
write("state_file", "state", ("\n".join(lines) + "\n").encode())
