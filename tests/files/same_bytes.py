#!/usr/bin/env python3
"""Prints the FNV-1a hashes that CTGASameBytesTest holds every build to
(x86-64, 32-bit Windows, 64-bit ARM), computed here rather than by the code
under test: the files the writer makes of the test's images, encoded from
the writer's rules (32-bit, bottom row first; run packets of 3 to 128 equal
pixels, raw packets of up to 128), and the pixels the reader gives for the
shipped map (24-bit, uncompressed, bottom row first), as blue, green, red,
alpha bytes, top row first.

Usage: same_bytes.py EARTH.TGA
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from fnv1a import fnv1a  # noqa: E402

# (width, height, kind): kind as in the test's Pixel().
IMAGES = [(300, 7, 'mixed'), (61, 37, 'mixed'), (131, 2, 'equal'), (129, 1, 'distinct'), (1, 3, 'mixed')]


def pixel(kind, x, y):
    if kind == 'equal':
        return 0x80112233
    if kind == 'distinct':
        return (x * 2654435761 + y * 40503) & 0xFFFFFFFF
    segment = x // 40
    part = (segment + y) % 3
    if part == 0:
        return 0xFF000000 | (segment * 0x010101 + y)  # runs of 40
    if part == 1:
        return (x * 2654435761 + y * 40503) & 0xFFFFFFFF  # all different
    return ((x // 2) * 2654435761 + y * 7 + 1) & 0xFFFFFFFF  # equal pairs


def word(value):
    return struct.pack('<I', value)


def rle_row(row):
    """The packets of one row, by the writer's rules."""
    out = bytearray()

    def raw(pixels):
        for start in range(0, len(pixels), 128):
            chunk = pixels[start:start + 128]
            out.append(len(chunk) - 1)
            for p in chunk:
                out.extend(word(p))

    P = S = 0
    run = False
    for i in range(1, len(row)):
        if not run:
            if row[i] != row[S]:
                S = i
            if i - S == 2:
                raw(row[P:S])
                P = S
                run = True
            elif S - P >= 128:
                raw(row[P:P + 128])
                P += 128
        elif row[i] == row[S] and i - S < 128:
            pass
        else:
            out.append(0x80 + i - S - 1)
            out.extend(word(row[S]))
            P = S = i
            run = False
    if run:
        out.append(0x80 + len(row) - S - 1)
        out.extend(word(row[S]))
    else:
        raw(row[P:])
    return out


def tga(width, height, kind, rle):
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    data = bytearray(header)
    for y in reversed(range(height)):
        row = [pixel(kind, x, y) for x in range(width)]
        if rle:
            data += rle_row(row)
        else:
            for p in row:
                data += word(p)
    return data


def shipped_map(path):
    with open(path, 'rb') as f:
        data = f.read()
    id_length, cmap_type, image_type = data[0], data[1], data[2]
    width, height, depth, descriptor = struct.unpack('<HHBB', data[12:18])
    assert (cmap_type, image_type, depth, descriptor & 0x30) == (0, 2, 24, 0), 'not a plain bottom-up 24-bit map'
    start = 18 + id_length
    out = bytearray()
    for y in range(height):
        row = start + (height - 1 - y) * width * 3
        for x in range(width):
            b, g, r = data[row + 3 * x:row + 3 * x + 3]
            out += bytes((b, g, r, 255))
    return width, height, out


if __name__ == '__main__':
    for width, height, kind in IMAGES:
        print('{%d, %d, "%s", 0x%016xu, 0x%016xu},' % (width, height, kind, fnv1a(tga(width, height, kind, False)),
                                                     fnv1a(tga(width, height, kind, True))))
    width, height, pixels = shipped_map(sys.argv[1])
    print('map %d x %d: 0x%016xu' % (width, height, fnv1a(pixels)))
