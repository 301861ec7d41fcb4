#!/usr/bin/env python3
"""Makes the two upgrade sample files the device upgrade dialog identifies, in FOLDER, SIZE bytes each:

  MDVR_V3.9.1.crc  an MDVR file by its magic number (u32 0xc9b3bed6 at 0); the client names it
                   after the file, "MDVR_V3.9.1_SIZE"
  DVR_0501.up      a DVR file by bytes 4 and 5 (0x59, '3'); the client names it by its first eight
                   bytes, "0501122059333017", and reads that as 2012-01-05 17:30, model 3359

The rest of each file is a fixed pseudo-random pattern, the same every time.
Usage: make-upgrade-samples.py FOLDER [SIZE]   (SIZE at least 92; default 4096)
Committed small in tests/data/upgrade (4096); the build writes 1 MiB ones into UpgradeSamples beside
the program for the run.
"""
import os
import struct
import sys


def pattern(seed, count):
    out = bytearray(count)
    x = seed
    for i in range(count):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 4096
    if size < 92:
        sys.exit("SIZE must be at least 92")
    os.makedirs(folder, exist_ok=True)
    mdvr = struct.pack("<I", 0xC9B3BED6)
    dvr = bytes([0x05, 0x01, 0x12, 0x20, 0x59, 0x33, 0x30, 0x17])
    for name, head, seed in (("MDVR_V3.9.1.crc", mdvr, 1), ("DVR_0501.up", dvr, 3)):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(head + pattern(seed, size - len(head)))


if __name__ == "__main__":
    main()
