"""Several monitors, each on its own settings file, as a user runs them on one X display.

  stack         three monitors in corner 4 stand stacked in start order; the middle one's Exit moves the
                third into its place; the first moved to corner 1 through its dialog re-stacks both corners; a
                killed monitor's place is taken by the one beyond it
  second-start  a second start for a running file (through a link, and the default file named by --config)
                exits 0 without a window, and the running window returns to its corner
  new-monitor   New Monitor starts a monitor on tocsin-2.ini, then tocsin-3.ini, each with its dialog open;
                Save creates that file and writes no other
  autostart     Start at Login of another file: the entry validates, dex starts the monitor with its file, and
                systemd-xdg-autostart-generator's unit runs the program with --config and the file

Usage: monitor_stack_e2e.py CASE TOCSIN ARTEFACT_DIR   (run on an X display with a window manager)
"""
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

from desktop import Failure, check, click, geometry, key, missing_programs, out, require, run, screenshot, \
    type_text, visible_windows, wait_for

CASE, TOCSIN, ARTEFACTS = sys.argv[1:4]
TIMEOUT = 30
HEIGHT = 43

require(missing_programs("xdotool", "import", "xwininfo"))


class Desk:
    """A fresh home, and the monitors started in it."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="tocsin-stack-")
        self.config = os.path.join(self.home, ".config")
        os.makedirs(self.config)
        run_dir = os.path.join(self.home, "run")
        os.makedirs(run_dir, mode=0o700)
        self.env = dict(os.environ, HOME=self.home, XDG_RUNTIME_DIR=run_dir, DBUS_SESSION_BUS_ADDRESS="disabled:")
        for var in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "DESKTOP_STARTUP_ID"):
            self.env.pop(var, None)
        self.procs = []
        self.screen_w, self.screen_h = map(int, run("xdotool", "getdisplaygeometry").split())

    def ini(self, name, server, corner=4, path=None):
        """Writes a settings file with a loopback address, checked once an hour."""
        path = path or os.path.join(self.config, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("[Tocsin]\nServer Address=127.0.0.1\nServer Name=%s\nScreen Location=%d\nFrequency=3600\n"
                    % (server, corner))
        return path

    def start(self, *args, env=None):
        proc = subprocess.Popen([TOCSIN, *args], env=env or self.env, cwd=self.home)
        self.procs.append(proc)
        return proc

    def window(self, pid, title="Tocsin Status"):
        """The process's visible window of that title."""
        ids = out("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name",
                  "^%s$" % title).split()
        return int(ids[0]) if ids else None

    def wait_window(self, proc, title="Tocsin Status"):
        return wait_for("the window %r of process %d" % (title, proc.pid), lambda: self.window(proc.pid, title),
                        TIMEOUT)

    def spot(self, corner, index, width):
        """Where the rule puts a window: index places outward from the corner."""
        x = 0 if corner in (1, 3) else self.screen_w - width
        y = index * HEIGHT if corner in (1, 2) else self.screen_h - (index + 1) * HEIGHT
        return (x, y, width, HEIGHT)

    def wait_at(self, window, want, what):
        try:
            wait_for(what, lambda: tuple(geometry(window)) == want, TIMEOUT)
        except Failure:
            raise Failure("%s: %s, not %s" % (what, tuple(geometry(window)), want))

    def menu(self, window, letter):
        """The window's menu by the right button, and its item by its letter."""
        pid = out("xdotool", "getwindowpid", window).strip()
        shown = lambda: out("xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--class", "").split()
        wait_for("no menu open", lambda: len(shown()) == 1, TIMEOUT)  # the status window alone
        # A press that comes while the last menu lets its grab go is lost: pressed again until a menu shows.
        for attempt in range(10):
            # xdotool's --sync waits for the pointer to move: never the same spot twice in a row.
            self.nudge = 1 - getattr(self, "nudge", 0)
            click(window, (20 + self.nudge, 20), 3)
            try:
                wait_for("the menu", lambda: len(shown()) > 1, 2)
                break
            except Failure:
                if attempt == 9:
                    raise
        key(letter)

    def close(self):
        for proc in self.procs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def width(name):
    return 10 * len(name) + 50


def args_of(pid):
    with open("/proc/%d/cmdline" % pid, "rb") as f:
        return [a.decode() for a in f.read().split(b"\0")[:-1]]


def stack(d):
    names = ["Router", "Main file server", "Mail"]
    procs, windows = [], []
    for i, name in enumerate(names):
        procs.append(d.start("--config", d.ini("s%d.ini" % i, name)))
        windows.append(d.wait_window(procs[-1]))
        d.wait_at(windows[-1], d.spot(4, i, width(name)), "monitor %d in its place" % i)
    for i, name in enumerate(names):
        check(tuple(geometry(windows[i])) == d.spot(4, i, width(name)), "monitor %d moved" % i)
        print("%-18s x=%4d y=%4d %dx%d" % ((name,) + tuple(geometry(windows[i]))))
    screenshot(os.path.join(ARTEFACTS, "stack-three.png"))

    # Exit of the middle one: the third takes its place, the first stays.
    d.menu(windows[1], "e")
    check(procs[1].wait(timeout=TIMEOUT) == 0, "Exit's exit code")
    d.wait_at(windows[2], d.spot(4, 1, width(names[2])), "the third in the second's place")
    check(tuple(geometry(windows[0])) == d.spot(4, 0, width(names[0])), "the first moved")

    # The first to corner 1 through its dialog: alone there; the third down to the corner.
    d.menu(windows[0], "s")
    dialog = d.wait_window(procs[0], "Tocsin Setup")
    run("xdotool", "windowactivate", "--sync", dialog)
    click(dialog, (6 + 18 + 4 + 7, 6 + 28 + 2 + 7))  # the top left corner's button
    key("alt+s")
    wait_for("corner 1 saved", lambda: "Screen Location=1\n" in open(os.path.join(d.config, "s0.ini")).read())
    key("alt+x")
    d.wait_at(windows[0], d.spot(1, 0, width(names[0])), "the first in corner 1")
    d.wait_at(windows[2], d.spot(4, 0, width(names[2])), "the third at corner 4")

    # Another in corner 1 below the first, one in corner 4 above the third; then the third killed.
    procs.append(d.start("--config", d.ini("s3.ini", "Printer", corner=1)))
    windows.append(d.wait_window(procs[-1]))
    d.wait_at(windows[3], d.spot(1, 1, width("Printer")), "the fourth below the first in corner 1")
    procs.append(d.start("--config", d.ini("s4.ini", "Backup host")))
    windows.append(d.wait_window(procs[-1]))
    d.wait_at(windows[4], d.spot(4, 1, width("Backup host")), "the fifth above the third")
    screenshot(os.path.join(ARTEFACTS, "stack-two-corners.png"))
    procs[2].send_signal(signal.SIGKILL)
    procs[2].wait(timeout=TIMEOUT)
    d.wait_at(windows[4], d.spot(4, 0, width("Backup host")), "the fifth in the killed one's place")
    check(tuple(geometry(windows[3])) == d.spot(1, 1, width("Printer")), "corner 1 changed")


def second_start(d):
    real = d.ini("tocsin.ini", "Gate")
    link = os.path.join(d.home, "gate.ini")
    os.symlink(real, link)
    first = d.start()
    window = d.wait_window(first)
    want = d.spot(4, 0, width("Gate"))
    d.wait_at(window, want, "the first in its corner")
    for args, startup_id in ((["--config", link], "second-start_TIME%d" % 1), (["--config=" + real], None)):
        run("xdotool", "windowmove", "--sync", window, 100, 100)
        env = dict(d.env)
        if startup_id:
            env["DESKTOP_STARTUP_ID"] = startup_id
        second = d.start(*args, env=env)
        rc = second.wait(timeout=TIMEOUT)
        check(rc == 0, "the second start's exit code %d" % rc)
        d.wait_at(window, want, "the first back in its corner after %s" % args)
        status = [w for w in visible_windows("^Tocsin Status$")]
        check(status == [window], "status windows %s, not only %d" % (status, window))
    check(first.poll() is None, "the first monitor ended")


def new_monitor(d):
    default = d.ini("tocsin.ini", "Gate")
    before = open(default).read()
    first = d.start()
    window = d.wait_window(first)
    d.wait_at(window, d.spot(4, 0, width("Gate")), "the first in its corner")

    def started(n):
        pids = [int(p) for p in out("pgrep", "-f", "tocsin-%d.ini" % n).split()]
        procs = [p for p in pids if args_of(p)[1:] == ["--config", os.path.join(d.config, "tocsin-%d.ini" % n)]]
        return procs[0] if procs else None

    d.menu(window, "m")
    pid2 = wait_for("a monitor on tocsin-2.ini", lambda: started(2), TIMEOUT)
    dialog2 = wait_for("its dialog", lambda: d.window(pid2, "Tocsin Setup"), TIMEOUT)
    # tocsin-2.ini does not exist yet, but its monitor runs: the next is tocsin-3.ini.
    d.menu(window, "m")
    pid3 = wait_for("a monitor on tocsin-3.ini", lambda: started(3), TIMEOUT)
    wait_for("its dialog", lambda: d.window(pid3, "Tocsin Setup"), TIMEOUT)
    check(sorted(os.listdir(d.config)) == ["tocsin.ini"], "files written before Save: %s" % os.listdir(d.config))

    run("xdotool", "windowactivate", "--sync", dialog2)
    click(dialog2, (86 + 88 + 70, 6 + 20 + 12))  # the name
    key("ctrl+a")
    type_text("Second")
    click(dialog2, (86 + 88 + 70, 6 + 50 + 12))  # the address
    key("ctrl+a")
    type_text("127.0.0.1")
    key("alt+s")
    ini2 = os.path.join(d.config, "tocsin-2.ini")
    wait_for("tocsin-2.ini", lambda: os.path.exists(ini2))
    check(sorted(os.listdir(d.config)) == ["tocsin-2.ini", "tocsin.ini"], "files: %s" % os.listdir(d.config))
    check(open(default).read() == before, "the default file changed")
    check("Server Name=Second\n" in open(ini2).read(), "tocsin-2.ini: %r" % open(ini2).read())
    screenshot(os.path.join(ARTEFACTS, "stack-new-monitor.png"))
    for pid in (pid2, pid3):
        os.kill(pid, signal.SIGTERM)


def autostart(d):
    generator = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator"
    require(missing_programs("dex", "desktop-file-validate") + ([] if os.path.exists(generator) else [generator]))
    files = [d.ini("tocsin-2.ini", "Second"), d.ini("r.ini", "Router", path=os.path.join(d.home, "my servers", "r.ini"))]
    autostart_dir = os.path.join(d.config, "autostart")
    for path in files:
        proc = d.start("--config", path)
        window = d.wait_window(proc)
        d.menu(window, "l")
        wait_for("an entry", lambda: os.path.isdir(autostart_dir) and len(os.listdir(autostart_dir)) == files.index(path) + 1)
        d.menu(window, "e")
        proc.wait(timeout=TIMEOUT)
    entries = sorted(os.listdir(autostart_dir))
    check("tocsin-2.desktop" in entries and len(entries) == 2, "entries %s" % entries)
    for entry in entries:
        validated = subprocess.run(["desktop-file-validate", os.path.join(autostart_dir, entry)],
                                   capture_output=True, text=True)
        check(validated.returncode == 0 and not validated.stdout.strip(), "%s: %s" % (entry, validated.stdout))

    # dex starts each monitor with its file, as a desktop session does at login.
    for entry in entries:
        subprocess.run(["dex", os.path.join(autostart_dir, entry)], env=d.env, check=True, timeout=TIMEOUT)
    for path in files:
        pid = wait_for("the monitor of %s" % path,
                       lambda: next((int(p) for p in out("pgrep", "-x", "-f", ".*--config %s" % path).split()
                                     if args_of(int(p))[1:] == ["--config", path]), None), TIMEOUT)
        wait_for("its window", lambda: d.window(pid), TIMEOUT)
        os.kill(pid, signal.SIGTERM)

    # systemd's generator makes a unit of each entry that runs the program with --config and the file.
    units = tempfile.mkdtemp(dir=d.home)
    empty = tempfile.mkdtemp(dir=d.home)
    subprocess.run([generator, units, units, units], env=dict(d.env, XDG_CONFIG_HOME=d.config,
                                                             XDG_CONFIG_DIRS=empty), check=True)
    for path in files:
        entry = next(e for e in entries if path in open(os.path.join(autostart_dir, e)).read())
        unit = os.path.join(units, "app-%s@autostart.service" % entry[:-len(".desktop")].replace("-", "\\x2d"))
        exec_start = [l for l in open(unit).read().splitlines() if l.startswith("ExecStart=")]
        check(len(exec_start) == 1, "%s: %s" % (unit, exec_start))
        words = shlex.split(exec_start[0][len("ExecStart="):].lstrip(":"))
        check(words == [os.path.realpath(TOCSIN), "--config", path] or words == [TOCSIN, "--config", path],
              "%s runs %s" % (unit, words))


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    d = Desk()
    try:
        {"stack": stack, "second-start": second_start, "new-monitor": new_monitor, "autostart": autostart}[CASE](d)
    except Failure:
        screenshot(os.path.join(ARTEFACTS, "stack-%s-failure.png" % CASE))
        raise
    finally:
        d.close()
    print("ok")


if __name__ == "__main__":
    main()
