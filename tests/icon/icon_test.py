"""The desktop icon as a PNG reader sees it, through PIL: a whole PNG whose
chunks' CRCs and zlib stream hold, 8-bit RGBA, whose pixels equal those of
the TGA frame it was converted from; and that frame is a globe: a disc of
opaque map pixels on a transparent square.

    icon_test.py ICON.png FRAME.tga SIZE
"""
import sys

from PIL import Image

# The closing chunk, its CRC included, which PIL's checks stop short of.
IEND = b"\0\0\0\0IEND\xaeB`\x82"


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


def png_rgba(path):
    if not open(path, "rb").read().endswith(IEND):
        fail(f"{path} does not end with IEND")
    try:
        with Image.open(path) as image:
            image.verify()  # every chunk's CRC up to IEND
        with Image.open(path) as image:
            image.load()  # the zlib stream, to its Adler-32
            if image.format != "PNG" or image.mode != "RGBA":
                fail(f"{path} is {image.format} {image.mode}, not a PNG in RGBA")
            if image.info.get("interlace"):
                fail(f"{path} is interlaced")
            return image.size[0], image.size[1], image.tobytes()
    except (OSError, SyntaxError) as error:
        fail(f"{path} does not decode: {error}")


def tga_rgba(path):
    with Image.open(path) as image:
        if image.format != "TGA" or image.mode != "RGBA":
            fail(f"{path} is {image.format} {image.mode}, not a TGA in RGBA")
        return image.size[0], image.size[1], image.tobytes()


png, tga, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
width, height, pixels = png_rgba(png)
if (width, height) != (size, size):
    fail(f"the icon is {width} x {height}, not {size} x {size}")
if (width, height, pixels) != tga_rgba(tga):
    fail("the PNG's pixels differ from the TGA's")

# The disc: transparent corners, an opaque middle, and every pixel well
# inside or outside the circle wholly one or the other.
rows = [[tuple(pixels[4 * (y * size + x):4 * (y * size + x) + 4]) for x in range(size)] for y in range(size)]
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
