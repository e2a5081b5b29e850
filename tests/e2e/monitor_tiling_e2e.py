"""The monitor on tiling desktops, with and without the rules that the README gives their users.

sway (headless, with and without XWayland, the monitor natively on Wayland and through XWayland): the window
floats; with the rules it has the window's own size and is on every workspace, and natively on Wayland it
stands in its corner.
i3 (on Xvfb): the window floats, of its own size, and is on every workspace; with the rule it stands in its
corner, without it i3's floating minimum height of 50 places it 7 pixels above the bottom edge.

Usage: monitor_tiling_e2e.py sway|i3 TOCSIN ARTEFACT_DIR
sway refuses to run as root: run as root, the test runs it (and the monitor) as the user nobody.
"""
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

import desktop as d

MODE, TOCSIN, ARTEFACTS = sys.argv[1:4]
APP_ID = "com.corvidmedia.Tocsin"
NAME = "Tiled server"  # 12 characters: 170 pixels wide
W, H = 1024, 768
SIZE = (10 * len(NAME) + 50, 43)
CORNER = (W - SIZE[0], H - SIZE[1])  # corner 4, the default
SWAY_RULES = """floating_minimum_size -1 x -1
for_window [app_id="{id}"] floating enable, sticky enable, border none, move absolute position {x} {y}
for_window [class="{id}"] floating enable, sticky enable, border none, move absolute position {x} {y}
""".format(id=APP_ID, x=CORNER[0], y=CORNER[1])
I3_RULE = "floating_minimum_size -1 x -1\n"


def as_user():
    """The command prefix that runs a program as the unprivileged user, and that user's ids."""
    if os.geteuid() != 0:
        return [], os.getuid(), os.getgid()
    nobody = pwd.getpwnam("nobody")
    return ["runuser", "-u", "nobody", "--"], nobody.pw_uid, nobody.pw_gid


def fresh_home(uid, gid):
    top = tempfile.mkdtemp(prefix="tocsin-tiling-")
    home, run = os.path.join(top, "home"), os.path.join(top, "run")
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(run, mode=0o700)
    with open(os.path.join(home, ".config", "tocsin.ini"), "w") as f:
        f.write("[Tocsin]\nServer Address=127.0.0.1\nServer Name=%s\n" % NAME)
    for root, dirs, files in os.walk(top):
        for p in [root] + [os.path.join(root, n) for n in dirs + files]:
            os.chown(p, uid, gid)
    return top, home, run


def windows(tree):
    """(workspace, list, node) for every window in a sway or i3 tree; list is "nodes" or "floating_nodes"."""
    found = []

    def walk(n, ws, floating):
        if n.get("type") == "workspace":
            ws = n["name"]
        for key in ("nodes", "floating_nodes"):
            for c in n.get(key, []):
                inside = floating or key == "floating_nodes" or n.get("type") == "floating_con"
                if c.get("window") or c.get("app_id"):
                    found.append((ws, inside, c))
                walk(c, ws, inside)

    walk(tree, None, False)
    return found


def is_monitor(node):
    return node.get("app_id") == APP_ID or (node.get("window_properties") or {}).get("class") == APP_ID


def sway_case(prefix, uid, gid, xwayland, rules):
    top, home, run = fresh_home(uid, gid)
    config = os.path.join(top, "sway.cfg")
    with open(config, "w") as f:
        f.write("output HEADLESS-1 resolution %dx%d position 0 0\n" % (W, H))
        f.write("xwayland %s\n" % ("force" if xwayland else "disable"))
        f.write("exec sh -c 'echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/display\"'\n")
        if rules:
            f.write(SWAY_RULES)
    os.chown(config, uid, gid)
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_RUNTIME_DIR": run, "LANG": "C.UTF-8",
           "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "DBUS_SESSION_BUS_ADDRESS": "disabled:",
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "")}
    procs = []
    what = "sway %s XWayland, %s the rules" % ("with" if xwayland else "without", "with" if rules else "without")
    try:
        sway = subprocess.Popen(prefix + ["env", "-i"] + ["%s=%s" % kv for kv in env.items()] + ["sway", "-c", config],
                                stdout=subprocess.DEVNULL, stderr=open(os.path.join(top, "sway.log"), "w"))
        procs.append(sway)
        sock = d.wait_for("sway's socket", lambda: [n for n in os.listdir(run) if n.startswith("sway-ipc")], 20)[0]
        sock = os.path.join(run, sock)
        wl = d.wait_for("sway's Wayland socket",
                        lambda: [n for n in os.listdir(run) if n.startswith("wayland-") and "." not in n], 20)[0]
        client = dict(env, WAYLAND_DISPLAY=wl)
        if xwayland:
            display = d.wait_for("XWayland's display", lambda: open(os.path.join(run, "display")).read().strip()
                                 if os.path.exists(os.path.join(run, "display")) else "", 20)
            client["DISPLAY"] = display  # both named: the monitor takes X11
        monitor = subprocess.Popen(prefix + ["env", "-i"] + ["%s=%s" % kv for kv in client.items()] + [TOCSIN],
                                   cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(monitor)

        def tree():
            return json.loads(subprocess.run(prefix + ["swaymsg", "-s", sock, "-t", "get_tree"],
                                             capture_output=True, text=True).stdout or "{}")

        def monitor_node():
            nodes = [w for w in windows(tree()) if is_monitor(w[2])]
            return nodes[0] if nodes else None

        ws, floating, node = d.wait_for("the monitor's window (%s)" % what, monitor_node, 30)
        d.check(floating, "%s: the monitor is tiled: %s" % (what, node["rect"]))
        d.check(node.get("shell") == ("xwayland" if xwayland else "xdg_shell"),
                "%s: the monitor runs through %s" % (what, node.get("shell")))
        if not rules:
            return
        want = {"x": CORNER[0], "y": CORNER[1], "width": SIZE[0], "height": SIZE[1]}
        if xwayland:
            # sway 1.7 centres a floating X11 window again at each configure request it makes, and the
            # monitor's own placement races the rule's: of the rules only the size and the workspaces hold.
            size = lambda: (monitor_node()[2]["rect"]["width"], monitor_node()[2]["rect"]["height"]) == SIZE
            d.wait_for("%s: the monitor of its own size" % what, size, 20)
            subprocess.run(prefix + ["swaymsg", "-s", sock, "workspace", "2"], capture_output=True, check=True)
            d.wait_for("%s: the monitor on workspace 2 as well" % what,
                       lambda: monitor_node()[0] == "2" and size(), 20)
            return
        try:
            d.wait_for("%s: the monitor at %s" % (what, want), lambda: monitor_node()[2]["rect"] == want, 20)
        except d.Failure as e:
            raise d.Failure("%s; it is at %s" % (e, monitor_node()[2]["rect"]))
        subprocess.run(prefix + ["swaymsg", "-s", sock, "workspace", "2"], capture_output=True, check=True)
        d.wait_for("%s: the monitor on workspace 2 as well" % what,
                   lambda: monitor_node()[0] == "2" and monitor_node()[2]["rect"] == want, 20)
    finally:
        d.stop_all(procs)
        shutil.rmtree(top, ignore_errors=True)


def sway():
    d.require(d.missing_programs("sway", "swaymsg", "Xwayland") +
              ([] if os.geteuid() != 0 or shutil.which("runuser") else ["runuser"]))
    prefix, uid, gid = as_user()
    for xwayland in (False, True):
        for rules in (False, True):
            sway_case(prefix, uid, gid, xwayland, rules)


def i3_case(rule):
    top, home, run = fresh_home(os.getuid(), os.getgid())
    procs = []
    try:
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (W, H), "-nolisten",
                                 "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 64)
            d.check(chunk, "Xvfb did not start")
            number += chunk
        os.close(r)
        display = ":" + number.decode().strip()
        os.environ["DISPLAY"] = display  # for desktop.py's helpers
        config = os.path.join(top, "i3.cfg")
        with open(config, "w") as f:
            f.write("# i3 config file (v4)\nfont pango:DejaVu Sans 8\n" + (I3_RULE if rule else ""))
        env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_RUNTIME_DIR=run, DBUS_SESSION_BUS_ADDRESS="disabled:")
        env.pop("WAYLAND_DISPLAY", None)
        log = os.path.join(ARTEFACTS, "i3.log")
        i3 = subprocess.Popen(["i3", "-c", config], env=env, stdout=subprocess.DEVNULL, stderr=open(log, "w"))
        procs.append(i3)
        try:
            d.wait_for("i3", lambda: subprocess.run(["i3-msg", "-t", "get_version"], env=env,
                                                    capture_output=True).returncode == 0, 20)
        except d.Failure as e:
            raise d.Failure("%s (%s on %s, rule %s): %s" % (e, i3.poll(), display, rule, open(log).read()[-2000:]))
        procs.append(subprocess.Popen([TOCSIN], env=env, cwd=home, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
        x = dict(os.environ, DISPLAY=display)
        window = d.wait_for("the status window under i3", lambda: d.out(
            "xdotool", "search", "--onlyvisible", "--name", "^Tocsin Status$", env=x).strip(), 30)

        def tree():
            return json.loads(d.out("i3-msg", "-t", "get_tree", env=env) or "{}")

        def node():
            nodes = [n for n in windows(tree()) if n[2].get("window") == int(window)]
            return nodes[0] if nodes else None

        ws, floating, n = d.wait_for("the monitor in i3's tree", node, 20)
        d.check(floating, "i3 tiles the monitor")
        # The window's own size either way (its size hints are fixed); without the rule i3 places it as if it
        # were its minimum of 50 high, 7 pixels above the bottom edge.
        frame = {"x": CORNER[0], "y": CORNER[1] if rule else H - 50, "width": SIZE[0], "height": SIZE[1]}
        try:
            d.wait_for("the frame at %s (%s the rule)" % (frame, "with" if rule else "without"),
                       lambda: tree_floating_rect(tree(), int(window)) == frame, 20)
        except d.Failure as e:
            raise d.Failure("%s; it is at %s" % (e, tree_floating_rect(tree(), int(window))))
        if rule:
            g = d.geometry(window)
            d.check((g.x, g.y, g.width, g.height) == CORNER + SIZE, "the window at %s" % (g,))
        d.out("i3-msg", "workspace", "2", env=env)
        d.wait_for("the monitor on workspace 2", lambda: "IsViewable" in d.out("xwininfo", "-id", window, env=x), 20)
        d.out("import", "-display", display, "-window", "root",
              os.path.join(ARTEFACTS, "monitor-i3-%s.png" % ("rule" if rule else "plain")))
    finally:
        d.stop_all(procs)
        shutil.rmtree(top, ignore_errors=True)


def tree_floating_rect(tree, window):
    """The rect of the floating container that holds window in an i3 tree."""
    def walk(n):
        for c in n.get("nodes", []) + n.get("floating_nodes", []):
            if c.get("type") == "floating_con" and any(g.get("window") == window for g in c.get("nodes", [])):
                return c["rect"]
            r = walk(c)
            if r:
                return r
        return None
    return walk(tree) or {}


def i3():
    d.require(d.missing_programs("i3", "i3-msg", "Xvfb", "xdotool", "xwininfo", "import"))
    for rule in (False, True):
        i3_case(rule)


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    try:
        sway() if MODE == "sway" else i3()
    except d.Failure as e:
        print("FAILED:", e, file=sys.stderr)
        sys.exit(1)
    print("ok")


main()
