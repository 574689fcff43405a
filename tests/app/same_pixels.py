#!/usr/bin/env python3
"""Prints the FNV-1a hashes that GlobeProjectionTest and GlobeFramesTest hold
every build to (x86-64, 32-bit Windows, 64-bit ARM), computed from the
reference table here rather than by the code under test.

Tables: each entry's four bytes, u then v, little-endian. Frames: each
pixel's four bytes, blue, green, red, alpha, over the built table and the
map whose texel n is the 32-bit word n * 2654435761 + 0x01020304.
"""
import os
import sys

import projection_reference

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from fnv1a import fnv1a  # noqa: E402

TABLES = [(1, 1), (2, 5), (3, 7), (7, 21), (8, 16), (26, 52), (33, 65), (64, 100),
          (101, 202), (127, 64), (128, 383), (255, 511), (256, 1000), (511, 1022),
          (512, 300), (640, 1280)]
FRAMES = [(8, 16, 0), (26, 52, 51), (33, 65, 7), (100, 333, 200), (255, 511, 1),
          (512, 1024, 300)]


def table_bytes(H, W):
    out = bytearray()
    for u, v in projection_reference.table(H, W):
        out += bytes((u & 0xFF, u >> 8, v & 0xFF, v >> 8))
    return out


def frame_bytes(H, W, offset):
    out = bytearray()
    for u, v in projection_reference.table(H, W):
        value = ((v * W + (u + offset) % W) * 2654435761 + 0x01020304) & 0xFFFFFFFF
        out += value.to_bytes(4, 'little')
    return out


if __name__ == '__main__':
    for H, W in TABLES:
        print('{%d, %d, 0x%016xu},' % (H, W, fnv1a(table_bytes(H, W))))
    for H, W, offset in FRAMES:
        print('{%d, %d, %d, 0x%016xu},' % (H, W, offset, fnv1a(frame_bytes(H, W, offset))))
