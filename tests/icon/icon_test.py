"""The desktop icon as a PNG reader sees it, with Python's own zlib: every
chunk's CRC, the zlib stream (whose Adler-32 zlib checks), and the pixels,
which must equal those of the TGA frame it was converted from; and that
frame is a globe: a disc of opaque map pixels on a transparent square.

    icon_test.py ICON.png FRAME.tga SIZE
"""
import struct
import sys
import zlib


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def png_rgba(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("no PNG signature")
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            fail(f"chunk {kind} has a wrong CRC")
        chunks.append((kind, body))
        at += 12 + length
    kinds = [k for k, _ in chunks]
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or b"IDAT" not in kinds:
        fail(f"chunks {kinds}")
    width, height, depth, colour, method, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if (depth, colour, method, filtering, interlace) != (8, 6, 0, 0, 0):
        fail(f"IHDR {depth} {colour} {method} {filtering} {interlace}: not 8-bit RGBA, plain")
    raw = zlib.decompress(b"".join(b for k, b in chunks if k == b"IDAT"))
    stride = width * 4 + 1
    if len(raw) != height * stride:
        fail(f"{len(raw)} bytes of rows for {width} x {height}")
    rows = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if row[0] != 0:
            fail(f"row {y} has filter {row[0]}")
        rows.append([tuple(row[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


def tga_rgba(path):
    """A 32-bit uncompressed TGA as CTGA::Save writes it: bottom row first."""
    data = open(path, "rb").read()
    if data[2] != 2 or data[16] != 32:
        fail(f"{path} is not a 32-bit uncompressed TGA")
    width, height = struct.unpack("<HH", data[12:16])
    pixels = data[18 + data[0]:]
    rows = []
    for y in range(height):
        row = pixels[(height - 1 - y) * width * 4:(height - y) * width * 4]
        rows.append([(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]) for x in range(width)])
    return width, height, rows


png, tga, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
width, height, rows = png_rgba(png)
if (width, height) != (size, size):
    fail(f"the icon is {width} x {height}, not {size} x {size}")
if (width, height, rows) != tga_rgba(tga):
    fail("the PNG's pixels differ from the TGA's")

# The disc: transparent corners, an opaque middle, and every pixel well
# inside or outside the circle wholly one or the other.
half = size / 2
for y in range(size):
    for x in range(size):
        distance = ((x + 0.5 - half) ** 2 + (y + 0.5 - half) ** 2) ** 0.5
        alpha = rows[y][x][3]
        if distance < half - 2 and alpha != 255:
            fail(f"pixel ({x}, {y}) inside the disc has alpha {alpha}")
        if distance > half + 1 and alpha != 0:
            fail(f"pixel ({x}, {y}) outside the disc has alpha {alpha}")
colours = {rows[y][x][:3] for y in range(size) for x in range(size) if rows[y][x][3] == 255}
if len(colours) < 100:
    fail(f"the disc holds only {len(colours)} colours: no map on it")
print(f"ok: {png} is {size} x {size} RGBA, equal to {tga}, a disc of {len(colours)} colours")
