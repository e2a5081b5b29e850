"""The monitor on present-day desktops.

  monitor_desktop_e2e.py workspaces TOCSIN ARTEFACTS
      (on an X display with openbox) the status window is on every desktop, also after the setup dialog
  monitor_desktop_e2e.py wayland TOCSIN ARTEFACTS NOTIFICATION_SERVER
      (starts its own headless weston and Xvfb) with both offered the window is on the X server; on Wayland
      alone the monitor says so on standard error and runs its first check without any activation
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402

MODE, TOCSIN, ARTEFACTS = sys.argv[1:4]
ALL_DESKTOPS = "4294967295"


def fresh_home(ini):
    home = tempfile.mkdtemp(prefix="tocsin-desktop-")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    with open(os.path.join(home, ".config", "tocsin.ini"), "w") as f:
        f.write(ini)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"),
               DBUS_SESSION_BUS_ADDRESS="disabled:")
    for v in ("XDG_CONFIG_HOME", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
        env.pop(v, None)
    return home, env


def desktop_of(window):
    return d.out("xprop", "-id", window, "_NET_WM_DESKTOP").split("=")[-1].strip()


def viewable(window):
    return "IsViewable" in d.out("xwininfo", "-id", window)


def workspaces():
    d.require(d.missing_programs("xdotool", "xprop", "xwininfo", "import"))
    home, env = fresh_home("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Desks\n")
    proc = subprocess.Popen([TOCSIN], env=env, cwd=home)
    try:
        status = d.wait_window("Tocsin Status")
        d.wait_for("_NET_WM_DESKTOP on the status window", lambda: desktop_of(status) == ALL_DESKTOPS, 10)
        d.check(int(d.out("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS").split("=")[-1]) >= 2,
                "the window manager has a second desktop")
        d.run("xdotool", "set_desktop", "1")
        d.wait_for("desktop 1", lambda: d.out("xdotool", "get_desktop").strip() == "1", 10)
        d.wait_for("the status window on desktop 1", lambda: viewable(status), 10)

        g = d.geometry(status)
        d.click_at(g.x + 20, g.y + 20, 3)
        d.key("s")
        dialog = d.wait_window("Tocsin Setup")
        d.key("alt+x", window=dialog)
        d.wait_gone(dialog)
        d.check(d.out("xdotool", "get_desktop").strip() == "1", "still on desktop 1")
        d.wait_for("the status window on top again", lambda: "_NET_WM_STATE_ABOVE" in d.out(
            "xprop", "-id", status, "_NET_WM_STATE"), 10)
        d.check(viewable(status), "the status window is visible on desktop 1 after the dialog")
        d.check(desktop_of(status) == ALL_DESKTOPS, "still on every desktop after the dialog")
        d.screenshot(os.path.join(ARTEFACTS, "monitor-desktop-1.png"))
    finally:
        proc.terminate()
        proc.wait(10)


def start_weston(runtime):
    socket = "tocsin-wl"
    log = open(os.path.join(runtime, "weston.log"), "w")
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"],
                              env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdout=log, stderr=log)
    d.wait_for("weston's socket", lambda: os.path.exists(os.path.join(runtime, socket)), 20)
    return weston, socket


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = os.read(r, 64).decode().strip()
    os.close(r)
    display = ":" + number
    # Under load the server can refuse its first clients for a moment after it reported its number.
    d.wait_for("the X server %s to take clients" % display,
               lambda: subprocess.run(["xprop", "-display", display, "-root", "_NET_SUPPORTED"],
                                      capture_output=True).returncode == 0, timeout=20)
    return xvfb, display


def wayland():
    server, SETUP = sys.argv[4], sys.argv[5]
    d.require(d.missing_programs("weston", "Xvfb", "xdotool", "dbus-daemon"))
    import glob
    d.require([] if glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so") else ["qt6-wayland"])
    procs = []
    bus = None
    try:
        # Both offered: the window appears on the X server.
        home, env = fresh_home("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Both\n")
        weston, socket = start_weston(env["XDG_RUNTIME_DIR"])
        procs.append(weston)
        xvfb, display = start_xvfb()
        procs.append(xvfb)
        env.update(WAYLAND_DISPLAY=socket, DISPLAY=display, XDG_SESSION_TYPE="wayland")
        monitor = subprocess.Popen([TOCSIN], env=env, cwd=home)
        procs.append(monitor)
        x_env = dict(os.environ, DISPLAY=display)
        d.wait_for("the status window on the X server", lambda: d.out(
            "xdotool", "search", "--onlyvisible", "--name", "^Tocsin Status$", env=x_env).strip(), 30)
        monitor.terminate()
        monitor.wait(10)

        # A DISPLAY that cannot be opened beside a working WAYLAND_DISPLAY: both programs run on Wayland, the
        # monitor with its one line on standard error.
        home, env = fresh_home("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Fallback\n")
        weston, socket = start_weston(env["XDG_RUNTIME_DIR"])
        procs.append(weston)
        env.update(WAYLAND_DISPLAY=socket, DISPLAY=":59999", DBUS_SESSION_BUS_ADDRESS="disabled:")
        env.pop("XDG_SESSION_TYPE", None)
        monitor = subprocess.Popen([TOCSIN], env=env, cwd=home, stderr=subprocess.PIPE, text=True)
        procs.append(monitor)
        line = monitor.stderr.readline()
        d.check("Wayland" in line and "compositor" in line, "the monitor's line on a fallback: %r" % line)
        installer = subprocess.Popen([SETUP], env=env, cwd=home, stderr=subprocess.PIPE, text=True)
        procs.append(installer)
        time.sleep(3)
        ended = [p for p in (monitor, installer) if p.poll() is not None]
        for p in (monitor, installer):
            p.terminate()
            p.wait(10)
        said = installer.stderr.read()
        d.check(not ended, "ended on a fallback: %r" % [p.args for p in ended])
        d.check("needs a desktop session" not in said and "xcb" not in said, "the installer said: %r" % said)

        # Wayland alone: one line on standard error, and the first check runs (a sad verdict, told through a
        # notification server of the test's own on a private bus).
        home, env = fresh_home("[Tocsin]\nServer Address=255.255.255.255\nServer Name=Alone\nNotify=1\n")
        weston, socket = start_weston(env["XDG_RUNTIME_DIR"])
        procs.append(weston)
        # The server ends when its input closes; the bus daemon then stops.
        bus = subprocess.Popen([d.SESSION_BUS, server], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().split(" ", 1)[1].strip()
        d.check(bus.stdout.readline().strip() == "ready", "the notification server is ready")
        env.update(WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland", DBUS_SESSION_BUS_ADDRESS=address)
        env.pop("DISPLAY", None)
        monitor = subprocess.Popen([TOCSIN], env=env, cwd=home, stderr=subprocess.PIPE, text=True)
        procs.append(monitor)
        line = monitor.stderr.readline()
        d.check("Wayland" in line and "compositor" in line and "on top" in line, "the Wayland line: %r" % line)
        call = bus.stdout.readline()  # the check ends by its 10-second timeout
        d.check(call.startswith("notify 0 2 26x26 Alone is not answering\tNot a host address: 255.255.255.255"),
                "the first check's notification: %r" % call)
        # One monitor per settings file here too: a second start exits 0 and the first runs on.
        second = subprocess.run([TOCSIN], env=env, cwd=home, capture_output=True, text=True, timeout=30)
        d.check(second.returncode == 0 and monitor.poll() is None,
                "a second start on Wayland: exit %d, %r" % (second.returncode, second.stderr))
    finally:
        if bus:
            bus.stdin.close()
            try:
                bus.wait(10)
            except subprocess.TimeoutExpired:
                procs.append(bus)
        d.stop_all(procs)


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    try:
        workspaces() if MODE == "workspaces" else wayland()
    except d.Failure as e:
        d.out("import", "-window", "root", os.path.join(ARTEFACTS, "monitor-desktop-failure.png"))
        print("FAILED:", e, file=sys.stderr)
        sys.exit(1)


main()
