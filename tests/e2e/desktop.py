"""What the end-to-end tests share: waiting, windows and their geometry, clicks and keys through xdotool,
screenshots, and the missing-prerequisite rule (skip locally with exit code 77, fail under CI=true)."""
import collections
import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import sys
import time


# Runs its arguments as a command on a private session bus of the project's own configuration.
SESSION_BUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "session-bus")


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def require(missing):
    """Ends the test when anything in missing (names of prerequisites) is not there."""
    if missing:
        print("missing prerequisite: " + ", ".join(missing), file=sys.stderr)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)


def missing_programs(*programs):
    return [p for p in programs if shutil.which(p) is None]


def out(*args, env=None):
    """A command's standard output; its failure is not checked."""
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, env=env).stdout


def run(*args, env=None):
    """A command's standard output; a failure raises."""
    return subprocess.run([str(a) for a in args], check=True, capture_output=True, text=True, env=env).stdout


def wait_for(what, predicate, timeout=60):
    """predicate's first true value, polled; Failure after timeout seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


Geometry = collections.namedtuple("Geometry", "x y width height")


def geometry(window):
    """The client area in root coordinates (xdotool's own figure counts the frame twice under openbox)."""
    info = out("xwininfo", "-id", window)
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
    return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                    field("Height"))


def visible_windows(name=".", pid=None):
    args = ["xdotool", "search", "--all", "--onlyvisible"]
    if pid:
        args += ["--pid", str(pid)]
    return [int(w) for w in out(*args, "--name", name).split()]


def find_window(title, size=None, pid=None):
    """The visible window with exactly this title (and client size, and process), or None."""
    for w in visible_windows("^%s$" % re.escape(title), pid):
        if size is None:
            return w
        try:
            g = geometry(w)
        except AttributeError:  # the window went away between the search and the look at it
            continue
        if (g.width, g.height) == tuple(size):
            return w
    return None


def wait_window(title, size=None, pid=None, timeout=60):
    return wait_for("window %r" % title, lambda: find_window(title, size, pid), timeout)


def wait_gone(window, timeout=60):
    wait_for("window %d to close" % window, lambda: window not in visible_windows(), timeout)


def wait_active(window):
    wait_for("window %d active" % window, lambda: out("xdotool", "getactivewindow").strip() == str(window))


def click_at(x, y, button=1):
    run("xdotool", "mousemove", "--sync", x, y, "click", button)


def click(window, pos, button=1):
    """A click at pos in the window's client coordinates."""
    g = geometry(window)
    click_at(g.x + pos[0], g.y + pos[1], button)


def key(*keys, window=None):
    if window is not None:
        wait_active(window)
    run("xdotool", "key", "--clearmodifiers", *keys)


def type_text(text, window=None):
    if window is not None:
        wait_active(window)
    run("xdotool", "type", "--delay", "20", text)


def screenshot(path):
    run("import", "-window", "root", path)


def pixels(shot, x, y, w, h, fmt="rgb"):
    """The RGB bytes of a rectangle of a screenshot (fmt "png": the rectangle as a PNG file's bytes)."""
    return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", fmt + ":-"],
                          check=True, capture_output=True).stdout


def xpm_pixels(path):
    """The RGB bytes of one of our XPM pictures (one character a pixel, no transparency)."""
    strings = re.findall(r'"([^"]*)"', open(path).read())
    w, h, ncolours, _ = map(int, strings[0].split())
    colours = {line[0]: bytes.fromhex(line.split("c #")[1][:6]) for line in strings[1:1 + ncolours]}
    return b"".join(colours[ch] for row in strings[1 + ncolours:1 + ncolours + h] for ch in row[:w])


def send_close_request(window):
    """What a window manager sends when the user closes a window: WM_PROTOCOLS / WM_DELETE_WINDOW."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(None)
    check(display, "cannot open the X display")
    ev = XEvent()
    ev.xclient.type = 33  # ClientMessage
    ev.xclient.window = window
    ev.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(ev))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def stop_all(procs):
    """Ends the processes that are still running, the last started first: terminated, killed if they linger."""
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
