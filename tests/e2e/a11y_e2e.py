"""Both programs as a screen reader meets them, over AT-SPI: the tree of each window as a table of roles and
names, the events that tell of a change (the face's verdict, the installer's status line), the spin edit's
value; and the contrast of the installer's information fields, measured from a screenshot.

The case orca runs the screen reader itself and reads what it speaks from its debug log: the new verdict after
a check changes it, every text of the About box. It runs in a network namespace of its own (tests/support/
netns-run), where a rule turns the verdict.

Usage: a11y_e2e.py monitor|installer|orca --tocsin FILE --media DIR --artefacts DIR
Runs under tests/support/with-x inside tests/support/session-bus --a11y (a private session bus and an
accessibility bus of the test's own, on which the AT-SPI registry starts); Debian's interpreter, for pyatspi.
Exit 0 passed, 1 failed, 77 skipped (a missing prerequisite; under CI=true that fails instead).
"""
import argparse
import os
import re
import signal
import shutil
import subprocess
import tempfile
import threading
import time
import tty

from desktop import Failure, check, find_window, key, missing_programs, out, require, screenshot, type_text, \
    wait_active, wait_for

try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    pyatspi = None

TIMEOUT = 30


class Events:
    """Name-change events, kept as (role, name) in order of arrival. The event carries no name, so the name is
    read when the event is handled: a name that changes again within milliseconds reads as the later one."""

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(self._on, "object:property-change:accessible-name")

    def _on(self, event):
        try:
            self.seen.append((event.source.getRoleName(), event.source.name))
        except Exception:  # the object may be gone already
            pass

    def of(self, role, start=0):
        return [name for r, name in self.seen[start:] if r == role]


def pump(seconds=0.0):
    """Delivers the events that have arrived (and those that arrive within seconds)."""
    ctx = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while ctx.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait(what, predicate, timeout=TIMEOUT):
    def pumped():
        pump()
        return predicate()
    return wait_for(what, pumped, timeout)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def top_window(pid, role, name):
    app = application(pid)
    if app is None:
        return None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.getRoleName() == role and w.name == name and \
                w.getState().contains(pyatspi.STATE_SHOWING):
            return w
    return None


def program_windows(pid):
    """The program's visible X windows, untitled ones (a menu) included."""
    return out("xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--class", "").split()


def tree(acc):
    """Every object of a window (itself included) as (role, name), depth first; a combo box without the
    parts inside it, which it speaks for."""
    rows = [(acc.getRoleName(), acc.name)]
    if rows[0][0] == "combo box":
        return rows
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            rows += tree(child)
    return rows


def find(acc, role, name):
    if acc.getRoleName() == role and acc.name == name:
        return acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        found = find(child, role, name) if child is not None else None
        if found is not None:
            return found
    return None


# Roles that a person operates or looks at: each must carry a name. (A label's name is its text, empty
# until the program fills it, and so is the status line's.)
NAMED_ROLES = {"push button", "radio button", "check box", "text", "spin button", "combo box", "image",
               "progress bar"}


def check_table(what, window, expected):
    """The window holds each expected (role, name) row, and nothing a person operates or reads is unnamed."""
    rows = tree(window)
    missing = [row for row in expected if row not in rows]
    check(not missing, "%s: missing %s in %s" % (what, missing, rows))
    unnamed = [role for role, name in rows if role in NAMED_ROLES and not name.strip()]
    check(not unnamed, "%s: unnamed %s in %s" % (what, unnamed, rows))


def focus(acc):
    check(acc.queryComponent().grabFocus(), "cannot focus %s %r" % (acc.getRoleName(), acc.name))
    wait("focus on %r" % acc.name, lambda: acc.getState().contains(pyatspi.STATE_FOCUSED))


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def monitor(args):
    home = tempfile.mkdtemp(prefix="tocsin-a11y-")
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"),
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    for k in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
        env.pop(k, None)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    events = Events()
    proc = subprocess.Popen([args.tocsin], env=env, cwd=home)
    try:
        # First start: the setup dialog.
        dialog = wait("the setup dialog", lambda: top_window(proc.pid, "dialog", "Tocsin Setup"))
        check_table("setup dialog", dialog, [
            ("dialog", "Tocsin Setup"),
            ("radio button", "Top left"), ("radio button", "Top right"),
            ("radio button", "Bottom left"), ("radio button", "Bottom right"),
            ("text", "Name:"), ("text", "IP Address:"), ("spin button", "Check Server Every "),
            ("push button", "Save"), ("push button", "About"), ("push button", "Help"), ("push button", "Exit"),
        ])
        spin = find(dialog, "spin button", "Check Server Every ")
        check(spin.queryValue().currentValue == 10, "the spin edit reads %r" % spin.queryValue().currentValue)
        focus(spin)
        key("ctrl+a")
        type_text("45")
        wait("the spin edit's value 45", lambda: spin.queryValue().currentValue == 45)
        key("ctrl+a")
        type_text("10")  # the shortest interval, for the check heard below
        wait("the spin edit's value 10", lambda: spin.queryValue().currentValue == 10)
        focus(find(dialog, "text", "Name:"))
        key("ctrl+a")
        type_text("Gate")
        focus(find(dialog, "text", "IP Address:"))
        key("ctrl+a")
        type_text("127.0.0.1")
        screenshot(os.path.join(args.artefacts, "a11y-monitor-setup.png"))
        key("alt+s")
        wait("the settings file", lambda: os.path.exists(os.path.join(home, ".config", "tocsin.ini")))
        key("alt+x")

        # The status window: the verdict in the face's name and the window's.
        status = wait("the status window", lambda: top_window(proc.pid, "frame", "Tocsin: Gate, Server answers"))
        check_table("status window", status, [
            ("frame", "Tocsin: Gate, Server answers"), ("image", "Server answers"), ("label", "Gate"),
        ])
        screenshot(os.path.join(args.artefacts, "a11y-monitor-status.png"))
        face = find(status, "image", "Server answers")

        # A press on the face shows the sad face but says nothing. Right after a check's verdict, ten seconds
        # before the next check.
        start = len(events.seen)
        wait("a check", lambda: events.of("image", start))
        pump()
        start = len(events.seen)
        x, y, w, h = extents(face)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "mousedown", "1"],
                       check=True)
        screenshot(os.path.join(args.artefacts, "a11y-monitor-pressed.png"))
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        # The menu by keyboard alone: Shift+F10, Setup; an address that cannot be probed.
        status_window = wait("the status window's X window", lambda: find_window("Tocsin Status"))
        wait_active(status_window)
        before = program_windows(proc.pid)
        key("shift+F10")
        wait("the menu", lambda: len(program_windows(proc.pid)) > len(before))
        key("s")
        dialog = wait("the setup dialog from the menu", lambda: top_window(proc.pid, "dialog", "Tocsin Setup"))
        pump()
        check(not events.of("image", start), "the press sent %s" % events.of("image", start))
        focus(find(dialog, "text", "IP Address:"))
        key("ctrl+a")
        type_text("no address")
        key("alt+s")
        key("alt+x")
        # The next check changes the mood: heard from the face and the window, with the new names.
        wait("the face's new name", lambda: "Server does not answer" in events.of("image", start))
        wait("the window's new name", lambda: "Tocsin: Gate, Server does not answer" in events.of("frame", start))
        check(face.name == "Server does not answer", "the face reads %r" % face.name)
    finally:
        proc.kill()
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)


class OrcaLog:
    """Orca's debug log, read as Orca writes it. Orca writes the file through Python's buffer, which it
    flushes line by line only to a terminal: the log goes to a pseudo-terminal that a thread drains."""

    def __init__(self, copy):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.text = ""
        self.lock = threading.Lock()
        self.copy = open(copy, "w", encoding="utf-8")
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            text = data.decode("utf-8", errors="replace")
            with self.lock:
                self.text += text
            self.copy.write(text)
            self.copy.flush()

    def spoken(self):
        """What Orca says it spoke, in order, each with its white space made single blanks."""
        with self.lock:
            text = self.text
        return [re.sub(r"\s+", " ", m) for m in re.findall(r"SPEECH OUTPUT: '(.*?)' ?\{", text, re.S)]


def own_netns():
    """Whether this process runs in the network namespace that tests/support/netns-run made."""
    return os.environ.get("TOCSIN_NETNS") == os.readlink("/proc/self/ns/net")


def orca(args):
    check(own_netns(), "not in a network namespace of its own (tests/support/netns-run)")
    tmp = tempfile.mkdtemp(prefix="tocsin-orca-")
    home, runtime = os.path.join(tmp, "home"), os.path.join(tmp, "run")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(runtime, mode=0o700)
    with open(os.path.join(home, ".config", "tocsin.ini"), "w") as f:
        f.write("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Gate\nFrequency=10\nScreen Location=4\n")
    log = OrcaLog(os.path.join(args.artefacts, "a11y-orca.log"))
    spoken = log.spoken
    procs = []

    def start(command, **kwargs):
        """A process in a group of its own, which ends with everything it started."""
        procs.append(subprocess.Popen(command, start_new_session=True, **kwargs))
        return procs[-1]

    try:
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "QT_QPA_PLATFORM"}
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        start(["orca", "--debug-file=" + log.path], env=env, cwd=tmp, stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
        wait_for("Orca to start", lambda: "Screen reader on." in spoken())
        tocsin = start([args.tocsin], env=env, cwd=home)
        # The first check answers (127.0.0.1 refuses port 7: the host answered), heard as the window opens.
        wait_for("the status window spoken", lambda: any("Tocsin: Gate, Server answers" in s for s in spoken()))
        start_at = len(spoken())
        subprocess.run(["nft", "-f", "-"], check=True, text=True, input=(
            "table inet tocsin {\n  chain out {\n    type filter hook output priority 0;\n"
            "    tcp dport 7 reject with icmp type host-unreachable\n  }\n}\n"))
        heard = wait_for("the new verdict spoken", lambda: [s for s in spoken()[start_at:]
                                                          if "Server does not answer" in s], timeout=40)
        print("heard: %s" % heard)
        screenshot(os.path.join(args.artefacts, "a11y-orca-status.png"))

        # The About box, from the setup dialog: every text of it spoken.
        status_window = wait_for("the status window", lambda: find_window("Tocsin Status"))
        wait_active(status_window)
        before = program_windows(tocsin.pid)
        key("shift+F10")
        wait_for("the menu", lambda: len(program_windows(tocsin.pid)) > len(before))
        key("s")
        wait_for("the setup dialog", lambda: find_window("Tocsin Setup"))
        start_at = len(spoken())
        key("alt+a")
        wait_for("the About box", lambda: find_window("About Tocsin"))
        texts = ["Tocsin!", "the Network Server Monitor", "Version ", "Watches one network server.",
                 "CORVID media", "Linux edition, built on Qt ", "Settings: ~/.config/tocsin.ini",
                 "Questions? The Help button explains every setting.",
                 "Nothing is sent to the server and nothing is logged."]
        wait_for("the About box spoken", lambda: any("OK" in s for s in spoken()[start_at:]))
        lines = spoken()[start_at:]
        unheard = [t for t in texts if not any(t in s for s in lines)]
        check(not unheard, "not spoken: %s; spoken: %s" % (unheard, lines))
        screenshot(os.path.join(args.artefacts, "a11y-orca-about.png"))
    finally:
        for p in reversed(procs):
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
        shutil.rmtree(tmp, ignore_errors=True)


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(shot, box):
    """Contrast ratio of the darkest and the lightest pixel inside box (x, y, w, h) of a screenshot."""
    x, y, w, h = box
    raw = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    values = [luminance(raw[i:i + 3]) for i in range(0, len(raw), 3)]
    return (max(values) + 0.05) / (min(values) + 0.05)


def installer(args):
    tmp = tempfile.mkdtemp(prefix="tocsin-a11y-setup-")
    home = os.path.join(tmp, "home")
    runtime = os.path.join(tmp, "run")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "QT_QPA_PLATFORM"}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_DIRS=os.path.join(tmp, "config"),
               XDG_DATA_DIRS=os.path.join(tmp, "data"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               TOCSIN_SETUP_LOCK_DIR=runtime)
    events = Events()
    proc = subprocess.Popen([os.path.join(args.media, "setup")], env=env, cwd=tmp)
    pictures = [("image", "A bell ringing above a monitor"), ("image", "Tocsin icon")]
    try:
        backdrop = wait("the backdrop", lambda: top_window(proc.pid, "frame", "Setup"))
        check_table("backdrop", backdrop, [("label", "Tocsin Setup"), ("label", "by CORVID media")])

        welcome = wait("the welcome page", lambda: top_window(proc.pid, "dialog", "Welcome"))
        check_table("welcome page", welcome, pictures + [
            ("label", "This program will install Tocsin on to your computer."),
            ("label", "Click Cancel to quit Setup."), ("label", "Click Next to continue with the Setup program."),
            ("push button", "< Back"), ("push button", "Next >"), ("push button", "Cancel"),
        ])
        screenshot(os.path.join(args.artefacts, "a11y-installer-welcome.png"))
        key("alt+n")

        options = wait("the options page", lambda: top_window(proc.pid, "dialog", "Setup"))
        check_table("options page", options, [pictures[0], ("image", "Tocsin icon"),
            ("radio button", "Full Install"), ("radio button", "Minimum Install"),
            ("label", "(Program and help file.)"), ("label", "(Program file Only.)"),
            ("text", "Space Required"), ("text", "Space Available"), ("text", "Directory"),
            ("combo box", "Program Group."), ("push button", "Directory"), ("progress bar", "Installation progress"),
            ("push button", "< Back"), ("push button", "Next >"), ("push button", "Cancel"),
        ])
        shot = os.path.join(args.artefacts, "a11y-installer-options.png")
        screenshot(shot)
        # The information fields read in the normal text colour: text against field at least 4.5:1.
        for name in ("Space Required", "Space Available", "Directory"):
            x, y, w, h = extents(find(options, "text", name))
            ratio = contrast(shot, (x + 3, y + 3, w - 6, h - 6))
            check(ratio >= 4.5, "%s: contrast %.2f:1" % (name, ratio))
            print("%s: contrast %.1f:1" % (name, ratio))

        # The status line: its whole text, announced at each change of the install run.
        pump()
        start = len(events.seen)
        key("alt+n")
        done = wait("the exit page", lambda: top_window(proc.pid, "dialog", "Exit Setup"), timeout=60)
        wait("the last status", lambda: "Installation Complete!!" in events.of("status bar", start))
        # Four changes (three files, then the end); the run is over before the first event is handled, so
        # each reads the last text.
        announced = events.of("status bar", start)
        check(len(announced) >= 4 and announced[-1] == "Installation Complete!!",
              "the status line's events: %s" % announced)
        check(find(done.parent, "status bar", "Installation Complete!!") is not None or
              find(options, "status bar", "Installation Complete!!") is not None, "the status line's text")
        check_table("exit page", done, pictures + [
            ("label", "Installation Complete"), ("push button", "Exit"), ("push button", "< Back"),
        ])
        screenshot(os.path.join(args.artefacts, "a11y-installer-exit.png"))
        key("alt+x")
        proc.wait(timeout=TIMEOUT)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=("monitor", "installer", "orca"))
    parser.add_argument("--tocsin", required=True)
    parser.add_argument("--media", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    require((["pyatspi (python3-pyatspi)"] if pyatspi is None else []) +
            missing_programs("xdotool", "import", "convert") +
            ([] if os.environ.get("DBUS_SESSION_BUS_ADDRESS", "").startswith("unix:") else ["a session bus"]))
    if args.case == "orca":
        require(missing_programs("orca", "speech-dispatcher", "nft"))
    os.makedirs(args.artefacts, exist_ok=True)
    try:
        {"monitor": monitor, "installer": installer, "orca": orca}[args.case](args)
    except Failure:
        screenshot(os.path.join(args.artefacts, "a11y-%s-failure.png" % args.case))
        raise
    print("ok")


if __name__ == "__main__":
    main()
