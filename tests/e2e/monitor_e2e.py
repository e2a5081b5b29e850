"""The monitor as a new user meets it: the setup dialog on the first start, a name and an address saved,
the dialog minimised through the window manager and both windows back at once, Enter on the focused Save
button saving, the status window in its corner, a happy face for loopback (its refusal of port 7 is an
answer), the status window never left minimised, and Exit ending the program even with the help window
open.

Usage: monitor_e2e.py TOCSIN ARTEFACT_DIR XPM_DIR   (run on an X display with a window manager)
"""
import os
import shutil
import subprocess
import sys
import tempfile

from desktop import Failure, xpm_pixels, check, click_at, find_window, geometry, key, missing_programs, out, pixels, require, run, \
    screenshot, type_text, wait_active, wait_for

TOCSIN, ARTEFACTS, XPM_DIR = sys.argv[1:4]
NAME = "E2E server"
TIMEOUT = 30


require(missing_programs("xdotool", "import", "convert", "xprop", "xwininfo"))


def is_normal(window):
    """Whether window is mapped and in the normal (not iconic) state."""
    if window is None:
        return False
    state = out("xprop", "-id", str(window), "WM_STATE")
    return "window state: Normal" in state and "IsViewable" in out("xwininfo", "-id", str(window))


def find_status():
    """The status window, shown or not."""
    ids = out("xdotool", "search", "--name", "^Tocsin Status$").split()
    return int(ids[0]) if ids else None


def program_windows(pid):
    """The program's visible windows, untitled ones (a menu) included."""
    return out("xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--class", "").split()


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
    happy = xpm_pixels(os.path.join(XPM_DIR, "smHappy.xpm"))

    proc = subprocess.Popen([TOCSIN], env=env, cwd=home)
    try:
        # First start: the dialog opens by itself, its fields pre-filled.
        dialog = wait_for("the setup dialog", lambda: find_window("Tocsin Setup"), TIMEOUT)
        run("xdotool", "windowactivate", "--sync", dialog)
        dx, dy, dw, dh = geometry(dialog)
        assert (dw, dh) == (336, 186), (dw, dh)
        assert not os.path.exists(ini), "the dialog wrote the settings file before Save"

        click_at(dx + 86 + 88 + 70, dy + 6 + 20 + 12)  # ServerEdit
        key("ctrl+a")
        type_text(NAME)
        click_at(dx + 86 + 88 + 70, dy + 6 + 50 + 12)  # IPAddrEdit
        key("ctrl+a")
        type_text("127.0.0.1")
        click_at(dx + 6 + 160 + 30, dy + 90 + 8 + 13)  # HowOftenSpin
        key("ctrl+a")
        type_text("9000")
        key("alt+s")  # Save while the interval field still has the focus: written as typed
        expected = "[Tocsin]\nServer Address=127.0.0.1\nServer Name=%s\nScreen Location=4\nFrequency=9000\n" % NAME
        wait_for("the settings file", lambda: os.path.exists(ini) and open(ini).read() == expected)
        screenshot(os.path.join(ARTEFACTS, "monitor-setup.png"))

        # Minimised through the window manager (which still offers it): both windows come back.
        run("xdotool", "windowminimize", dialog)
        wait_for("the dialog and the status window shown again after a minimise",
                 lambda: is_normal(dialog) and is_normal(find_status()))

        # Enter on the focused Save button saves (here a new interval, focus moved on by Tab).
        run("xdotool", "windowactivate", "--sync", dialog)
        click_at(dx + 6 + 160 + 30, dy + 90 + 8 + 13)  # HowOftenSpin
        key("ctrl+a")
        type_text("60")
        key("Tab", "Tab")  # past About to Save
        key("Return")
        expected = expected.replace("Frequency=9000", "Frequency=60")
        wait_for("the settings saved by Enter", lambda: open(ini).read() == expected)
        key("alt+x")
        wait_for("the dialog to close", lambda: find_window("Tocsin Setup") is None)

        # The status window: bottom right, 43 high, 10 pixels a character plus 50 wide, on top.
        status = wait_for("the status window", lambda: find_window("Tocsin Status"))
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

        # A minimise of the status window is undone.
        run("xdotool", "windowminimize", status)
        wait_for("the status window shown again after a minimise", lambda: is_normal(status))
        wait_for("the happy face again", face_is_happy)

        # Setup from the menu, opened with Shift+F10 (a keyboard without a Menu key), the help opened from the
        # dialog beside it, the dialog closed; Exit with the help open.
        click_at(x + 41 + 20, y + 20)  # the name: activates the window, changes nothing
        wait_active(status)
        before = program_windows(proc.pid)
        key("shift+F10")
        wait_for("the menu", lambda: len(program_windows(proc.pid)) > len(before))
        key("s")
        dialog = wait_for("the setup dialog from the menu", lambda: find_window("Tocsin Setup"))
        run("xdotool", "windowactivate", "--sync", dialog)
        key("alt+h")
        help_window = wait_for("the help window", lambda: find_window("Tocsin Help"))
        run("xdotool", "windowactivate", "--sync", dialog)
        screenshot(os.path.join(ARTEFACTS, "monitor-help.png"))
        h, d = geometry(help_window), geometry(dialog)
        check(h.x >= d.x + d.width or h.x + h.width <= d.x, "the help covers the dialog: %s %s" % (h, d))
        check(h.x >= 0 and h.y >= 0 and h.x + h.width <= screen_w and h.y + h.height <= screen_h,
              "the help is not wholly on the screen: %s" % (h,))
        key("alt+x")
        wait_for("the dialog to close", lambda: find_window("Tocsin Setup") is None)
        assert find_window("Tocsin Help"), "closing the dialog closed the help"
        wait_for("the status window in its corner", lambda: geometry(status) == want)
        click_at(x + 20, y + 20, 3)
        key("e")
        rc = proc.wait(timeout=TIMEOUT)
        assert rc == 0, "exit code %d" % rc
        assert open(ini).read() == expected, "the settings changed without Save"
    except Failure:
        screenshot(os.path.join(ARTEFACTS, "monitor-failure.png"))
        raise
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(home, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
