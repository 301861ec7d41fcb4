#!/usr/bin/env python3
"""Writes the bitmap slider's test bitmaps: 100 x 10, 24-bit, row 0 magenta (the transparent
colour, taken from pixel (0, 0)), the rest one colour: blue for the channel, red for the active part."""
import struct, os

def bmp(path, width, height, colour):
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height):  # bottom-up: the last row written is the top row
        top = y == height - 1
        r, g, b = (255, 0, 255) if top else colour
        row = bytes([b, g, r]) * width
        rows.append(row + b'\0' * (stride - width * 3))
    data = b''.join(rows)
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)

here = os.path.dirname(os.path.abspath(__file__))
bmp(os.path.join(here, 'slider_channel.bmp'), 100, 10, (0, 0, 200))
bmp(os.path.join(here, 'slider_active.bmp'), 100, 10, (200, 0, 0))
