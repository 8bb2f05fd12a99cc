"""rocksim --window on a virtual X display (Xvfb): a screenshot of the title screen is the machine's own
picture of it (the headless runner's snapshot drawn by snapshot_picture) scaled into the window's 4:3 area,
and closing the window ends the program cleanly."""
import ctypes
import ctypes.util
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

EXE = None
PICTURE_TOOL = None
SCREEN = (1024, 768)
PICTURE_SHARE = 0.92  # of the 4:3 area, as the window draws it


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int), ("pad", ctypes.c_long * 8)]


class X:
    """The few Xlib calls the test needs: a screenshot of a window and asking a window to close."""

    def __init__(self, display):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XGetImage.restype = ctypes.POINTER(XImage)
        self.lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XDestroyImage = None
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)

    def shot(self, window, w, h):
        """RGB rows of a window's w x h pixels."""
        img = self.lib.XGetImage(self.dpy, window, 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            raise RuntimeError("XGetImage failed")
        i = img.contents
        assert i.bits_per_pixel == 32, i.bits_per_pixel
        data = ctypes.string_at(i.data, i.bytes_per_line * h)
        rows = []
        for y in range(h):
            line = data[y * i.bytes_per_line:y * i.bytes_per_line + 4 * w]
            rows.append([(line[4 * x + 2], line[4 * x + 1], line[4 * x]) for x in range(w)])
        return rows

    def key(self, window, keysym):
        """Presses and releases a key in the window (a synthetic key event sent to it)."""
        self.lib.XStringToKeysym.restype = ctypes.c_ulong
        self.lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        code = self.lib.XKeysymToKeycode(self.dpy, self.lib.XStringToKeysym(keysym.encode()))
        self.lib.XSetInputFocus(self.dpy, window, 1, 0)  # RevertToPointerRoot, CurrentTime
        for kind, mask in ((2, 1), (3, 2)):  # KeyPress, KeyRelease
            ev = XKeyEvent(type=kind, display=self.dpy, window=window, root=self.lib.XDefaultRootWindow(self.dpy),
                           subwindow=0, time=0, x=1, y=1, x_root=1, y_root=1, state=0, keycode=code, same_screen=1)
            self.lib.XSendEvent(self.dpy, window, 1, mask, ctypes.byref(ev))
        self.lib.XFlush(self.dpy)

    def close_window(self, window):
        ev = XClientMessageEvent()
        ev.type = 33  # ClientMessage
        ev.window = window
        ev.message_type = self.lib.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        ev.format = 32
        ev.l[0] = self.lib.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev.l[1] = 0
        self.lib.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev))
        self.lib.XFlush(self.dpy)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    px = data[m.end():]
    return w, h, [[tuple(px[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def picture_rect(w, h):
    mw, mh = w, w * 3 / 4
    if mh > h:
        mw, mh = h * 4 / 3, h
    pw, ph = round(mw * PICTURE_SHARE), round(mh * PICTURE_SHARE)
    return (w - pw) // 2, (h - ph) // 2, pw, ph


def source_span(d, out, src):
    """The source pixels under output pixel d of a picture of `out` pixels showing `src`."""
    lo = min(max(math.floor(d * src / out + 1e-9), 0), src - 1)
    hi = min(max(math.ceil((d + 1) * src / out - 1e-9) - 1, lo), src - 1)
    return lo, hi


def compare_scaled(shot, source, rect, border=(0, 0, 0)):
    """Counts the window's pixels that are wrong and those that are exact: inside the picture's rectangle each
    pixel shows the source pixels it covers (exactly the one source pixel's colour when it lies inside one,
    else a colour between theirs channel by channel), outside it the border colour."""
    rx, ry, rw, rh = rect
    sh, sw = len(source), len(source[0])
    xs = [source_span(x, rw, sw) for x in range(rw)]
    ys = [source_span(y, rh, sh) for y in range(rh)]
    wrong = exact = 0
    for y, row in enumerate(shot):
        for x, got in enumerate(row):
            if not (rx <= x < rx + rw and ry <= y < ry + rh):
                wrong += got != border
                continue
            (x0, x1), (y0, y1) = xs[x - rx], ys[y - ry]
            if x0 == x1 and y0 == y1:
                if got == source[y0][x0]:
                    exact += 1
                else:
                    wrong += 1
                continue
            under = [source[sy][sx] for sy in range(y0, y1 + 1) for sx in range(x0, x1 + 1)]
            wrong += not all(min(c[i] for c in under) <= got[i] <= max(c[i] for c in under) for i in range(3))
    return wrong, exact


class WindowFrontEnd(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="rocksim-xvfb-")
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                                      "-nolisten", "tcp"], pass_fds=[w], stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.display = ":" + f.readline().strip()
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stderr.close()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def reference_title(self):
        snaps = os.path.join(self.work, "snaps")
        script = os.path.join(self.work, "empty.script")
        open(script, "w").close()
        subprocess.run([EXE, "--headless", script, "--snapshots", snaps], cwd=self.work, capture_output=True,
                       timeout=60)
        ppm = os.path.join(self.work, "title.ppm")
        subprocess.run([PICTURE_TOOL, os.path.join(snaps, "0001"), ppm, "--ppm"], check=True, timeout=60)
        return read_ppm(ppm)

    def find_window(self, timeout=60):
        """The program's window once it is on the screen (mapped): a window that is only created takes no
        keys and has no pixels yet. The wait is for a process to come up on a machine that may be busy."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            out = subprocess.run(["xwininfo", "-root", "-tree", "-display", self.display], capture_output=True,
                                 text=True).stdout
            m = re.search(r'(0x[0-9a-f]+) "rocksim":.*?(\d+)x(\d+)\+-?\d+\+-?\d+', out)
            if m and "IsViewable" in self.window_info(int(m.group(1), 16)):
                return int(m.group(1), 16), int(m.group(2)), int(m.group(3))
            time.sleep(0.1)
        raise AssertionError("no rocksim window appeared")

    def test_title_screenshot_is_the_machines_picture_scaled_and_closing_ends(self):
        sw, sh, source = self.reference_title()
        self.assertEqual((sw, sh), (640, 400))
        env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        # The title stays five seconds: the screenshot is taken as soon as the window shows it whole. On a
        # machine too busy to catch those seconds the program is started again (at most three times).
        for _ in range(3):
            p = subprocess.Popen([EXE, "--window"], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.procs.append(p)
            window, w, h = self.find_window()
            x = X(self.display)
            best = None
            end = time.monotonic() + 10
            while time.monotonic() < end:
                shot = x.shot(window, w, h)
                wrong, exact = compare_scaled(shot, source, picture_rect(w, h))
                if best is None or wrong < best[0]:
                    best = (wrong, exact, shot)
                if wrong == 0 and exact > 0:
                    break
                time.sleep(0.1)
            if best[0] == 0:
                break
            p.kill()
            p.wait()
        wrong, exact, shot = best
        self.assertEqual(wrong, 0)
        self.assertGreater(exact, 0)
        lit = sum(1 for row in shot for px in row if px == (0xAA, 0xAA, 0xAA))
        self.assertGreater(lit, 2000)  # the title's letters in light grey
        x.close_window(window)
        try:
            p.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("closing the window did not end the program")
        self.assertEqual(p.returncode, 0, p.stderr.read().decode(errors="replace"))

    def test_without_a_reachable_display_the_window_is_refused_with_a_message(self):
        # SDL falls back to drawing into memory when the display cannot be reached; the program must not
        # sit at its first screen in a window nobody sees.
        env = dict(os.environ, DISPLAY=":64999", SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        r = subprocess.run([EXE, "--window"], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("cannot show a window", r.stderr)
        self.assertIn(":64999", r.stderr)

    def test_f12_saves_the_screen_as_png_in_the_current_folder(self):
        env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        p = subprocess.Popen([EXE, "--window"], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.procs.append(p)
        window, w, h = self.find_window()
        x = X(self.display)
        x.key(window, "F12")
        # The window's title names the picture once it has been written whole.
        end = time.monotonic() + 60
        while "saved rocksim-0001.png" not in self.window_info(window) and time.monotonic() < end:
            time.sleep(0.05)
        self.assertIn("saved rocksim-0001.png", self.window_info(window))
        path = os.path.join(self.work, "rocksim-0001.png")
        with open(path, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")), (640, 400))
        x.close_window(window)
        p.wait(timeout=60)
        self.assertEqual(p.returncode, 0)

    def window_info(self, window):
        return subprocess.run(["xwininfo", "-id", hex(window), "-display", self.display], capture_output=True,
                              text=True).stdout


if __name__ == "__main__":
    EXE = os.path.abspath(sys.argv[1])
    PICTURE_TOOL = os.path.abspath(sys.argv[2])
    del sys.argv[1:]
    unittest.main(verbosity=2)
