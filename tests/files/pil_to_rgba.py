"""PIL, an independent decoder, reads IMAGE: prints "format mode width
height" and writes its pixels, top row first, as RGBA bytes to RGBA.

Usage: pil_to_rgba.py IMAGE RGBA
"""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as image:
    print(image.format, image.mode, image.size[0], image.size[1])
    open(sys.argv[2], 'wb').write(image.convert('RGBA').tobytes())
