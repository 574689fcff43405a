"""Files of another program: PIL writes grey, palette, 24- and 32-bit TGA
images, raw and run-length, both row orders, into FOLDER as N.tga, and
decodes each into N.rgba (RGBA bytes, top row first). Prints the count.

Usage: pil_writes_tgas.py FOLDER
"""
import random
import sys

from PIL import Image

out = sys.argv[1]
random.seed(11)
w, h = 37, 23
n = 0
for mode in ('L', 'P', 'RGB', 'RGBA'):
    for compression in (None, 'tga_rle'):
        for orientation in (-1, 1):
            im = Image.new(mode, (w, h))
            data, value = [], None
            for i in range(w * h):
                if value is None or random.random() < 0.4:
                    value = random.randrange(256) if mode in ('L', 'P') else \
                        tuple(random.randrange(256) for _ in mode)
                data.append(value)
            im.putdata(data)
            if mode == 'P':
                im.putpalette([random.randrange(256) for _ in range(768)])
            name = '%s/%d' % (out, n)
            im.save(name + '.tga', compression=compression, orientation=orientation)
            with Image.open(name + '.tga') as back:
                open(name + '.rgba', 'wb').write(back.convert('RGBA').tobytes())
            n += 1
print(n)
