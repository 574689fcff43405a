#!/usr/bin/env python3
"""Projection table written straight from the steps, for comparison.

Arguments: pairs H W. For each pair it prints "size H W", then one line per
window row: entries left to right, an inside entry as its column u (its row
is the window row), a run of n outside entries (u = 0, v = 0) as "-n".
Python floats are doubles; single precision comes from struct's round trip.
"""
import math
import struct
import sys

HALF_PI = 1.5707963267948966
PI = 3.141592653589793


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def divide(a, b):
    # IEEE division, which Python refuses for a zero divisor.
    if b != 0.0:
        return a / b
    if a == 0.0 or math.isnan(a):
        return math.nan
    return math.copysign(math.inf, a) * math.copysign(1.0, b)


def table(H, W):
    """The table as a list of (u, v) per window pixel, row-major."""
    half = f32(H * 0.5)
    entries = []
    for i in range(H):
        y = (float(i) - half) / half
        a = f32(math.asin(y))
        r = f32(math.cos(a) * half)
        for j in range(H):
            x = divide(float(j) - half, r)
            if not (-1.0 <= x <= 1.0):
                entries.append((0, 0))
                continue
            s = f32(math.asin(x) + HALF_PI)
            q = ((float(W) * s) * 0.5) / PI
            entries.append((int(q) & 0xFFFF, i & 0xFFFF))
    return entries


def rows(H, W):
    entries = table(H, W)
    for i in range(H):
        tokens = []
        outside = 0
        for u, v in entries[i * H:(i + 1) * H]:
            if (u, v) == (0, 0):
                outside += 1  # an inside entry (0, 0) is the same entry
                continue
            if outside:
                tokens.append('-%d' % outside)
                outside = 0
            tokens.append(str(u))
        if outside:
            tokens.append('-%d' % outside)
        yield ' '.join(tokens)


def main(args):
    out = sys.stdout
    for n in range(0, len(args) - 1, 2):
        H, W = int(args[n]), int(args[n + 1])
        out.write('size %d %d\n' % (H, W))
        for line in rows(H, W):
            out.write(line + '\n')


if __name__ == '__main__':
    main(sys.argv[1:])
