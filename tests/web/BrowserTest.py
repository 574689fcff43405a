#!/usr/bin/env python3
"""The web build's pages in a real browser (Debian's Chromium, headless),
served from a local HTTP server on 127.0.0.1: the globe's canvas against
frames computed here from the map, the failure pages, the drawing example
against the picture the desktop build saves.

Usage: BrowserTest.py BUILD MAP DESKTOP-SHAPES CASE, BUILD being the web
build folder, MAP the map the globe's page preloads, DESKTOP-SHAPES the
desktop build's drawing example, and CASE one of the TestCase classes below
(Globe, Failures, Shapes).
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', 'app'))
import browser  # noqa: E402
import projection_reference  # noqa: E402  the table, written from its steps

BUILD = MAP = DESKTOP_SHAPES = None  # from the command line


def rgba(image):
    """An image's pixels as RGBA bytes, row-major, top row first."""
    return image.convert('RGBA').tobytes()


class Page:
    """One page of the build, open in its own browser and server."""

    def __init__(self, path, flags=(), before_load=browser.KEEP_DRAWING_BUFFER):
        self.server = browser.Server(BUILD)
        try:
            self.browser = browser.Browser(flags)
        except Exception:
            self.server.close()
            raise
        try:
            self.tab = self.browser.open(self.server.url + path, before_load)
            self.tab.wait_for('document.readyState == "complete"', 'the page to load')
        except Exception:
            self.close()
            raise

    def output(self):
        return self.tab.evaluate('document.getElementById("output").textContent')

    def wait_for_exit(self):
        """The page's output once it shows the exit status."""
        self.tab.wait_for('document.getElementById("output").textContent.includes("Exit status")',
                          'the program to end')
        return self.output()

    def close(self):
        self.browser.close()
        self.server.close()


class Globe(unittest.TestCase):
    """The globe's page: an H x H canvas, centred, one canvas pixel per
    screen pixel, whose content is, pixel for pixel, the frame of some
    rotation offset, and a later one another frame."""

    @classmethod
    def setUpClass(cls):
        image = Image.open(MAP)
        cls.W, cls.H = image.size
        cls.texels = rgba(image)
        cls.table = projection_reference.table(cls.H, cls.W)

    def texel(self, u, v, offset):
        start = 4 * (v * self.W + (u + offset) % self.W)
        return self.texels[start:start + 4]

    def frame(self, offset):
        return b''.join(self.texel(u, v, offset) for u, v in self.table)

    def offset_of(self, pixels):
        """The offset whose frame the pixels are, or None. Offsets are
        narrowed down on a few pixels spread over the canvas first, then the
        whole frame is compared."""
        samples = range(0, self.H * self.H, 997)
        matching = []
        for offset in range(self.W):
            if all(pixels[4 * p:4 * p + 4] == self.texel(*self.table[p], offset) for p in samples):
                if pixels == self.frame(offset):
                    matching.append(offset)
        self.assertLessEqual(len(matching), 1, 'the map should give distinct frames')
        return matching[0] if matching else None

    def capture(self, page):
        width, height, pixels = page.tab.canvas()
        self.assertEqual((width, height), (self.H, self.H))
        return pixels

    def test_frames_turn(self):
        page = Page('site/index.html')
        try:
            self.assertEqual(page.tab.evaluate('document.title'), 'Earth')
            page.tab.wait_for('document.getElementById("canvas").width > 1', 'the window to open')
            # Until the first frame is shown the canvas is blank; from then
            # on every capture must be a whole frame.
            deadline = time.monotonic() + browser.TIMEOUT
            pixels = self.capture(page)
            while not any(pixels) and time.monotonic() < deadline:
                time.sleep(0.05)
                pixels = self.capture(page)
            first = self.offset_of(pixels)
            self.assertIsNotNone(first, 'the canvas is no frame of the globe')
            # A later capture is another frame; a busy machine may hold the
            # page back for a while, so it is looked for until the deadline.
            deadline = time.monotonic() + browser.TIMEOUT
            second = first
            while second == first and time.monotonic() < deadline:
                time.sleep(0.25)
                second = self.offset_of(self.capture(page))
                self.assertIsNotNone(second, 'a later canvas is no frame of the globe')
            self.assertNotEqual(first, second, 'the globe does not turn')
            self.assertEqual(page.output(), '')
            errors = [line for kind, line in page.tab.console() if kind == 'error']
            self.assertEqual(errors, [])
        finally:
            page.close()

    def test_centred_one_canvas_pixel_per_screen_pixel(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                page = Page('site/index.html', ['--force-device-scale-factor=%d' % scale])
                try:
                    page.tab.wait_for('document.getElementById("canvas").width > 1', 'the window to open')
                    box = page.tab.evaluate('''(() => {
                        const c = document.getElementById('canvas');
                        const r = c.getBoundingClientRect();
                        return [devicePixelRatio, c.width, c.height, r.left, r.top, r.width, r.height,
                                innerWidth, innerHeight];
                    })()''')
                    ratio, width, height, left, top, css_width, css_height, inner_width, inner_height = box
                    self.assertEqual(ratio, scale)
                    self.assertEqual((width, height), (self.H, self.H))
                    self.assertEqual((css_width * ratio, css_height * ratio), (self.H, self.H))
                    self.assertAlmostEqual(left + css_width / 2, inner_width / 2, delta=0.5)
                    self.assertAlmostEqual(top + css_height / 2, inner_height / 2, delta=0.5)
                finally:
                    page.close()


class Failures(unittest.TestCase):
    """Pages whose program fails: its one line on the page and in the
    console, then its exit status; and a clean end shows status 0."""

    # Page, browser flags, the line as a pattern.
    CASES = [
        ('pages/nomap/index.html', [], re.escape('earth.tga : Error while opening file')),
        ('pages/notamap/index.html', [], re.escape('TGA earth.tga : Wrong format')),
        # A browser without WebGL has no accelerated renderer to give; the
        # text after the colon is SDL's.
        ('site/index.html', ['--disable-webgl'], re.escape('Error in CSDL::CreateRenderer : ') + '[^\n]+'),
    ]

    def test_failure_line_and_status(self):
        for path, flags, line in self.CASES:
            with self.subTest(path, flags=flags):
                page = Page(path, flags)
                try:
                    output = page.wait_for_exit()
                    self.assertRegex(output, r'\A(%s)\nExit status 1\n\Z' % line)
                    self.assertIn(('log', output.split('\n')[0]), page.tab.console())
                finally:
                    page.close()

    def test_clean_end(self):
        page = Page('pages/shapes-once/index.html')
        try:
            self.assertEqual(page.wait_for_exit(), 'Exit status 0\n')
        finally:
            page.close()


class Shapes(unittest.TestCase):
    """The drawing example's page shows the very picture the desktop build
    saves."""

    def test_same_picture_as_desktop(self):
        with tempfile.TemporaryDirectory(prefix='earth-shapes-') as folder:
            env = dict(os.environ, SDL_VIDEODRIVER='offscreen', SDL_RENDER_DRIVER='software')
            subprocess.run([DESKTOP_SHAPES, '--once'], cwd=folder, env=env, check=True, timeout=60,
                           stdout=subprocess.DEVNULL)
            picture = Image.open(os.path.join(folder, 'shapes.tga'))
            picture.load()
        page = Page('site/shapes.html')
        try:
            self.assertEqual(page.tab.evaluate('document.title'), 'Shapes')
            page.tab.wait_for('document.getElementById("canvas").width > 1', 'the window to open')
            time.sleep(0.3)
            width, height, pixels = page.tab.canvas()
            self.assertEqual((width, height), picture.size)
            self.assertTrue(pixels == rgba(picture), 'the canvas differs from the desktop picture')
            self.assertEqual(page.output(), '')
        finally:
            page.close()


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    BUILD, MAP, DESKTOP_SHAPES = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], sys.argv[4]], verbosity=2)
