#!/usr/bin/env python3
"""End-to-end runs of the earth program: its failure lines, a headless run
on SDL's offscreen driver, and real windows under Xvfb and under a headless
Wayland compositor whose pixels are checked against frames computed here
from the map.

Usage: ProgramTest.py [--emulator WORD]... EARTH CASE, CASE being one of the
TestCase classes below (Failures, NoDisplay, Offscreen, Window, Wayland).
With --emulator the program runs through that command (one --emulator per
word), e.g. Wine for earth.exe.
"""

import glob
import json
import os
import pwd
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import projection_reference  # noqa: E402  the table, written from its steps

EARTH = None      # path of the program, from the command line
EMULATOR = []     # the command it runs through, if any
TIMEOUT = 20.0    # seconds before a stuck program is killed and the case fails


# --- the map -----------------------------------------------------------------

def texel(k, m):
    """Colour (r, g, b) of map column k, row m: all different for k < 64, m < 32."""
    return ((k * 4) & 0xFF, (m * 8) & 0xFF, (k * 7 + m * 13 + 5) & 0xFF)


def tga_bytes(width, height, color_map_type=0):
    """A plain 24-bit uncompressed TGA: bottom row first, rows left to right."""
    header = struct.pack('<BBBHHBhhHHBB', 0, color_map_type, 2, 0, 0, 0, 0, 0,
                         width, height, 24, 0)
    data = bytearray()
    for m in reversed(range(height)):
        for k in range(width):
            r, g, b = texel(k, m)
            data += bytes((b, g, r))
    return header + bytes(data)


# --- the expected frames, computed from the projection's steps ----------------

def expected_frame(table, W, offset):
    """The window's RGB bytes, row-major, for one rotation offset."""
    out = bytearray()
    for u, v in table:
        out += bytes(texel((u + offset) % W, v))
    return bytes(out)


# --- running the program --------------------------------------------------------

def as_user(user):
    """The words that run a command as `user` (a pwd entry), none for None."""
    if user is None:
        return []
    return ['setpriv', '--reuid=%d' % user.pw_uid, '--regid=%d' % user.pw_gid, '--clear-groups', '--']


class Run:
    """The program started in a fresh folder holding `map_bytes` as earth.tga
    (none when None), with `env` added to the environment (a value of None
    removes that variable). With `user` (a pwd entry) it runs as that user,
    from a copy in the folder, which is theirs: the build tree may be closed
    to them."""

    def __init__(self, map_bytes, env, user=None):
        self.folder = tempfile.TemporaryDirectory(prefix='earth-e2e-')
        if map_bytes is not None:
            with open(os.path.join(self.folder.name, 'earth.tga'), 'wb') as f:
                f.write(map_bytes)
        program = EARTH
        if user is not None:
            program = shutil.copy(EARTH, self.folder.name)
            os.chown(self.folder.name, user.pw_uid, user.pw_gid)
            for name in os.listdir(self.folder.name):
                os.chown(os.path.join(self.folder.name, name), user.pw_uid, user.pw_gid)
        full_env = dict(os.environ)
        full_env.update(env)
        full_env = {name: value for name, value in full_env.items() if value is not None}
        # A session of its own, so that a kill reaches what an emulator
        # started too, which would otherwise keep the pipes open.
        self.proc = subprocess.Popen(as_user(user) + EMULATOR + [program], cwd=self.folder.name, env=full_env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True)

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def finish(self, timeout=None):
        """(status, stdout, stderr) once it ends; killed and failed if it does not."""
        timeout = timeout or TIMEOUT
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            self.proc.communicate()
            raise AssertionError('the program did not end within %.0f s' % timeout)
        out, err = out.decode('latin-1'), err.decode('latin-1')
        if EMULATOR:
            # Wine's console ends lines with \r\n.
            out, err = out.replace('\r\n', '\n'), err.replace('\r\n', '\n')
        return self.proc.returncode, out, err

    def close(self):
        if self.proc.poll() is None:
            self.kill()
            self.proc.communicate()
        self.folder.cleanup()


def wait_until(condition, what, timeout=None):
    deadline = time.monotonic() + (timeout or TIMEOUT)
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(0.05)


def two_frames(run, capture, frames):
    """Captures the program's window until two different frames of the globe
    have been seen and returns their offsets. `capture` gives the window's
    RGB bytes, or None while there is none to take. The first frames may not
    be on screen yet; from the first frame seen on, every capture must be a
    whole frame."""
    seen = []
    stray = None

    def step():
        nonlocal stray
        if run.proc.poll() is not None:
            raise AssertionError('the program ended: %r' % (run.finish(),))
        pixels = capture()
        if pixels is None:
            return False
        if pixels in frames:
            if frames[pixels] not in seen:
                seen.append(frames[pixels])
        elif seen:
            stray = pixels
            return True
        time.sleep(0.03)
        return len(seen) >= 2

    wait_until(step, 'two different frames of the globe')
    if stray is not None:
        raise AssertionError('a capture matched no frame (offsets seen: %s)' % seen)
    return seen


def catches_sigterm(pid):
    """True once the process has a handler for SIGTERM (SDL installs it at init)."""
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('SigCgt:'):
                return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    return False


def maps_gl_driver(pid):
    """True once the process has mapped the GL driver, which SDL loads for the
    renderer after its init. An emulator (qemu) catches SIGTERM itself from
    the start, so there the handler cannot be seen; the driver's library can,
    as the program's mappings are the emulator's."""
    with open('/proc/%d/maps' % pid) as f:
        return any('libEGL' in line or '/dri/' in line for line in f)


# The GL driver behind the accelerated renderer (Mesa's, on both the
# offscreen and the X11 driver) leaks at exit from libraries it has already
# unloaded, so LeakSanitizer can neither name nor suppress them. Runs that
# open a renderer turn leak detection off; the failure runs keep it on.
GL_LEAKS_OFF = {'ASAN_OPTIONS': os.environ.get('ASAN_OPTIONS', '') + ':detect_leaks=0'}


class Failures(unittest.TestCase):
    """Maps the program refuses: one exact line, status 1, and no SDL at all.
    Each case runs twice: on the offscreen driver, and on a video driver that
    does not exist, which would turn any SDL start-up before the failure into
    a different line."""

    CASES = [
        ('no map', None, 'earth.tga : Error while opening file\n'),
        ('colour map type 2', tga_bytes(64, 32, color_map_type=2), 'TGA earth.tga : Wrong format\n'),
        ('width 0', tga_bytes(0, 32), 'earth.tga : Map width is 0\n'),
        ('short pixel data', tga_bytes(64, 32)[:-1], 'earth.tga : Error while reading file\n'),
    ]

    def test_refused_maps(self):
        for name, map_bytes, line in self.CASES:
            for driver in ('offscreen', 'no-such-driver'):
                with self.subTest(name, driver=driver):
                    run = Run(map_bytes, {'SDL_VIDEODRIVER': driver})
                    try:
                        status, out, err = run.finish()
                    finally:
                        run.close()
                    self.assertEqual(out, line)
                    self.assertEqual(status, 1)
                    self.assertEqual(err, '')

    def test_map_without_rows(self):
        # 0 x 0, or columns without rows: no frame to turn, so the program
        # goes on to its window, whose 0 x 0 texture SDL refuses.
        env = {'SDL_VIDEODRIVER': 'offscreen'}
        env.update(GL_LEAKS_OFF)
        for width in (0, 5):
            with self.subTest(width=width):
                run = Run(tga_bytes(width, 0), env)
                try:
                    status, out, err = run.finish()
                finally:
                    run.close()
                self.assertEqual(out, "Error in CSDL::CreateTexture : Texture dimensions can't be 0\n")
                self.assertEqual(status, 1, err)

    def test_video_driver_that_cannot_start(self):
        # What the refusals above would print had SDL been started first.
        run = Run(tga_bytes(64, 32), {'SDL_VIDEODRIVER': 'no-such-driver'})
        try:
            status, out, err = run.finish()
        finally:
            run.close()
        self.assertRegex(out, r'\AError in CSDL::Init : [^\n]+\n\Z')
        self.assertEqual(status, 1)
        self.assertEqual(err, '')


class NoDisplay(unittest.TestCase):
    """Without a display and without SDL_VIDEODRIVER, SDL's own line and
    status 1 at once, rather than a run on the offscreen driver that shows
    nothing; and that line alone, with nothing on standard error. Of Debian's
    drivers that show a window (x11, wayland, KMSDRM) SDL tries those whose
    display the environment names, and KMSDRM always."""

    def test_says_so_and_ends(self):
        if glob.glob('/dev/dri/card*'):
            self.skipTest('a DRM device is there, on which SDL may start without a display')
        with tempfile.TemporaryDirectory(prefix='earth-runtime-') as runtime:
            cases = [
                # A root shell or a service; an empty SDL_VIDEODRIVER asks
                # for no driver either.
                ('nothing', {}, 'KMSDRM'),
                ('an empty SDL_VIDEODRIVER', {'SDL_VIDEODRIVER': ''}, 'KMSDRM'),
                ('a relative runtime folder', {'XDG_RUNTIME_DIR': 'run', 'WAYLAND_DISPLAY': 'wayland-0'}, 'KMSDRM'),
                # A login without a desktop, whose runtime folder holds no
                # compositor's socket.
                ('a runtime folder', {'XDG_RUNTIME_DIR': runtime}, 'wayland,KMSDRM'),
                # With DISPLAY set SDL starts D-Bus, whose library leaks at
                # the failure's exit, which SDL_Quit does not precede.
                ('an X display without its server', dict(GL_LEAKS_OFF, DISPLAY=':59999'), 'x11,KMSDRM'),
            ]
            for name, env, drivers in cases:
                with self.subTest(name):
                    full_env = {'DISPLAY': None, 'WAYLAND_DISPLAY': None, 'WAYLAND_SOCKET': None,
                                'XDG_RUNTIME_DIR': None, 'SDL_VIDEODRIVER': None}
                    full_env.update(env)
                    run = Run(tga_bytes(64, 32), full_env)
                    try:
                        status, out, err = run.finish(timeout=10)
                    finally:
                        run.close()
                    self.assertEqual(out, 'Error in CSDL::Init : %s not available\n' % drivers)
                    self.assertEqual(err, '')
                    self.assertEqual(status, 1)


class Offscreen(unittest.TestCase):
    """Headless: the program keeps running, and SIGTERM, which SDL turns into
    a quit request, ends it normally."""

    def test_runs_until_sigterm(self):
        env = {'SDL_VIDEODRIVER': 'offscreen'}
        env.update(GL_LEAKS_OFF)
        run = Run(tga_bytes(64, 32), env)
        try:
            # Before SDL's handler is in place SIGTERM would simply kill it.
            started = maps_gl_driver if EMULATOR else catches_sigterm
            wait_until(lambda: run.proc.poll() is not None or started(run.proc.pid),
                       'SDL to start')
            time.sleep(1.0)
            if run.proc.poll() is not None:
                self.fail('the program ended by itself: %r' % (run.finish(),))
            run.proc.send_signal(signal.SIGTERM)
            status, out, err = run.finish()
        finally:
            run.close()
        self.assertEqual(out, '')
        self.assertEqual(status, 0, err)


def stop(proc):
    """Ends a server started in a session of its own as its user would, then
    by force, with all it started."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


class Xvfb:
    """A private X server on a display number it picks itself, no window manager."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        text = b''
        deadline = time.monotonic() + TIMEOUT
        while not text.endswith(b'\n'):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 64) if ready else b''
            if not chunk:
                os.close(read_end)
                self.close()
                raise AssertionError('Xvfb did not start')
            text += chunk
        os.close(read_end)
        self.display = ':' + text.decode().strip()

    def close(self):
        stop(self.proc)


def find_window(display, title):
    """The window whose name is exactly `title`, once it is mapped (it cannot
    be captured before), or None."""
    from Xlib import X
    pending = [display.screen().root]
    while pending:
        window = pending.pop()
        try:
            if window.get_wm_name() == title:
                return window if window.get_attributes().map_state == X.IsViewable else None
            pending.extend(window.query_tree().children)
        except Exception:  # a window that went away meanwhile
            continue
    return None


def window_rgb(window, width, height):
    """The window's content as RGB bytes, row-major (24-bit TrueColor visual)."""
    from Xlib import X
    image = window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    out = bytearray()
    for p in range(0, width * height * 4, 4):
        out += bytes((data[p + 2], data[p + 1], data[p]))
    return bytes(out)


def send_delete_window(display, window):
    """What a window manager sends when the user closes a window."""
    from Xlib import X
    from Xlib.protocol import event
    protocols = display.intern_atom('WM_PROTOCOLS')
    delete = display.intern_atom('WM_DELETE_WINDOW')
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    display.flush()


class Window(unittest.TestCase):
    """Under Xvfb: a window "Earth" of H x H whose content is, pixel for
    pixel, the frame of some rotation offset and changes as it turns; the
    window manager's close request ends the program with status 0."""

    W, H = 64, 32

    def test_window_frames_and_close(self):
        from Xlib import display as xdisplay
        from Xlib.error import XError
        table = projection_reference.table(self.H, self.W)
        frames = {expected_frame(table, self.W, offset): offset for offset in range(self.W)}
        self.assertEqual(len(frames), self.W, 'the test map should give distinct frames')

        server = Xvfb()
        run = None
        try:
            env = {'DISPLAY': server.display}
            env.update(GL_LEAKS_OFF)
            run = Run(tga_bytes(self.W, self.H), env)
            x = xdisplay.Display(server.display)
            try:
                # SDL replaces its first window when it makes the GL
                # renderer, so the window is looked up again for each
                # capture, and one that vanished meanwhile is skipped.
                window = None

                def capture():
                    nonlocal window
                    window = find_window(x, 'Earth')
                    if window is None:
                        return None
                    try:
                        geometry = window.get_geometry()
                        pixels = window_rgb(window, self.H, self.H)
                    except XError:
                        return None
                    self.assertEqual((geometry.width, geometry.height), (self.H, self.H))
                    return pixels

                two_frames(run, capture, frames)

                # Wine on a bare X server now and then misses the first
                # request, so, like a user clicking close again, it is sent
                # once more every 5 s, six times at most.
                for _ in range(6):
                    send_delete_window(x, window)
                    try:
                        run.proc.wait(timeout=5)
                        break
                    except subprocess.TimeoutExpired:
                        pass
                status, out, err = run.finish()
            finally:
                x.close()
        finally:
            if run:
                run.close()
            server.close()
        self.assertEqual(out, '')
        self.assertEqual(status, 0, err)



class Sway:
    """A headless wlroots compositor (sway, software rendering, no input
    devices, no XWayland) with a runtime folder of its own. It floats the
    window "Earth" without a border, so that the window's content is the
    rectangle the compositor reports. sway refuses to run as root; `user` (a
    pwd entry, or None for the caller) is whom it and its clients run as.
    Raises unittest.SkipTest, saying why, where it cannot start."""

    CONFIG = ('xwayland disable\n'
              'default_border none\n'
              'default_floating_border none\n'
              'for_window [title="^Earth$"] floating enable\n')

    def __init__(self, user):
        for tool in ('sway', 'swaymsg', 'grim'):
            if shutil.which(tool) is None:
                raise unittest.SkipTest('%s is not installed (scripts/install-deps installs it)' % tool)
        self.user = user
        self.folder = tempfile.TemporaryDirectory(prefix='earth-sway-')
        self.runtime = os.path.join(self.folder.name, 'run')
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.folder.name, 'config')
        with open(config, 'w') as f:
            f.write(self.CONFIG)
        os.chmod(self.folder.name, 0o755)
        os.chmod(config, 0o644)
        if user is not None:
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
        self.log_path = os.path.join(self.folder.name, 'sway.log')
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': self.runtime,
               'XDG_RUNTIME_DIR': self.runtime, 'WLR_BACKENDS': 'headless', 'WLR_RENDERER': 'pixman',
               'WLR_LIBINPUT_NO_DEVICES': '1'}
        with open(self.log_path, 'wb') as log:
            self.proc = subprocess.Popen(as_user(user) + ['sway', '-c', config], env=env,
                                         stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            self.env = wait_until(self._started, 'sway to start')
        except AssertionError as e:
            self.close()
            raise unittest.SkipTest('%s: %s' % (e, self.log_tail()))
        except unittest.SkipTest:
            self.close()
            raise

    def _started(self):
        """The clients' environment once sway has its sockets and an output."""
        if self.proc.poll() is not None:
            raise unittest.SkipTest('sway ended with status %d: %s' % (self.proc.returncode, self.log_tail()))
        names = os.listdir(self.runtime)
        display = [n for n in names if n.startswith('wayland-') and not n.endswith('.lock')]
        ipc = [n for n in names if n.startswith('sway-ipc.')]
        if not display or not ipc:
            return None
        env = {'XDG_RUNTIME_DIR': self.runtime, 'WAYLAND_DISPLAY': display[0],
               'SWAYSOCK': os.path.join(self.runtime, ipc[0])}
        try:
            outputs = json.loads(self.client(env, ['swaymsg', '-r', '-t', 'get_outputs']))
        except (subprocess.CalledProcessError, ValueError):
            return None
        return env if outputs else None

    def log_tail(self):
        with open(self.log_path, 'rb') as f:
            lines = f.read().decode('utf-8', 'replace').strip().splitlines()
        return ' | '.join(lines[-5:]) or 'no output'

    def client(self, env, command):
        """A client's standard output, as bytes; fails on a non-zero status."""
        full_env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin')}
        full_env.update(env)
        return subprocess.run(as_user(self.user) + command, env=full_env, check=True, timeout=TIMEOUT,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout

    def window_rect(self, title):
        """(x, y, width, height) of the content of the window `title` on the
        output, or None while there is none."""
        tree = json.loads(self.client(self.env, ['swaymsg', '-r', '-t', 'get_tree']))
        pending = [tree]
        while pending:
            node = pending.pop()
            if node.get('name') == title and node.get('pid'):
                rect, inner = node['rect'], node['window_rect']
                return rect['x'] + inner['x'], rect['y'] + inner['y'], inner['width'], inner['height']
            pending.extend(node.get('nodes', []) + node.get('floating_nodes', []))
        return None

    def capture_rgb(self, rect):
        """The output's pixels in `rect` as RGB bytes, row-major (grim's PPM)."""
        x, y, width, height = rect
        ppm = self.client(self.env, ['grim', '-t', 'ppm', '-g', '%d,%d %dx%d' % (x, y, width, height), '-'])
        # grim's header is exactly "P6\n<width> <height>\n255\n".
        header = b'P6\n%d %d\n255\n' % (width, height)
        if not ppm.startswith(header) or len(ppm) != len(header) + width * height * 3:
            raise AssertionError('grim gave %d bytes starting %r' % (len(ppm), ppm[:20]))
        return ppm[len(header):]

    def close_window(self, title):
        """What a user's click on the window's close button asks for."""
        self.client(self.env, ['swaymsg', '[title="^%s$"] kill' % title])

    def close(self):
        stop(self.proc)
        self.folder.cleanup()


class Wayland(unittest.TestCase):
    """Under a headless Wayland compositor: a window "Earth" of H x H whose
    content is, pixel for pixel, the frame of some rotation offset and changes
    as it turns; the compositor's close request ends the program with status
    0 and no output. Once with SDL's wayland driver asked for, once with no
    driver asked for and no X display, where SDL finds it by itself. sway
    refuses root, so as root both run as nobody."""

    W, H = 64, 32

    def test_window_frames_and_close(self):
        table = projection_reference.table(self.H, self.W)
        frames = {expected_frame(table, self.W, offset): offset for offset in range(self.W)}
        user = pwd.getpwnam('nobody') if os.geteuid() == 0 else None
        sway = Sway(user)
        try:
            for name, driver in (('wayland asked', 'wayland'), ('nothing asked', None)):
                with self.subTest(name):
                    env = {'DISPLAY': None, 'WAYLAND_SOCKET': None, 'SDL_VIDEODRIVER': driver,
                           'XDG_RUNTIME_DIR': sway.env['XDG_RUNTIME_DIR'],
                           'WAYLAND_DISPLAY': sway.env['WAYLAND_DISPLAY']}
                    env.update(GL_LEAKS_OFF)
                    status, out, err = self.run_and_close(sway, user, env, frames)
                    self.assertEqual(out, '')
                    self.assertEqual(err, '')
                    self.assertEqual(status, 0)
        finally:
            sway.close()

    def run_and_close(self, sway, user, env, frames):
        run = Run(tga_bytes(self.W, self.H), env, user)
        try:
            def capture():
                rect = sway.window_rect('Earth')
                if rect is None:
                    return None
                self.assertEqual(rect[2:], (self.H, self.H))
                return sway.capture_rgb(rect)

            two_frames(run, capture, frames)
            sway.close_window('Earth')
            return run.finish()
        finally:
            run.close()

if __name__ == '__main__':
    args = sys.argv[1:]
    while len(args) > 2 and args[0] == '--emulator':
        EMULATOR.append(args[1])
        args = args[2:]
    if len(args) != 2 or args[0].startswith('-'):
        sys.exit(__doc__)
    if EMULATOR:
        TIMEOUT = 90.0  # Wine starts slowly, its first window more so; qemu translates all the code it runs
    EARTH = os.path.abspath(args[0])
    unittest.main(argv=[sys.argv[0], args[1]], verbosity=2)
