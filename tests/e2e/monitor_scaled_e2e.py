"""The status window under X at scales 1, 1.25, 1.5, 2 and 3: a screenshot of each is kept, and at 1, 2 and 3
the happy face on the screen is the drawing for that scale, pixel for pixel.

Usage: monitor_scaled_e2e.py TOCSIN ARTEFACT_DIR XPM_DIR   (run on an X display with a window manager)
"""
import os
import shutil
import subprocess
import sys
import tempfile

from desktop import find_window, geometry, missing_programs, pixels, require, screenshot, wait_for, xpm_pixels

TOCSIN, ARTEFACTS, XPM_DIR = sys.argv[1:4]
TIMEOUT = 30

require(missing_programs("xdotool", "import", "convert", "xwininfo"))


def mouth_curves_up(face, size):
    """At a scale without its own drawing: the lowest black pixel of the mouth lies lower in the middle
    than near the corners, as in the happy face and not in the straight-mouthed indifferent one."""
    def lowest_black(column):
        for row in range(int(size * 0.8), int(size * 0.5), -1):
            i = (row * size + column) * 3
            if face[i:i + 3] == b"\0\0\0":
                return row
        return -1
    middle, corner = lowest_black(size // 2), lowest_black(int(size * 0.3))
    return middle > corner > 0


def main():
    os.makedirs(ARTEFACTS, exist_ok=True)
    home = tempfile.mkdtemp(prefix="tocsin-e2e-scaled-")
    try:
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"))
        env.pop("XDG_CONFIG_HOME", None)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(os.path.join(home, ".config"))
        with open(os.path.join(home, ".config", "tocsin.ini"), "w") as f:
            f.write("[Tocsin]\nServer Address=127.0.0.1\nServer Name=Scaled\nScreen Location=1\nFrequency=10\n")
        shot = os.path.join(home, "shot.png")
        for scale in ("1", "1.25", "1.5", "2", "3"):
            s = float(scale)
            proc = subprocess.Popen([TOCSIN], env=dict(env, QT_SCALE_FACTOR=scale), cwd=home)
            try:
                wid = wait_for("the status window", lambda: find_window("Tocsin Status"), TIMEOUT)
                # Screen Location 1 is the top left corner; the window is made at the centre, then moved.
                x, y, w, h = wait_for("the window in its corner",
                                      lambda: (lambda g: g[:2] == (0, 0) and g)(geometry(wid)), TIMEOUT)
                # The face's tile at 9,9 logical pixels; between the drawn scales the painter rounds.
                fx, fy, size = x + round(9 * s), y + round(9 * s), round(26 * s)
                drawing = "smHappy.xpm" if s == 1 else "smHappy@%dx.xpm" % s
                drawn = xpm_pixels(os.path.join(XPM_DIR, drawing)) if s in (1, 2, 3) else None

                def face_is_happy():
                    screenshot(shot)
                    face = pixels(shot, fx, fy, size, size)
                    return face == drawn if drawn else mouth_curves_up(face, size)

                wait_for("the happy face at scale " + scale, face_is_happy, TIMEOUT)
                with open(os.path.join(ARTEFACTS, "monitor-status-at-%s.png" % scale), "wb") as f:
                    f.write(pixels(shot, x, y, w, h, "png"))
            finally:
                proc.kill()
                proc.wait()
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
