"""The first start with no address, as a person who wants to leave meets it: the setup dialog closed without
saving stays closed when the status window is activated by the closing; a right press on the status window
opens the menu (not the dialog) and its Exit ends the program, with nothing saved; a later activation of the
status window opens the dialog again.

Usage: monitor_firststart_e2e.py TOCSIN ARTEFACT_DIR   (run on an X display with a window manager)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from desktop import Failure, check, click_at, find_window, geometry, key, missing_programs, out, require, run, \
    screenshot, stop_all, wait_for

TOCSIN, ARTEFACTS = sys.argv[1:3]
TIMEOUT = 30

require(missing_programs("xdotool", "import", "xwininfo", "xev"))


def program_windows(pid):
    return out("xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--class", "").split()


def close_first_dialog(proc):
    dialog = wait_for("the setup dialog", lambda: find_window("Tocsin Setup"), TIMEOUT)
    run("xdotool", "windowactivate", "--sync", dialog)
    key("alt+x")
    wait_for("the dialog to close", lambda: find_window("Tocsin Setup") is None)
    return wait_for("the status window", lambda: find_window("Tocsin Status"))


def other_window():
    """Another client's window, to take the activation away from the status window."""
    xev = subprocess.Popen(["xev", "-geometry", "200x100+40+40", "-name", "Elsewhere"], stdout=subprocess.DEVNULL)
    window = wait_for("the other window", lambda: find_window("Elsewhere"))
    return xev, window


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    home = tempfile.mkdtemp(prefix="tocsin-first-")
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"))
    env.pop("XDG_CONFIG_HOME", None)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    ini = os.path.join(home, ".config", "tocsin.ini")
    procs = []
    try:
        proc = subprocess.Popen([TOCSIN], env=env, cwd=home)
        procs.append(proc)
        status = close_first_dialog(proc)
        time.sleep(1.5)  # longer than any reopening would take
        check(find_window("Tocsin Setup") is None, "closing the dialog opened it again")

        # Activated by a right press from another window: the menu, not the dialog.
        xev, elsewhere = other_window()
        procs.append(xev)
        run("xdotool", "windowactivate", "--sync", elsewhere)
        g = geometry(status)
        before = program_windows(proc.pid)
        click_at(g.x + g.width - 10, g.y + 10, 3)
        wait_for("the menu", lambda: len(program_windows(proc.pid)) > len(before))
        time.sleep(0.6)
        screenshot(os.path.join(ARTEFACTS, "monitor-firststart-menu.png"))
        check(find_window("Tocsin Setup") is None, "the right press opened the dialog")
        key("e")
        rc = proc.wait(timeout=TIMEOUT)
        check(rc == 0, "exit code %d" % rc)
        check(not os.path.exists(ini), "the settings file was written")

        # A later activation (a left click from another window) opens the dialog again.
        proc = subprocess.Popen([TOCSIN], env=env, cwd=home)
        procs.append(proc)
        status = close_first_dialog(proc)
        time.sleep(1.2)
        run("xdotool", "windowactivate", "--sync", elsewhere)
        g = geometry(status)
        click_at(g.x + g.width - 10, g.y + 10)
        wait_for("the dialog opened again by a later activation", lambda: find_window("Tocsin Setup"), TIMEOUT)
    except Failure:
        screenshot(os.path.join(ARTEFACTS, "monitor-firststart-failure.png"))
        raise
    finally:
        stop_all(procs)
        shutil.rmtree(home, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
