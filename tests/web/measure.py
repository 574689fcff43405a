#!/usr/bin/env python3
"""Figures of the web build, in Debian's Chromium, headless.

  measure.py slice BUILD PAGE [SECONDS]
      One slice of PAGE: the globe's page, or the page of the bare upload-
      and-present loop (bench/bare_present.cpp built the same way), in a
      fresh browser: prints the frames per second, counted as texture
      uploads (one per frame) over SECONDS (5) after a second's start.
      bench/WebFpsBench runs these in turns, as a benchmark program.
  measure.py size BUILD
      The globe page's download size.
  measure.py screenshot BUILD PNG
      A picture of the globe's page, as the browser shows it.
"""

import gzip
import os
import sys
import time

# The browser's module, imported where a browser is needed: it takes
# Selenium, which the size alone does without.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

PAGES = {'globe': 'site/index.html', 'bare': 'pages/bare/index.html'}


def slice_rate(build, path, seconds):
    import browser
    with browser.Server(build) as server, browser.Browser() as chromium:
        chromium.open(server.url + path, browser.COUNT_UPLOADS)
        chromium.wait_for('window.uploads > 1', 'the first frames')
        time.sleep(1.0)
        start, count = time.monotonic(), chromium.evaluate('window.uploads')
        time.sleep(seconds)
        end, last = time.monotonic(), chromium.evaluate('window.uploads')
        output = chromium.evaluate('document.getElementById("output").textContent')
        if output:
            raise AssertionError('%s printed %r' % (path, output))
        return (last - count) / (end - start)


def size(build):
    site = os.path.join(build, 'site')
    files = ['index.html', 'earth.js', 'earth.wasm', 'earth.data']
    sizes = {f: os.path.getsize(os.path.join(site, f)) for f in files}
    packed = sum(len(gzip.compress(open(os.path.join(site, f), 'rb').read(), 9)) for f in files)
    print('download: %s; %d bytes in all, %d gzipped'
          % (', '.join('%s %d' % item for item in sizes.items()), sum(sizes.values()), packed))


def screenshot(build, png):
    import browser
    with browser.Server(build) as server, browser.Browser() as chromium:
        # A view a little larger than the globe, whatever the window's frame.
        chromium.devtools('Emulation.setDeviceMetricsOverride',
                          {'width': 576, 'height': 576, 'deviceScaleFactor': 1, 'mobile': False})
        chromium.open(server.url + PAGES['globe'])
        chromium.wait_for('document.getElementById("canvas").width > 1', 'the window to open')
        time.sleep(1.0)
        chromium.driver.save_screenshot(png)


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'size':
        size(os.path.abspath(sys.argv[2]))
    elif len(sys.argv) in (4, 5) and sys.argv[1] == 'slice' and sys.argv[3] in PAGES:
        print('%.3f' % slice_rate(os.path.abspath(sys.argv[2]), PAGES[sys.argv[3]],
                                  float(sys.argv[4]) if len(sys.argv) > 4 else 5.0))
    elif len(sys.argv) == 4 and sys.argv[1] == 'screenshot':
        screenshot(os.path.abspath(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)
