#!/usr/bin/env python3
"""Writes the fuzzer's larger seeds into the folder given: run-length and
uncompressed images past the reader's first 64 KiB chunk, and one whose
pixels pass 2 MiB, made here rather than kept in the repository.
Usage: seeds.py FOLDER"""

import os
import struct
import sys


def header(image_type, width, height, depth, map_length=0, map_bits=0, descriptor=0x20):
    return struct.pack('<BBBHHBhhHHBB', 0, 1 if map_length else 0, image_type, 0, map_length, map_bits,
                       0, 0, width, height, depth, descriptor)


def packets(width, height, bytes_per_pixel):
    """Runs and raw packets of 1 to 20 pixels, some across row ends."""
    out = bytearray()
    done, k = 0, 0
    while done < width * height:
        n = min(1 + k * 7 % 20, width * height - done)
        pixel = lambda m: bytes((done + m + i * 50) % 256 for i in range(bytes_per_pixel))
        if k % 3 == 0:
            out += bytes([0x80 | (n - 1)]) + pixel(0)
        else:
            out += bytes([n - 1]) + b''.join(pixel(m) for m in range(n))
        done, k = done + n, k + 1
    return bytes(out)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    color_map = bytes(range(256)) * 3
    seeds = {
        'rle32_300x100.tga': header(10, 300, 100, 32, descriptor=0x28) + packets(300, 100, 4),
        'rle24_bottom_up_300x100.tga': header(10, 300, 100, 24, descriptor=0x00) + packets(300, 100, 3),
        'rle_mapped8_400x300.tga': header(9, 400, 300, 8, 256, 24) + color_map + packets(400, 300, 1),
        'mapped8_300x300.tga': header(1, 300, 300, 8, 256, 24) + color_map + bytes(range(256)) * 352,
        # Small, but its pixels take 4 MiB: the 2 MiB page hint.
        'rle_grey_runs_1024x1024.tga': header(11, 1024, 1024, 8) + bytes([0xFF, 0x80]) * 8192,
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
