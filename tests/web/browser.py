"""Pages of the web build in Debian's Chromium, headless: a local HTTP server
on 127.0.0.1 serving one folder, and the browser driven through its DevTools
protocol over a pipe (JSON messages ended by a NUL byte), so that nothing
but the standard library is needed."""

import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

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


class ProtocolError(Exception):
    pass


class Browser:
    """A headless Chromium with a fresh profile and no network of its own."""

    FLAGS = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update',
             '--disable-sync', '--remote-debugging-pipe']

    def __init__(self, extra_flags=(), size=(1024, 768)):
        self.profile = tempfile.mkdtemp(prefix='earth-chromium-')
        flags = list(self.FLAGS) + ['--window-size=%d,%d' % size] + list(extra_flags)
        if os.geteuid() == 0:
            flags.append('--no-sandbox')  # Chromium refuses root otherwise
        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()
        # The browser reads commands on its descriptor 3 and answers on 4;
        # the shell puts the pipes there.
        command = [shutil.which('chromium') or 'chromium', '--user-data-dir=' + self.profile] + flags
        self.proc = subprocess.Popen(
            ['sh', '-c', 'exec "$@" 3<&%d 4>&%d' % (to_browser_read, from_browser_write), 'sh']
            + command + ['about:blank'],
            pass_fds=(to_browser_read, from_browser_write),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.commands = os.fdopen(to_browser_write, 'wb', buffering=0)
        self.answers = os.fdopen(from_browser_read, 'rb', buffering=0)
        self.pending = b''
        self.next_id = 0
        self.events = []  # (session, method, params) not yet looked at

    def close(self):
        try:
            self.send('Browser.close')
        except (ProtocolError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.commands.close()
        self.answers.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _message(self):
        while b'\0' not in self.pending:
            chunk = self.answers.read(1 << 20)
            if not chunk:
                raise ProtocolError('the browser closed its pipe')
            self.pending += chunk
        text, self.pending = self.pending.split(b'\0', 1)
        return json.loads(text)

    def send(self, method, params=None, session=None):
        """The result of one command, once the browser answers it."""
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        self.commands.write(json.dumps(message).encode() + b'\0')
        while True:
            answer = self._message()
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise ProtocolError('%s: %s' % (method, answer['error']))
                return answer['result']
            if 'method' in answer:
                self.events.append((answer.get('sessionId'), answer['method'], answer['params']))

    def open(self, url, before_load=None):
        """A new tab showing `url`; `before_load` is a script run in it before
        any of the page's own."""
        target = self.send('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = self.send('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        tab = Tab(self, session)
        self.send('Page.enable', session=session)
        self.send('Runtime.enable', session=session)
        if before_load:
            self.send('Page.addScriptToEvaluateOnNewDocument', {'source': before_load}, session=session)
        self.send('Page.navigate', {'url': url}, session=session)
        return tab


class Tab:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (awaited if a promise)."""
        result = self.browser.send('Runtime.evaluate', {
            'expression': expression, 'returnByValue': True, 'awaitPromise': True}, session=self.session)
        if 'exceptionDetails' in result:
            raise ProtocolError('%s: %s' % (expression, result['exceptionDetails']))
        return result['result'].get('value')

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
        """The texts of the page's console calls so far: (kind, text)."""
        lines = []
        for session, method, params in self.browser.events:
            if session == self.session and method == 'Runtime.consoleAPICalled':
                lines.append((params['type'], ' '.join(str(a.get('value', a.get('description', '')))
                                                       for a in params['args'])))
        return lines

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
