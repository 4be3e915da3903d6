#!/usr/bin/env python3
"""Writes the icons of the image-list tests: one colour per image size, so that a test can tell
which image of a group the system picked. Run again after changing the table."""
import struct, os

def icon_image(size, rgb):
    r, g, b = rgb
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytes([b, g, r, 255]) * (size * size)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    return header + pixels + mask

def write_icon(path, entries):
    images = [icon_image(size, rgb) for size, rgb in entries]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, _), data in zip(entries, images):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)

here = os.path.dirname(os.path.abspath(__file__))
RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)
write_icon(os.path.join(here, 'sizes.ico'), [(16, RED), (32, GREEN), (48, BLUE)])
write_icon(os.path.join(here, 'small_only.ico'), [(16, RED)])
