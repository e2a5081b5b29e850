#!/usr/bin/env python3
"""The real installer from the media directory, as a new user meets it on an X desktop: driven by xdotool,
checked by the files it writes, pyxdg's view of the desktop menu, and screenshots.

installer_e2e.py CASE --media DIR --tocsin FILE --source DIR --artefacts DIR
Runs under tests/support/with-x (DISPLAY set). Exit 0 passed, 1 failed, 77 skipped (a missing
prerequisite; under CI=true that fails instead).
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

from desktop import (Failure, xpm_pixels, check, click, find_window, geometry, key, out, pixels, require, screenshot,
                     send_close_request, type_text, visible_windows, wait_active, wait_for, wait_gone, wait_window)

PAGE = (534, 335)
# Button centres in page coordinates.
NEXT = (322 + 44, 300 + 12)
CANCEL = (422 + 44, 300 + 12)
EXIT = (420 + 44, 300 + 12)
EXIT_BACK = (320 + 44, 300 + 12)
DIRECTORY = (176 + 44, 82 + 12)
MINIMUM = (156 + 54 + 8, 16 + 34 + 8)
GROUP = (282 + 100, 168 + 12)


class Run:
    """One case: a fresh home and desktop menu root, the artefacts, the installer process."""

    def __init__(self, args, name):
        self.args = args
        self.name = name
        self.tmp = tempfile.mkdtemp(prefix="tocsin-e2e-installer-")
        self.home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "run")
        system = os.path.join(self.tmp, "system")
        for d in (self.home, runtime, system + "/config/menus", system + "/data"):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        with open(system + "/config/menus/applications.menu", "w") as f:
            f.write('<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN"\n'
                    ' "http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd">\n'
                    "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/>"
                    "<DefaultMergeDirs/></Menu>\n")
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_") and k != "QT_QPA_PLATFORM"}
        # The installers' lock lives in this case's own directory, not in the user's (every case runs as one user).
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_DIRS=system + "/config",
                        XDG_DATA_DIRS=system + "/data", TOCSIN_SETUP_LOCK_DIR=runtime)
        self.shots = 0
        self.procs = []
        os.makedirs(args.artefacts, exist_ok=True)

    @property
    def target(self):
        return os.path.join(self.home, ".local/share/tocsin")

    def start(self, program, env=None):
        p = subprocess.Popen([program], env=env or self.env, cwd=self.tmp)
        self.procs.append(p)
        return p

    def shot(self, what, above=None):
        """A screenshot of the whole screen; above: a window that must be visible over the backdrop."""
        self.shots += 1
        path = os.path.join(self.args.artefacts, "installer-%s-%d-%s.png" % (self.name, self.shots, what))
        subprocess.run(["import", "-window", "root", path], check=True)
        if above is not None:
            g = geometry(above)
            pixel = out("convert", path, "-crop", "1x1+%d+%d" % (g.x + 6, g.y + 6), "-depth", "8", "txt:-")
            rgb = pixel.split("(")[1].split(")")[0].split(",")[:3] if "(" in pixel else ["0", "0", "0"]
            r, g_, b = (int(float(v)) for v in rgb)
            # The backdrop is a blue-to-black fade; a dialog's face is a light grey.
            check(r > 150 and abs(r - b) < 40 and abs(g_ - b) < 40,
                  "%s is not visible above the backdrop (pixel %s)" % (what, (r, g_, b)))

    def finish(self, proc, timeout=60):
        rc = proc.wait(timeout)
        check(rc == 0, "setup ended with exit code %d" % rc)

    def cleanup(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def menu(self):
        """(group, item, argv of Exec) for every item in a submenu, as pyxdg's menu parser sees them."""
        script = ("import xdg.Menu, shlex\n"
                  "m = xdg.Menu.parse()\n"
                  "for s in m.getEntries():\n"
                  "    if isinstance(s, xdg.Menu.Menu):\n"
                  "        for e in s.getEntries():\n"
                  "            if isinstance(e, xdg.Menu.MenuEntry):\n"
                  "                d = e.DesktopEntry\n"
                  "                print(repr((s.getName(), d.getName(), shlex.split(d.getExec()))))\n")
        r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=self.env)
        check(r.returncode == 0, "pyxdg failed: " + r.stderr)
        import ast
        return [ast.literal_eval(line) for line in r.stdout.splitlines()]


def frame_extents(window):
    """(left, right, top, bottom) of the window manager's frame, or None before it has set them."""
    m = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", out("xprop", "-id", window, "_NET_FRAME_EXTENTS"))
    return tuple(int(v) for v in m.groups()) if m else None


def screen_size():
    m = re.search(r"Width:\s+(\d+).*?Height:\s+(\d+)", out("xwininfo", "-root"), re.S)
    return int(m.group(1)), int(m.group(2))


def page(title, what):
    """The page once it shows, checked centred on the screen: its frame within one pixel, from its first
    moment on screen (no waiting for it to move there)."""
    w = wait_window(title, PAGE)
    left, right, top, bottom = wait_for("the frame of " + what, lambda: frame_extents(w), timeout=10)
    g = geometry(w)
    fx, fy, fw, fh = g.x - left, g.y - top, g.width + left + right, g.height + top + bottom
    sw, sh = screen_size()
    check(abs(fx - (sw - fw) / 2) <= 1 and abs(fy - (sh - fh) / 2) <= 1,
          "%s: frame %dx%d at %d,%d is not centred on the %dx%d screen" % (what, fw, fh, fx, fy, sw, sh))
    return w


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def check_installed(run, target, full):
    names = sorted(os.listdir(target))
    want = ["File_id.diz", "Tocsin.exe"] + (["Tocsin.hlp"] if full else [])
    check(names == want, "target holds %s, not %s" % (names, want))
    exe = os.path.join(target, "Tocsin.exe")
    check(same_bytes(exe, run.args.tocsin), "Tocsin.exe differs from the monitor")
    check(os.access(exe, os.X_OK), "Tocsin.exe is not executable")
    check(same_bytes(os.path.join(target, "File_id.diz"), os.path.join(run.args.source, "resources/File_id.diz")),
          "File_id.diz differs")
    help_source = os.path.join(run.args.source, "resources/Tocsin.hlp")
    if full and os.path.exists(help_source):
        check(same_bytes(os.path.join(target, "Tocsin.hlp"), help_source), "Tocsin.hlp differs")
    items = [(g, i, argv) for g, i, argv in run.menu() if g == "Tocsin" and i == "Tocsin"]
    check(len(items) == 1, "menu group Tocsin with item Tocsin not found in %s" % run.menu())
    argv = items[0][2]
    check(len(argv) == 1 and os.path.samefile(argv[0], exe), "the item runs %s, not %s" % (argv, exe))
    # The window class comes from the note in the media's own program.
    item = os.path.join(run.home, ".local/share/applications/tocsin-Tocsin-Tocsin.desktop")
    with open(item) as f:
        lines = f.read().splitlines()
    check("StartupWMClass=com.corvidmedia.Tocsin" in lines, "the item has no StartupWMClass: %s" % lines)


def check_first_line_whole(run, welcome):
    """The welcome page's first line (a label at 205,27, 13 pixels high in the layout) shows its descenders:
    dark text pixels in the rows just below those 13."""
    path = os.path.join(run.tmp, "welcome.png")
    screenshot(path)
    g = geometry(welcome)
    rows = pixels(path, g.x + 205, g.y + 27 + 13, 291, 4)
    dark = sum(1 for i in range(0, len(rows), 3) if max(rows[i:i + 3]) < 100)
    check(dark > 0, "the welcome page's first line is cut at the bottom (no descenders below its 13 pixels)")


def case_full(run):
    setup = run.start(os.path.join(run.args.media, "setup"))
    w = page("Welcome", "the welcome page")
    run.shot("welcome", above=w)
    check_first_line_whole(run, w)
    click(w, NEXT)
    w = page("Setup", "the options page")
    run.shot("options", above=w)
    click(w, NEXT)
    w = page("Exit Setup", "the exit page")
    run.shot("exit-success", above=w)
    click(w, EXIT)
    run.finish(setup)
    check_installed(run, run.target, full=True)
    # The installed monitor starts; with no settings yet it opens its setup dialog.
    monitor = run.start(os.path.join(run.target, "Tocsin.exe"))
    dialog = wait_window("Tocsin Setup", pid=monitor.pid)
    run.shot("installed-monitor", above=dialog)
    check(monitor.poll() is None, "the installed Tocsin.exe ended")


def case_minimum(run):
    # Media in a folder deeper than any 80-character cut would leave whole.
    deep = os.path.join(run.tmp, "installation-media-kept-in-a-rather-deep-folder", "of-a-shared-drive", "tocsin")
    shutil.copytree(run.args.media, deep)
    setup = run.start(os.path.join(deep, "setup"))
    click(page("Welcome", "the welcome page"), NEXT)
    w = page("Setup", "the options page")
    click(w, MINIMUM)
    run.shot("options-minimum", above=w)
    click(w, NEXT)
    click(page("Exit Setup", "the exit page"), EXIT)
    run.finish(setup)
    check_installed(run, run.target, full=False)


def case_second_instance(run):
    first = run.start(os.path.join(run.args.media, "setup"))
    welcome = page("Welcome", "the welcome page")
    # The second one as after su: no runtime directory; it meets the first at the same lock.
    without_runtime = {k: v for k, v in run.env.items() if k != "XDG_RUNTIME_DIR"}
    second = run.start(os.path.join(run.args.media, "setup"), env=without_runtime)
    box = wait_window("Setup", pid=second.pid)
    run.shot("second-instance-box", above=box)
    key("Return", window=box)
    run.finish(second, timeout=30)
    check(first.poll() is None, "the first installer ended")
    wait_for("the first installer's welcome page", lambda: find_window("Welcome", PAGE) == welcome, timeout=10)
    run.shot("first-untouched", above=welcome)
    click(welcome, CANCEL)
    w = page("Exit Setup", "the exit page")
    run.shot("exit-failure", above=w)
    click(w, EXIT)
    run.finish(first)
    check(not os.path.exists(run.target), "a cancelled install wrote the target")


def case_chooser_and_error(run):
    media = os.path.join(run.tmp, "media-without-help")
    shutil.copytree(run.args.media, media)
    os.remove(os.path.join(media, "Tocsin.hl_"))
    chosen = os.path.join(run.home, "Programs", "Tocsin")
    setup = run.start(os.path.join(media, "setup"))
    click(page("Welcome", "the welcome page"), NEXT)
    options = page("Setup", "the options page")
    click(options, DIRECTORY)
    chooser = wait_window("Select Directory")
    run.shot("chooser", above=chooser)
    key("ctrl+a", window=chooser)
    type_text(chosen, window=chooser)
    key("Return", window=chooser)
    question = wait_window("Confirm")
    run.shot("create-question", above=question)
    key("Return", window=question)  # Yes
    wait_gone(chooser)
    check(os.path.isdir(chosen), "the chooser did not create " + chosen)
    click(options, NEXT)
    box = wait_window("Information")
    run.shot("error-box", above=box)
    key("Return", window=box)
    w = page("Exit Setup", "the exit page")
    run.shot("exit-failure", above=w)
    click(w, EXIT_BACK)
    options = page("Setup", "the options page")
    click(options, CANCEL)
    click(page("Exit Setup", "the exit page"), EXIT)
    run.finish(setup)
    names = sorted(os.listdir(chosen))
    check(names == ["File_id.diz", "Tocsin.exe"], "the chosen directory holds %s" % names)


def case_close_during_pause(run):
    """A close request that reaches the backdrop during the pause before a page waits for that page, which
    blocks it: the installer goes on."""
    setup = run.start(os.path.join(run.args.media, "setup"))
    welcome = page("Welcome", "the welcome page")
    backdrop = next(w for w in visible_windows("^Setup$", setup.pid) if geometry(w).width > PAGE[0])
    click(welcome, NEXT)
    wait_gone(welcome)  # the pause before the options page has begun
    send_close_request(backdrop)
    options = page("Setup", "the options page")
    check(setup.poll() is None, "the installer ended")
    check(backdrop in visible_windows("^Setup$", setup.pid), "the backdrop closed")
    run.shot("close-during-pause", above=options)
    click(options, CANCEL)
    click(page("Exit Setup", "the exit page"), EXIT)
    run.finish(setup)


def case_keyboard(run):
    """The options page by keyboard: Tab goes Next, Cancel, group box, Directory, the radio buttons (one
    stop), Back; the arrow keys move the check; "~/Tocsin" in the chooser is the home directory's."""
    setup = run.start(os.path.join(run.args.media, "setup"))
    click(page("Welcome", "the welcome page"), NEXT)
    options = page("Setup", "the options page")
    key("Tab", "space", window=options)  # Cancel
    exit_page = page("Exit Setup", "the exit page")
    click(exit_page, EXIT_BACK)
    options = page("Setup", "the options page")
    key("Tab", "Tab", "ctrl+a", window=options)  # the group box
    type_text("Keys", window=options)
    key("Tab", "space", window=options)  # Directory
    chooser = wait_window("Select Directory")
    key("ctrl+a", window=chooser)
    type_text("~/Tocsin", window=chooser)
    key("Return", window=chooser)
    key("Return", window=wait_window("Confirm"))  # Yes
    wait_gone(chooser)
    chosen = os.path.join(run.home, "Tocsin")
    check(os.path.isdir(chosen), "~/Tocsin in the chooser did not make " + chosen)
    # The window manager does not always hand the focus back after the chooser (focus stealing prevention
    # on a loaded machine): a click on the side picture activates the page, which puts the focus on Next.
    click(options, (80, 140))
    wait_active(options)
    # From Next: Cancel, group box, Directory, the radio buttons.
    key("Tab", "Tab", "Tab", "Tab", "Down", window=options)  # Minimum Install checked
    run.shot("keyboard-minimum", above=options)
    key("Tab", "space", window=options)  # Back
    click(page("Welcome", "the welcome page"), NEXT)
    options = page("Setup", "the options page")
    key("Return", window=options)  # the default button, Next, installs
    click(page("Exit Setup", "the exit page"), EXIT)
    run.finish(setup)
    names = sorted(os.listdir(chosen))
    check(names == ["File_id.diz", "Tocsin.exe"], "a minimum install into %s holds %s" % (chosen, names))
    groups = sorted({g for g, _, _ in run.menu()})
    check(groups == ["Keys"], "the menu groups are %s" % groups)


def case_scaled(run):
    """The welcome page at scales 1.5 and 2 (screenshots kept); at 2 its side picture is the one drawn for 2."""
    for scale in (1.5, 2):
        run.env["QT_SCALE_FACTOR"] = str(scale)
        setup = run.start(os.path.join(run.args.media, "setup"))
        # 335 * 1.5 rounds either way.
        sizes = {(int(PAGE[0] * scale + 0.5), int(PAGE[1] * scale + 0.5)), (int(PAGE[0] * scale), int(PAGE[1] * scale))}
        w = wait_for("the welcome page at scale %s" % scale,
                     lambda: next(filter(None, (find_window("Welcome", size) for size in sizes)), None))
        run.shot("welcome-at-%s" % scale, above=w)
        if scale == 2:
            g = geometry(w)
            want = xpm_pixels(os.path.join(run.args.source, "resources/SetupImage@2x.xpm"))
            path = os.path.join(run.tmp, "shot.png")

            def side_picture_shown():
                screenshot(path)
                return pixels(path, g.x + 36, g.y + 24, 238, 518) == want

            wait_for("the side picture drawn for scale 2", side_picture_shown, timeout=15)
        setup.kill()
        setup.wait()


def snapshot(root, times=True):
    """Every path under root: a file as its SHA-256 (and modification time), a directory as None."""
    seen = {}
    for d, dirs, files in os.walk(root):
        for name in dirs:
            seen[os.path.relpath(os.path.join(d, name), root)] = None
        for name in files:
            path = os.path.join(d, name)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            seen[os.path.relpath(path, root)] = (digest, os.lstat(path).st_mtime_ns) if times else digest
    return seen


def install_through_pages(run, target=None, group=None):
    """A full install from the media, into target and group when given (else the page's defaults)."""
    setup = run.start(os.path.join(run.args.media, "setup"))
    click(wait_window("Welcome", PAGE), NEXT)
    options = wait_window("Setup", PAGE)
    if target:
        click(options, DIRECTORY)
        chooser = wait_window("Select Directory")
        key("ctrl+a", window=chooser)
        type_text(target, window=chooser)
        key("Return", window=chooser)
        key("Return", window=wait_window("Confirm"))  # Yes: create it
        wait_gone(chooser)
    if group:
        click(options, GROUP)
        key("ctrl+a", window=options)
        type_text(group, window=options)
    click(options, NEXT)
    click(wait_window("Exit Setup", PAGE), EXIT)
    run.finish(setup)


def uninstall_command(run, group):
    items = [argv for g, i, argv in run.menu() if g == group and i == "Uninstall Tocsin"]
    check(len(items) == 1, "no item Uninstall Tocsin in group %s: %s" % (group, run.menu()))
    return items[0]


def save_address_and_start_at_login(run, monitor):
    """In a monitor on its first start: an address saved in its dialog, then Start at Login from its menu. The
    paths of the settings file (which an uninstall leaves) and of the start-at-login entry."""
    dialog = wait_window("Tocsin Setup", pid=monitor.pid)
    click(dialog, (86 + 88 + 70, 6 + 50 + 12))  # the address field
    key("ctrl+a")
    type_text("127.0.0.1")
    key("alt+s")
    ini = os.path.join(run.home, ".config/tocsin.ini")
    wait_for("the settings file", lambda: os.path.exists(ini))
    key("alt+x", window=dialog)
    wait_gone(dialog)
    status = wait_window("Tocsin Status", pid=monitor.pid)
    autostart = os.path.join(run.home, ".config/autostart/tocsin.desktop")
    click(status, (13, 21), button=3)  # the face: the menu
    key("l")  # Start at Login
    wait_for("the start-at-login entry", lambda: os.path.exists(autostart))
    return ini, autostart


def case_uninstall(run):
    """Install twice (two targets, two groups), use the first, then run its "Uninstall Tocsin" item: No
    changes nothing; Yes removes exactly what the first install and its monitor added, but the settings and
    an edited help file, and leaves the second install as it was."""
    state = os.path.join(run.home, ".local/state/tocsin")
    untouched = snapshot(run.home)
    second = os.path.join(run.home, "Programs", "Tocsin Two")
    install_through_pages(run, target=second, group="Tocsin Two")
    after_second = snapshot(run.home, times=False)
    second_record = sorted(n for n in os.listdir(state) if n.startswith("install-"))
    install_through_pages(run)
    check_installed(run, run.target, full=True)
    exe = os.path.join(run.target, "Tocsin.exe")
    command = uninstall_command(run, "Tocsin")
    check(len(command) == 2 and os.path.samefile(command[0], exe) and command[1] == "--uninstall",
          "the uninstall item runs %s" % command)

    # The installed monitor saves its settings and turns on start at login.
    monitor = run.start(exe)
    ini, autostart = save_address_and_start_at_login(run, monitor)

    # While the monitor runs, the question offers Cancel only.
    blocked = subprocess.Popen(command, env=run.env, cwd=run.tmp)
    run.procs.append(blocked)
    box = wait_window("Uninstall Tocsin", pid=blocked.pid)
    run.shot("uninstall-while-running", above=box)
    key("Return", window=box)
    check(blocked.wait(30) == 1, "the blocked uninstall did not end with 1")
    monitor.terminate()
    wait_for("the monitor to end", lambda: monitor.poll() is not None, timeout=30)

    with open(os.path.join(run.target, "Tocsin.hlp"), "a") as f:
        f.write("<p>My own notes.</p>\n")
    installed = snapshot(run.home)
    installed_contents = snapshot(run.home, times=False)

    no = subprocess.Popen(command, env=run.env, cwd=run.tmp)
    run.procs.append(no)
    box = wait_window("Uninstall Tocsin", pid=no.pid)
    run.shot("uninstall-question", above=box)
    key("alt+n", window=box)
    check(no.wait(30) == 0, "No did not end with 0")
    check(snapshot(run.home) == installed, "answering No changed files")

    yes = subprocess.Popen(command, env=run.env, cwd=run.tmp)
    run.procs.append(yes)
    question = wait_window("Uninstall Tocsin", pid=yes.pid)
    key("alt+y", window=question)
    wait_gone(question)
    final = wait_window("Uninstall Tocsin", pid=yes.pid, timeout=30)
    run.shot("uninstall-final", above=final)
    key("Return", window=final)
    check(yes.wait(30) == 0, "the uninstall did not end with 0")

    left = snapshot(run.home, times=False)
    groups = {g for g, i, argv in run.menu()}
    check("Tocsin" not in groups, "the Tocsin group is still in the menu: %s" % run.menu())
    check("Tocsin Two" in groups, "the second install's group is gone")
    # What stays beyond the second install: the settings and the edited help file in its directory.
    expected = dict(after_second)
    for path in (".config/tocsin.ini", ".local/share/tocsin/Tocsin.hlp"):
        expected[path] = installed_contents[path]
    # The target holds the edited help file; the start-at-login directory is the monitor's.
    expected[".local/share/tocsin"] = expected[".config/autostart"] = None
    # The note that start at login made its directory stays while an install does.
    expected[".local/state/tocsin/autostart-made"] = None
    # The libraries' caches (fontconfig's) are not Tocsin's.
    for path, value in installed_contents.items():
        if path.startswith(".cache") and path in left:
            expected[path] = value
    extra = sorted(set(left) - set(expected))
    missing = sorted(set(expected) - set(left))
    changed = sorted(p for p in expected if p in left and left[p] != expected[p] and expected[p] is not None)
    check(not extra and not missing and not changed,
          "after the uninstall: extra %s, missing %s, changed %s" % (extra, missing, changed))
    records = sorted(n for n in os.listdir(state) if n.startswith("install-"))
    check(records == second_record, "the records left: %s" % os.listdir(state))
    check(untouched.keys() <= left.keys(), "something of the fresh home went")


def case_reinstall_and_uninstall(run):
    """Install, turn on start at login in the installed monitor, install again into the same target under
    another group, then "Uninstall Tocsin" of the first group: no Tocsin group or item stays in the menu, the
    last box (about 50 paths removed) fits the 1024x768 screen, and the home is as before the install but for
    the settings file, which the uninstall leaves."""
    untouched = snapshot(run.home)
    install_through_pages(run)
    exe = os.path.join(run.target, "Tocsin.exe")
    monitor = run.start(exe)
    ini, autostart = save_address_and_start_at_login(run, monitor)
    monitor.terminate()
    wait_for("the monitor to end", lambda: monitor.poll() is not None, timeout=30)
    install_through_pages(run, group="Tocsin Again")
    groups = {g for g, i, argv in run.menu()}
    check({"Tocsin", "Tocsin Again"} <= groups, "both groups are in the menu: %s" % run.menu())

    yes = subprocess.Popen(uninstall_command(run, "Tocsin"), env=run.env, cwd=run.tmp)
    run.procs.append(yes)
    question = wait_window("Uninstall Tocsin", pid=yes.pid)
    key("alt+y", window=question)
    wait_gone(question)
    final = wait_window("Uninstall Tocsin", pid=yes.pid, timeout=30)
    run.shot("uninstall-summary", above=final)
    g = geometry(final)
    check(g.x >= 0 and g.y >= 0 and g.x + g.width <= 1024 and g.y + g.height <= 768,
          "the last box %s does not fit the 1024x768 screen" % (g,))
    key("Return", window=final)
    check(yes.wait(30) == 0, "the uninstall did not end with 0")

    check(run.menu() == [], "Tocsin's groups or items are still in the menu: %s" % run.menu())
    left = snapshot(run.home, times=False)
    before = {p: (v[0] if v else None) for p, v in untouched.items()}
    # The libraries' caches (fontconfig's) are not Tocsin's.
    extra = sorted(p for p in set(left) - set(before) if not p.startswith(".cache") and p not in (".config", ".config/tocsin.ini"))
    missing = sorted(set(before) - set(left))
    check(not extra and not missing, "the home after the uninstall: extra %s, missing %s" % (extra, missing))


CASES = {"scaled": case_scaled, "reinstall-and-uninstall": case_reinstall_and_uninstall, "full": case_full, "minimum": case_minimum, "second-instance": case_second_instance,
         "chooser-and-error": case_chooser_and_error, "close-during-pause": case_close_during_pause,
         "keyboard": case_keyboard, "uninstall": case_uninstall}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("case", choices=sorted(CASES))
    ap.add_argument("--media", required=True)
    ap.add_argument("--tocsin", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--artefacts", required=True)
    args = ap.parse_args()
    missing = [p for p in ("setup", "Tocsin.ex_", "Tocsin.hl_", "File_id.diz")
               if not os.path.exists(os.path.join(args.media, p))]
    missing += [p for p in (args.tocsin,) if not os.path.exists(p)]
    try:
        import xdg.Menu  # noqa: F401
    except ImportError:
        missing.append("pyxdg (python3-xdg)")
    require(missing)
    run = Run(args, args.case)
    try:
        CASES[args.case](run)
    except Failure as e:
        run.shot("failure")
        print("FAILED: %s" % e, file=sys.stderr)
        return 1
    finally:
        run.cleanup()
    print("passed: %s (screenshots in %s)" % (args.case, args.artefacts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
