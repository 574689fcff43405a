#!/usr/bin/python3
"""Figures of the web build, in Debian's Chromium, headless.

  measure.py fps BUILD [SLICES [SECONDS]]
      Frames per second of the globe's page beside the bare upload-and-
      present loop's page (bench/bare_present.cpp built the same way), in
      slices that take turns, each in a fresh browser: a slice counts the
      texture uploads, one per frame, over SECONDS (5) after a second's
      start. Prints each program's median rate and the ratio, with the
      spread of the slices, and the globe page's download size.
  measure.py screenshot BUILD PNG
      A picture of the globe's page, as the browser shows it.
"""

import base64
import gzip
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

PAGES = {'globe': 'site/index.html', 'bare': 'pages/bare/index.html'}


def slice_rate(build, path, seconds):
    server = browser.Server(build)
    chromium = browser.Browser()
    try:
        tab = chromium.open(server.url + path, browser.COUNT_UPLOADS)
        tab.wait_for('window.uploads > 1', 'the first frames')
        time.sleep(1.0)
        start, count = time.monotonic(), tab.evaluate('window.uploads')
        time.sleep(seconds)
        end, last = time.monotonic(), tab.evaluate('window.uploads')
        output = tab.evaluate('document.getElementById("output").textContent')
        if output:
            raise AssertionError('%s printed %r' % (path, output))
        return (last - count) / (end - start)
    finally:
        chromium.close()
        server.close()


def fps(build, slices=5, seconds=5.0):
    rates = {name: [] for name in PAGES}
    for _ in range(slices):
        for name, path in PAGES.items():
            rates[name].append(slice_rate(build, path, seconds))
    for name, values in rates.items():
        print('%-6s %6.2f frames/s (median of %d slices of %.0f s; %.2f to %.2f)'
              % (name, statistics.median(values), slices, seconds, min(values), max(values)))
    ratios = [g / b for g, b in zip(rates['globe'], rates['bare'])]
    print('globe / bare: %.1f%% (slice by slice %.1f%% to %.1f%%)'
          % (100 * statistics.median(rates['globe']) / statistics.median(rates['bare']),
             100 * min(ratios), 100 * max(ratios)))
    site = os.path.join(build, 'site')
    files = ['index.html', 'earth.js', 'earth.wasm', 'earth.data']
    sizes = {f: os.path.getsize(os.path.join(site, f)) for f in files}
    packed = sum(len(gzip.compress(open(os.path.join(site, f), 'rb').read(), 9)) for f in files)
    print('download: %s; %d bytes in all, %d gzipped'
          % (', '.join('%s %d' % item for item in sizes.items()), sum(sizes.values()), packed))


def screenshot(build, png):
    server = browser.Server(build)
    chromium = browser.Browser()
    try:
        tab = chromium.open(server.url + PAGES['globe'])
        # A view a little larger than the globe, whatever the window's frame.
        chromium.send('Emulation.setDeviceMetricsOverride',
                      {'width': 576, 'height': 576, 'deviceScaleFactor': 1, 'mobile': False}, session=tab.session)
        tab.wait_for('document.getElementById("canvas").width > 1', 'the window to open')
        time.sleep(1.0)
        shot = chromium.send('Page.captureScreenshot', {'format': 'png'}, session=tab.session)
        with open(png, 'wb') as f:
            f.write(base64.b64decode(shot['data']))
    finally:
        chromium.close()
        server.close()


if __name__ == '__main__':
    if len(sys.argv) >= 3 and sys.argv[1] == 'fps':
        fps(os.path.abspath(sys.argv[2]), *(int(sys.argv[3]),) if len(sys.argv) > 3 else (),
            *(float(sys.argv[4]),) if len(sys.argv) > 4 else ())
    elif len(sys.argv) == 4 and sys.argv[1] == 'screenshot':
        screenshot(os.path.abspath(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)
