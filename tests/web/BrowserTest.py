#!/usr/bin/env python3
"""The web build's pages in a real browser (Debian's Chromium, headless),
served from a local HTTP server on 127.0.0.1: the globe's canvas against
frames computed here from the map and the map's download, the failure
pages, the drawing example against the picture the desktop build saves.

Usage: BrowserTest.py BUILD MAP DESKTOP-SHAPES CASE, BUILD being the web
build folder, MAP the map the globe's page preloads, DESKTOP-SHAPES the
desktop build's drawing example, and CASE one of the TestCase classes below
(Globe, Failures, Shapes) or one of their tests (Globe.test_frames_turn).
"""

import contextlib
import os
import re
import shutil
import struct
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
    """One page of the build (or of `folder`), open in its own browser and
    server; with `served` false, opened from the file system instead."""

    def __init__(self, path, flags=(), before_load=browser.KEEP_DRAWING_BUFFER, folder=None, slow=(),
                 served=True):
        folder = folder or BUILD
        self.server = browser.Server(folder, slow) if served else None
        try:
            self.browser = browser.Browser(flags)
        except Exception:
            self.close_server()
            raise
        try:
            url = self.server.url + path if served else 'file://' + os.path.join(folder, path)
            self.browser.open(url, before_load)
        except Exception:
            self.close()
            raise

    def output(self):
        return self.browser.evaluate('document.getElementById("output").textContent')

    def wait_for_exit(self):
        """The page's output once it shows the exit status, or a stop."""
        self.browser.wait_for('/^(Exit status|Stopped: )/m.test(document.getElementById("output").textContent)',
                          'the program to end')
        return self.output()

    def in_sight(self, element):
        """True when the element with that id lies wholly within the window."""
        return self.browser.evaluate('''(() => {
            const r = document.getElementById('%s').getBoundingClientRect();
            return r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 &&
                r.right <= innerWidth && r.bottom <= innerHeight;
        })()''' % element)

    def close_server(self):
        if self.server:
            self.server.close()

    def close(self):
        self.browser.close()
        self.close_server()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Site:
    """A copy of the globe's site, to be changed: a file taken away, or
    another map put in."""

    def __init__(self):
        self.temporary = tempfile.TemporaryDirectory(prefix='earth-site-')
        self.folder = self.temporary.name
        shutil.copytree(os.path.join(BUILD, 'site'), os.path.join(self.folder, 'site'))

    def path(self, name):
        return os.path.join(self.folder, 'site', name)

    def remove(self, name):
        os.remove(self.path(name))

    def put_map(self, map_bytes):
        """earth.data holds the map alone; the runtime finds it there by
        the offsets written into earth.js, which follow."""
        size = os.path.getsize(self.path('earth.data'))
        with open(self.path('earth.js')) as f:
            script = f.read()
        script, count = re.subn(r'("end":\s*|"remote_package_size":\s*)%d\b' % size,
                                lambda m: m.group(1) + str(len(map_bytes)), script)
        assert count == 2, 'earth.js does not give the size of earth.data as expected'
        with open(self.path('earth.js'), 'w') as f:
            f.write(script)
        with open(self.path('earth.data'), 'wb') as f:
            f.write(map_bytes)

    def close(self):
        self.temporary.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def run_length_grey_map(width, height):
    """A valid grey run-length TGA (type 11) of width x height, in runs of
    at most 128: small on disk whatever its pixel count."""
    header = struct.pack('<BBBHHBhhHHBB', 0, 0, 11, 0, 0, 0, 0, 0, width, height, 8, 0)
    row = bytearray()
    left = width
    while left:
        run = min(left, 128)
        row += bytes((0x80 | (run - 1), 0x80))
        left -= run
    return header + bytes(row) * height


def plain_map(width, height):
    """A valid uncompressed 24-bit TGA of width x height, mid grey."""
    header = struct.pack('<BBBHHBhhHHBB', 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0)
    return header + b'\x80' * (3 * width * height)


class Globe(unittest.TestCase):
    """The globe's page: the map's download in progress, then an H x H
    canvas, centred, one canvas pixel per screen pixel, whose content is,
    pixel for pixel, the frame of some rotation offset, and a later one
    another frame."""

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
        width, height, pixels = page.browser.canvas()
        self.assertEqual((width, height), (self.H, self.H))
        return pixels

    def test_frames_turn(self):
        with Page('site/index.html') as page:
            self.assertEqual(page.browser.evaluate('document.title'), 'Earth')
            page.browser.wait_for('document.getElementById("canvas").width > 1', 'the window to open')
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
            errors = [line for level, line in page.browser.console() if level == 'SEVERE']
            self.assertEqual(errors, [])

    def test_progress_while_the_map_downloads(self):
        total = '%.1f MB' % (os.path.getsize(os.path.join(BUILD, 'site', 'earth.data')) / 1e6)
        with Page('site/index.html', slow=['site/earth.data']) as page:
            seen = []
            deadline = time.monotonic() + browser.TIMEOUT
            while time.monotonic() < deadline:
                text, width = page.browser.evaluate(
                    '[document.getElementById("progress").textContent, document.getElementById("canvas").width]')
                if width > 1:
                    break
                if text and text not in seen:
                    seen.append(text)
                time.sleep(0.05)
            percents = []
            for text in seen:
                match = re.fullmatch(r'Downloading earth\.data: (\d+)% of ' + re.escape(total), text)
                if text != 'Downloading earth.data ...':
                    self.assertIsNotNone(match, text)
                    percents.append(int(match.group(1)))
            self.assertEqual(percents, sorted(percents))
            self.assertTrue(any(0 < p < 100 for p in percents), seen)
            # Once the globe is there, the line has gone.
            self.assertEqual(page.browser.evaluate('document.getElementById("progress").textContent'), '')
            self.assertFalse(page.in_sight('progress'))
            self.assertEqual(page.output(), '')

    def test_centred_one_canvas_pixel_per_screen_pixel(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                with Page('site/index.html', ['--force-device-scale-factor=%d' % scale]) as page:
                    page.browser.wait_for('document.getElementById("canvas").width > 1', 'the window to open')
                    box = page.browser.evaluate('''(() => {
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


class Failures(unittest.TestCase):
    """Pages whose program fails: its one line on the page and in the
    console, then its exit status; and a clean end shows status 0. The
    page's own failures: a map it cannot fetch, a stop of the runtime, a
    page opened as a file. Each line is in sight, whatever the canvas's
    size."""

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
                with Page(path, flags) as page:
                    output = page.wait_for_exit()
                    self.assertRegex(output, r'\A(%s)\nExit status 1\n\Z' % line)
                    self.assertIn(('INFO', output.split('\n')[0]), page.browser.console())
                    self.assertTrue(page.in_sight('output'))

    def test_map_that_cannot_be_fetched(self):
        with Site() as site:
            site.remove('earth.data')
            with Page('site/index.html', folder=site.folder) as page:
                page.browser.wait_for('document.getElementById("output").textContent', 'a line')
                self.assertEqual(page.output(), 'Could not load earth.data : HTTP 404 File not found\n')
                self.assertTrue(page.in_sight('output'))
                self.assertEqual(page.browser.evaluate('document.getElementById("progress").textContent'), '')

    def test_map_too_big_for_memory(self):
        # Just over 2 GiB of pixels (65535 x 8200 x 4 bytes), more than the
        # page's memory may grow to, from an 8 MB file.
        with Site() as site:
            site.put_map(run_length_grey_map(65535, 8200))
            with Page('site/index.html', folder=site.folder) as page:
                self.assertEqual(page.wait_for_exit(), 'TGA earth.tga : Not enough memory\nExit status 1\n')

    def test_line_in_sight_over_a_tall_canvas(self):
        # The window opens 2000 pixels tall, and then the renderer fails.
        with Site() as site:
            site.put_map(plain_map(2, 2000))
            with Page('site/index.html', ['--disable-webgl'], folder=site.folder) as page:
                output = page.wait_for_exit()
                self.assertRegex(output, r'\AError in CSDL::CreateRenderer : [^\n]+\nExit status 1\n\Z')
                self.assertEqual(page.browser.evaluate('document.getElementById("canvas").height'), 2000)
                for scroll in (0, 1000, 2000):
                    page.browser.evaluate('scrollTo(0, %d)' % scroll)
                    self.assertTrue(page.in_sight('output'), 'scrolled to %d' % scroll)

    def test_stop_shows_its_reason(self):
        # Page, file taken away, the line.
        cases = [
            ('site/index.html', 'earth.wasm', 'Stopped: both async and sync fetching of the wasm failed'),
            # Without a reason of its own, an abort shows the program's last
            # line on standard error.
            ('pages/stops-abort/index.html', None, 'Stopped: Stops: giving up'),
            ('pages/stops-trap/index.html', None, 'Stopped: RuntimeError: unreachable'),
        ]
        for path, missing, line in cases:
            with self.subTest(path, missing=missing), contextlib.ExitStack() as stack:
                folder = BUILD
                if missing:
                    site = stack.enter_context(Site())
                    site.remove(missing)
                    folder = site.folder
                page = stack.enter_context(Page(path, folder=folder))
                page.browser.wait_for('document.getElementById("output").textContent', 'a line')
                time.sleep(0.2)  # what else the stop brings must not add a line
                self.assertEqual(page.output(), line + '\n')
                self.assertTrue(page.in_sight('output'))

    def test_opened_as_a_file(self):
        for name, address in (('index.html', 'http://127.0.0.1:8000/'),
                              ('shapes.html', 'http://127.0.0.1:8000/shapes.html')):
            with self.subTest(name):
                with Page('site/' + name, served=False) as page:
                    page.browser.wait_for('document.getElementById("output").textContent', 'a line')
                    self.assertEqual(page.output(),
                                     'This page must be served over HTTP, not opened as a file. '
                                     'From the project folder run\n'
                                     'python3 -m http.server --bind 127.0.0.1 -d build/web/site 8000\n'
                                     'then open %s\n' % address)
                    self.assertTrue(page.in_sight('output'))

    def test_clean_end(self):
        with Page('pages/shapes-once/index.html') as page:
            self.assertEqual(page.wait_for_exit(), 'Exit status 0\n')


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
        with Page('site/shapes.html') as page:
            self.assertEqual(page.browser.evaluate('document.title'), 'Shapes')
            page.browser.wait_for('document.getElementById("canvas").width > 1', 'the window to open')
            time.sleep(0.3)
            width, height, pixels = page.browser.canvas()
            self.assertEqual((width, height), picture.size)
            self.assertTrue(pixels == rgba(picture), 'the canvas differs from the desktop picture')
            self.assertEqual(page.output(), '')


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    BUILD, MAP, DESKTOP_SHAPES = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], sys.argv[4]], verbosity=2)
