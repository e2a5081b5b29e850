"""The monitor as a new user meets it: the setup dialog on the first start, a name and an address saved,
the status window in its corner, a happy face for loopback (its refusal of port 7 is an answer), and Exit
ending the program even with the help window open.

Usage: monitor_e2e.py TOCSIN ARTEFACT_DIR XPM_DIR   (run on an X display with a window manager)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TOCSIN, ARTEFACTS, XPM_DIR = sys.argv[1:4]
NAME = "E2E server"
TIMEOUT = 30


def need(program):
    if shutil.which(program) is None:
        print("missing prerequisite:", program)
        sys.exit(1 if os.environ.get("CI") == "true" else 77)


for p in ("xdotool", "import", "convert", "xprop", "xwininfo"):
    need(p)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def wait_for(what, predicate, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    subprocess.run(["import", "-window", "root", os.path.join(ARTEFACTS, "monitor-failure.png")])
    raise AssertionError("timed out waiting for %s (screen in monitor-failure.png)" % what)


def window(title):
    """The visible window with exactly this title, or None."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                         capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def geometry(wid):
    """The window's client area on the screen: x, y, width, height."""
    info = run("xwininfo", "-id", wid)
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


def click(x, y, button=1):
    run("xdotool", "mousemove", "--sync", str(x), str(y))
    run("xdotool", "click", str(button))


def key(*keys):
    run("xdotool", "key", "--clearmodifiers", *keys)


def type_text(text):
    run("xdotool", "type", "--delay", "20", text)


def screenshot(path):
    run("import", "-window", "root", path)


def xpm_pixels(name):
    """The RGB bytes of one of our XPM pictures (one character a pixel)."""
    text = open(os.path.join(XPM_DIR, name + ".xpm")).read()
    strings = re.findall(r'"([^"]*)"', text)
    w, h, ncolours, _ = map(int, strings[0].split())
    colours = {}
    for line in strings[1:1 + ncolours]:
        colours[line[0]] = bytes.fromhex(line.split("c #")[1][:6])
    return b"".join(colours[ch] for row in strings[1 + ncolours:1 + ncolours + h] for ch in row[:w])


def pixels(shot, x, y, w, h):
    return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    for old in ("monitor-failure.png", "monitor-setup.png", "monitor-status.png"):
        if os.path.exists(os.path.join(ARTEFACTS, old)):
            os.remove(os.path.join(ARTEFACTS, old))
    home = tempfile.mkdtemp(prefix="tocsin-e2e-")
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"))
    env.pop("XDG_CONFIG_HOME", None)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    ini = os.path.join(home, ".config", "tocsin.ini")
    screen_w, screen_h = map(int, run("xdotool", "getdisplaygeometry").split())
    shot = os.path.join(home, "shot.png")
    happy = xpm_pixels("smHappy")

    proc = subprocess.Popen([TOCSIN], env=env, cwd=home)
    try:
        # First start: the dialog opens by itself, its fields pre-filled.
        dialog = wait_for("the setup dialog", lambda: window("Tocsin Setup"))
        run("xdotool", "windowactivate", "--sync", dialog)
        dx, dy, dw, dh = geometry(dialog)
        assert (dw, dh) == (336, 186), (dw, dh)
        assert not os.path.exists(ini), "the dialog wrote the settings file before Save"

        click(dx + 86 + 88 + 70, dy + 6 + 20 + 12)  # ServerEdit
        key("ctrl+a")
        type_text(NAME)
        click(dx + 86 + 88 + 70, dy + 6 + 50 + 12)  # IPAddrEdit
        key("ctrl+a")
        type_text("127.0.0.1")
        click(dx + 6 + 160 + 30, dy + 90 + 8 + 13)  # HowOftenSpin
        key("ctrl+a")
        type_text("9000")
        key("alt+s")  # Save while the interval field still has the focus: written as typed
        expected = "[Tocsin]\nServer Address=127.0.0.1\nServer Name=%s\nScreen Location=4\nFrequency=9000\n" % NAME
        wait_for("the settings file", lambda: os.path.exists(ini) and open(ini).read() == expected)
        screenshot(os.path.join(ARTEFACTS, "monitor-setup.png"))
        key("alt+x")
        wait_for("the dialog to close", lambda: window("Tocsin Setup") is None)

        # The status window: bottom right, 43 high, 10 pixels a character plus 50 wide, on top.
        status = wait_for("the status window", lambda: window("Tocsin Status"))
        want = (screen_w - (10 * len(NAME) + 50), screen_h - 43, 10 * len(NAME) + 50, 43)
        wait_for("the status window in its corner", lambda: geometry(status) == want)
        assert "_NET_WM_STATE_ABOVE" in run("xprop", "-id", status, "_NET_WM_STATE"), "not on top"

        # Nothing listens on port 7 of loopback: the host refuses, which is an answer.
        x, y = want[0], want[1]

        def face_is_happy():
            screenshot(shot)
            return pixels(shot, x + 9, y + 9, 26, 26) == happy

        wait_for("the happy face", face_is_happy)
        shutil.copy(shot, os.path.join(ARTEFACTS, "monitor-status.png"))

        # Setup from the menu, the help opened from the dialog, the dialog closed; Exit with the help open.
        click(x + 20, y + 20, 3)
        key("s")
        dialog = wait_for("the setup dialog from the menu", lambda: window("Tocsin Setup"))
        run("xdotool", "windowactivate", "--sync", dialog)
        key("alt+h")
        wait_for("the help window", lambda: window("Tocsin Help"))
        run("xdotool", "windowactivate", "--sync", dialog)
        key("alt+x")
        wait_for("the dialog to close", lambda: window("Tocsin Setup") is None)
        assert window("Tocsin Help"), "closing the dialog closed the help"
        wait_for("the status window in its corner", lambda: geometry(status) == want)
        click(x + 20, y + 20, 3)
        key("e")
        rc = proc.wait(timeout=TIMEOUT)
        assert rc == 0, "exit code %d" % rc
        assert open(ini).read() == expected, "the settings changed without Save"
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(home, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
