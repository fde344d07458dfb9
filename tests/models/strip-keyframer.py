#!/usr/bin/env python3
"""Copies a 3DS file without its keyframer chunk (0xB000), fixing the root chunk's length."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
root_id, root_length = struct.unpack_from("<HI", data, 0)
out = bytearray()
at = 6
while at < root_length:
    chunk_id, length = struct.unpack_from("<HI", data, at)
    if chunk_id != 0xB000:
        out += data[at : at + length]
    at += length
open(sys.argv[2], "wb").write(struct.pack("<HI", root_id, 6 + len(out)) + out)
