#!/usr/bin/env python3
# Writes the test images of the layer's resource tests: strip.bmp (three 16 x 16 images of solid
# red, green and blue squares on magenta, the colour that becomes transparent) and square.ico
# (16 x 16 and 32 x 32 images: a solid square with a 2-pixel transparent border).
import struct

def bmp24(width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + len(header) + len(data), 0, 0, 54) + header + data

def strip(x, y):
    colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255)]
    inside = 3 <= x % 16 <= 12 and 3 <= y <= 12
    return colours[x // 16] if inside else (255, 0, 255)

def icon_image(size, colour):
    border = 2
    xor = bytearray()
    mask = bytearray()
    mask_row = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = 0
        row = bytearray()
        for x in range(size):
            inside = border <= x < size - border and border <= y < size - border
            r, g, b = colour if inside else (0, 0, 0)
            xor += bytes((b, g, r, 255 if inside else 0))
            if not inside:
                row_byte = x // 8
                while len(row) <= row_byte:
                    row.append(0)
                row[row_byte] |= 0x80 >> (x % 8)
        mask += row + bytes(mask_row - len(row))
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask

with open('strip.bmp', 'wb') as f:
    f.write(bmp24(48, 16, strip))

images = [(16, icon_image(16, (10, 200, 30))), (32, icon_image(32, (200, 10, 30)))]
out = struct.pack('<HHH', 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, data in images:
    out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
for _, data in images:
    out += data
with open('square.ico', 'wb') as f:
    f.write(out)
