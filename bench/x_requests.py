#!/usr/bin/env python3
"""bench_x_requests: the X requests and round trips of the monitor and of the minimal Qt program from their
start to their first frame (the first copy of a backing store onto the window), each traced through xtrace
on a fresh Xvfb with openbox. A round trip is a reply that arrives while the client has sent nothing after
its request: a wait for the server, unless the client was busy with other work meanwhile.

  x_requests.py WITH_X MONITOR MINIMAL   (bench/run runs it as bench_x_requests)
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile


def count(log):
    sent, requests, trips = 0, 0, collections.Counter()
    for line in open(log, errors="replace"):
        m = re.match(r"000:<:([0-9a-f]{4}):\s*\d+: (.*)", line)
        if m:
            sent = int(m.group(1), 16)
            requests += 1
            what = m.group(2)
            if "Request(62): CopyArea" in what or "MIT-SHM-Request(130,3)" in what:
                return requests, trips
            continue
        m = re.match(r"000:>:([0-9a-f]{4}):\s*\d+: Reply to (\w+)", line)
        if m and int(m.group(1), 16) == sent:
            trips[m.group(2)] += 1
    return None


def trace(program, home):
    log = os.path.join(home, "xtrace.log")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_RUNTIME_DIR=os.path.join(home, "run"), QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    subprocess.run(["timeout", "-s", "INT", "3", "xtrace", "-n", "-D", ":" + str(90 + os.getpid() % 100),
                    "-o", log, program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return count(log)


def main():
    if len(sys.argv) == 4 and sys.argv[1] != "--traced":
        with_x, monitor, minimal = sys.argv[1:]
        return subprocess.run([with_x, sys.argv[0], "--traced", monitor, minimal]).returncode
    if not shutil.which("xtrace"):
        print("bench_x_requests: xtrace is missing (Debian package xtrace)", file=sys.stderr)
        return 1
    monitor, minimal = sys.argv[2:4]
    results = []
    for program in (monitor, minimal):
        home = tempfile.mkdtemp(prefix="tocsin-xreq-")
        os.makedirs(os.path.join(home, ".config"))
        os.makedirs(os.path.join(home, "run"), mode=0o700)
        with open(os.path.join(home, ".config", "tocsin.ini"), "w") as f:
            f.write("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Server Name\nScreen Location=4\n"
                    "Frequency=10\n")
        r = trace(program, home)
        shutil.rmtree(home, ignore_errors=True)
        if r is None:
            print("bench_x_requests: no first frame traced for " + program, file=sys.stderr)
            return 1
        results.append(r)
    (mr, mt), (br, bt) = results
    for name, a, b in (("requests", mr, br), ("round_trips", sum(mt.values()), sum(bt.values()))):
        print("x_monitor_%s_before_first_frame: %d; baseline minimal_qt: %d; ratio %.2f" % (name, a, b, a / b))
    extra = mt - bt
    print("x_monitor_round_trips_beyond_the_minimal_program: %s" % (dict(extra) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
