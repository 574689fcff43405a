"""Pages of the web build in Debian's Chromium, headless: a local HTTP server
on 127.0.0.1 serving one folder, and the browser driven through Selenium and
Debian's chromedriver, with DevTools commands where WebDriver has none."""

import base64
import functools
import http.server
import json
import os
import re
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

TIMEOUT = 60.0  # seconds any one wait may take


class Server:
    """Serves `folder` on 127.0.0.1, on a port of its own choosing; the files
    named in `slow` (paths from the folder) trickle out over a few seconds,
    as over a slow network."""

    def __init__(self, folder, slow=()):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        self.httpd.slow = {'/' + path for path in slow}
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.url = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def copyfile(self, source, destination):
        if self.path not in self.server.slow:
            return super().copyfile(source, destination)
        while True:
            chunk = source.read(16384)
            if not chunk:
                return
            try:
                destination.write(chunk)
                destination.flush()
            except (BrokenPipeError, ConnectionResetError):
                return  # the page went away meanwhile
            time.sleep(0.02)


def program(name):
    """The full path of a program on PATH: Selenium, handed a bare name it
    cannot find, would go and download a driver."""
    path = shutil.which(name)
    if not path:
        raise FileNotFoundError('%s is not on PATH (Debian: apt-get install chromium chromium-driver)' % name)
    return path


class Browser:
    """A headless Chromium with a fresh profile and no network of its own,
    showing one page."""

    FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update', '--disable-sync']

    def __init__(self, extra_flags=(), size=(1024, 768)):
        self.profile = tempfile.mkdtemp(prefix='earth-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = program('chromium')
        flags = self.FLAGS + ['--user-data-dir=' + self.profile, '--window-size=%d,%d' % size]
        for flag in flags + list(extra_flags):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')  # Chromium refuses root otherwise
        # The console's lines, which console() reads back.
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        try:
            self.driver = webdriver.Chrome(service=Service(program('chromedriver')), options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_page_load_timeout(TIMEOUT)
        self.driver.set_script_timeout(TIMEOUT)
        self.lines = []  # the console's lines read so far

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def devtools(self, method, params=None):
        """The result of one DevTools command to the page."""
        return self.driver.execute_cdp_cmd(method, params or {})

    def open(self, url, before_load=None):
        """Shows `url`, once it has loaded; `before_load` is a script run in
        it before any of the page's own."""
        if before_load:
            self.devtools('Page.addScriptToEvaluateOnNewDocument', {'source': before_load})
        self.driver.get(url)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (awaited if a promise)."""
        return self.driver.execute_script('return (%s);' % expression)

    def wait_for(self, expression, what, timeout=TIMEOUT):
        """The first true value of `expression`, tried every 50 ms."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError('timed out waiting for ' + what)
            time.sleep(0.05)

    def console(self):
        """The page's console calls so far: (level, text), the level being
        WebDriver's (INFO for console.log, SEVERE for console.error)."""
        for entry in self.driver.get_log('browser'):
            if entry['source'] == 'console-api':
                self.lines.append((entry['level'], console_text(entry['message'])))
        return list(self.lines)

    def canvas(self):
        """(width, height, RGBA bytes) of the page's canvas as it shows now."""
        value = self.evaluate('''(() => {
            const c = document.getElementById('canvas');
            const copy = document.createElement('canvas');
            copy.width = c.width;
            copy.height = c.height;
            if (!c.width || !c.height) return [c.width, c.height, ''];
            const g = copy.getContext('2d');
            g.drawImage(c, 0, 0);
            const data = g.getImageData(0, 0, c.width, c.height).data;
            let text = '';
            for (let n = 0; n < data.length; n += 32768)
                text += String.fromCharCode.apply(null, data.subarray(n, n + 32768));
            return [c.width, c.height, btoa(text)];
        })()''')
        return value[0], value[1], base64.b64decode(value[2])


def console_text(message):
    """The text of a console line as chromedriver logs it: the script's
    address and line:column, then the arguments, a string one quoted as
    JSON."""
    match = re.fullmatch(r'\S+ \d+:\d+ (.*)', message, re.S)
    text = match.group(1) if match else message
    try:
        value = json.loads(text)
    except ValueError:
        return text
    return value if isinstance(value, str) else text


# Run in every page before its own scripts: WebGL keeps what it drew after
# it is shown, so that the canvas can be read between frames.
KEEP_DRAWING_BUFFER = '''(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(kind, attributes) {
        if (kind.startsWith('webgl'))
            attributes = Object.assign({}, attributes, {preserveDrawingBuffer: true});
        return getContext.call(this, kind, attributes);
    };
})();'''

# Counts the texture uploads, one per frame presented, in window.uploads.
COUNT_UPLOADS = '''(() => {
    window.uploads = 0;
    for (const kind of [WebGLRenderingContext, WebGL2RenderingContext]) {
        for (const name of ['texImage2D', 'texSubImage2D']) {
            const call = kind.prototype[name];
            kind.prototype[name] = function() {
                window.uploads++;
                return call.apply(this, arguments);
            };
        }
    }
})();'''
