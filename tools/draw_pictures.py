#!/usr/bin/env python3
"""Draws the larger variants of the pictures in resources/ as XPM text.

The 1x pictures (the faces, TocsinIcon, SetupImage, DirButton) are drawn by hand and are not made here.
This script draws the same designs for other pixel sizes: every shape is a signed distance in the 1x
picture's coordinates, sampled at the centre of each device pixel, so outlines stay round and one 1x pixel
thick at any scale instead of turning into steps. Up to 96 pixels the result uses the 16 standard VGA
colours without blending; the 128 and 256 pixel icons are sampled 4x4 per pixel and blended.

Usage: tools/draw_pictures.py [resources directory]   (writes the files; run it after changing a design)
"""
import math
import os
import sys

VGA = {
    'k': (0x00, 0x00, 0x00), 'm': (0x80, 0x00, 0x00), 'G': (0x00, 0x80, 0x00), 'o': (0x80, 0x80, 0x00),
    'n': (0x00, 0x00, 0x80), 'p': (0x80, 0x00, 0x80), 't': (0x00, 0x80, 0x80), '.': (0xC0, 0xC0, 0xC0),
    'g': (0x80, 0x80, 0x80), 'r': (0xFF, 0x00, 0x00), 'L': (0x00, 0xFF, 0x00), 'y': (0xFF, 0xFF, 0x00),
    'b': (0x00, 0x00, 0xFF), 'M': (0xFF, 0x00, 0xFF), 'c': (0x00, 0xFF, 0xFF), 'w': (0xFF, 0xFF, 0xFF),
}
NAMES = {
    'k': 'black', 'm': 'maroon', 'G': 'green', 'o': 'olive', 'n': 'navy', 'p': 'purple', 't': 'teal',
    '.': 'silver', 'g': 'gray', 'r': 'red', 'L': 'lime', 'y': 'yellow', 'b': 'blue', 'M': 'fuchsia',
    'c': 'aqua', 'w': 'white',
}
NONE = ' '  # transparent, for the Directory button


# ---- signed distances (negative inside), in 1x picture pixels ----

def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def ellipse(x, y, cx, cy, rx, ry):
    # Distance of the scaled unit circle, in units of the shorter axis: close enough near the curve.
    return (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * min(rx, ry)


def box(x, y, x0, y0, x1, y1, r=0.0):
    # A rectangle from (x0,y0) to (x1,y1) (pixel edges), corners rounded with radius r.
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def arc(x, y, cx, cy, rx, ry, a0, a1):
    # Distance to the part of an ellipse between the angles a0 and a1 (degrees, y down, 0 = right).
    a = math.degrees(math.atan2((y - cy) / ry, (x - cx) / rx)) % 360
    lo, hi = a0 % 360, a1 % 360
    inside = lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
    if inside:
        return abs(ellipse(x, y, cx, cy, rx, ry))
    ends = [(cx + rx * math.cos(math.radians(t)), cy + ry * math.sin(math.radians(t))) for t in (a0, a1)]
    return min(math.hypot(x - ex, y - ey) for ex, ey in ends)


def segment(x, y, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - x0 - t * dx, y - y0 - t * dy)


# ---- ordered dithering for the side picture's gradients ----

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(a, b, f, i, j):
    """Colour a or b at device pixel (i, j): b on a share f (0..1) of the pixels."""
    return b if (BAYER4[j % 4][i % 4] + 0.5) / 16 < f else a


# ---- the face tile (26 x 26 at 1x) ----

def face(mood):
    cx, cy, r = 13.0, 13.0, 11.0

    def paint(x, y, s, i, j):
        n = 26 * s
        # The raised edge: white along the top and left, dark grey along the bottom and right.
        if j >= n - s or (i >= n - s and j >= s):
            return 'g'
        if j < s or i < s:
            return 'w'
        d = circle(x, y, cx, cy, r)
        if d >= 0:
            return '.'
        if d > -1:
            return 'k'
        ink = features(mood, x, y)
        return ink or 'y'
    return paint


def dot_eyes(x, y):
    if ellipse(x, y, 10.0, 9.5, 1.05, 1.55) < 0 or ellipse(x, y, 17.0, 9.5, 1.05, 1.55) < 0:
        return 'k'
    return None


def smile(x, y):
    return 'k' if arc(x, y, 13.0, 10.8, 7.0, 7.7, 22, 158) < 0.5 else None


def straight_mouth(x, y, left=8.0, right=18.0, row=18.5):
    return 'k' if segment(x, y, left, row, right, row) < 0.5 else None


def features(mood, x, y):
    if mood == 'smHappy':
        return dot_eyes(x, y) or smile(x, y)
    if mood == 'smIndifferent':
        return dot_eyes(x, y) or straight_mouth(x, y)
    if mood == 'smSad':
        if dot_eyes(x, y):
            return 'k'
        # The dark-yellow marks below the eyes, like tears about to fall.
        for ex in (10.0, 17.0):
            if arc(x, y, ex, 11.0, 1.6, 1.2, 20, 160) < 0.45:
                return 'o'
        return 'k' if arc(x, y, 13.0, 24.0, 7.0, 6.5, 215, 325) < 0.5 else None
    if mood == 'smShades':
        for lx in (6.5, 15.5):
            lens = box(x, y, lx, 7.5, lx + 5.0, 12.0, 1.0)
            if lens < -1:
                # Black lenses with a white glint in the upper corner.
                return 'w' if circle(x, y, lx + 1.6, 9.0, 0.55) < 0 else 'k'
            if lens < 0:
                return 'r'
        if segment(x, y, 11.5, 8.6, 15.5, 8.6) < 0.5:  # the bridge
            return 'r'
        if segment(x, y, 2.0, 8.0, 6.5, 8.0) < 0.5 or segment(x, y, 20.5, 8.0, 25.0, 8.0) < 0.5:
            return 'r'  # the arms, out to the rim of the face
        return smile(x, y)
    if mood == 'smTongue':
        if dot_eyes(x, y) or straight_mouth(x, y, 7.5, 18.5, 17.5):
            return 'k'
        t = box(x, y, 13.25, 17.0, 18.75, 23.25, 2.5)
        if t < -1 and y > 18:
            return 'm' if abs(x - 16.0) < 0.5 and y < 21.5 else 'r'  # the groove down the middle
        if t < 0 and y > 18:
            return 'k'
        return None
    if mood == 'smOoh':
        for ex in (9.0, 17.0):
            d = circle(x, y, ex, 10.0, 3.0)
            if d < 0:
                if d > -1 or circle(x, y, ex, 10.0, 1.0) < 0:
                    return 'k'
                return 'w'
        d = ellipse(x, y, 13.0, 19.5, 2.6, 3.1)
        if d < 0:
            return 'k' if d > -1 else 'm'
        return None
    raise ValueError(mood)


# ---- the program icon (32 x 32 at 1x) ----

# At 16 pixels there is no room for a sampled curve: each pixel is placed by hand.
ICON_16 = [
    'tttttkkkkkkttttt',
    'tttkkyyyyyykkttt',
    'ttkyywyyyyyyyktt',
    'tkywyyyyyyyyyykt',
    'tkyyykyyyykyyykt',
    'kyyyykyyyykyyyok',
    'kyyyyyyyyyyyyyok',
    'kyyyyyyyyyyyyyok',
    'kyykyyyyyyyykyok',
    'kyyykyyyyyykyyok',
    'kyyyykkkkkkyyook',
    'tkyyyyyyyyyyyokt',
    'tkoyyyyyyyyyookt',
    'ttkooyyyyyoooktt',
    'tttkkooooookkttt',
    'tttttkkkkkkttttt',
]
assert all(len(row) == 16 for row in ICON_16)

def icon(px):
    """The icon for a square of px pixels; small sizes get a simplified face with one-pixel lines."""
    s = px / 32.0
    # Lines are one 1x pixel wide down to 32 pixels, one device pixel below.
    w = 1.0 if s >= 1 else 1.0 / s
    cx = cy = 16.0
    r = 14.0 if s >= 1 else 15.0 - 0.5 / s

    def paint(x, y, s_, i, j):
        d = circle(x, y, cx, cy, r)
        if d >= 0:
            return 't'
        if d > -w:
            return 'k'
        # The shadow on the lower right and the glint on the upper left give the face its roundness.
        if s >= 0.65 and circle(x, y, cx - 2.2, cy - 2.2, r - 0.6) > 0:
            return 'o'
        if s >= 0.65 and arc(x, y, cx, cy, r - 4.0, r - 4.0, 200, 245) < 0.5 * w + (0.3 if s >= 1 else 0):
            return 'w'
        ey = 12.0 if s >= 1 else 12.5
        if ellipse(x, y, 12.0, ey, max(1.0, 0.55 / s), max(2.0, 1.2 / s)) < 0:
            return 'k'
        if ellipse(x, y, 20.0, ey, max(1.0, 0.55 / s), max(2.0, 1.2 / s)) < 0:
            return 'k'
        if arc(x, y, 16.0, 14.5, 9.0, 9.0, 20, 160) < 0.5 * w:
            return 'k'
        return 'y'
    return paint


# ---- the Directory button's picture: a folder, normal and disabled, 16 x 16 each at 1x ----

def dir_button(x, y, s, i, j):
    if x >= 16:
        # Disabled: the folder's outline embossed, white one pixel below and right of the grey.
        if folder(x - 16, y) == 'k':
            return 'g'
        if folder(x - 17, y - 1) == 'k':
            return 'w'
        return NONE
    return folder(x, y) or NONE


def folder(x, y):
    d = min(box(x, y, 1.0, 2.0, 8.0, 7.0, 1.0), box(x, y, 0.0, 4.0, 16.0, 14.0, 0.6))
    if d >= 0:
        return None
    if d > -1:
        return 'k'
    if y >= 12 or x >= 14:
        return 'o'
    if x < 2 or y < 4 or (y < 5 and x >= 7):
        return 'w'
    return 'y'


# ---- the installer's side picture (119 x 259 at 1x) ----

BELL_CX = 59.5
# The bell's half width at heights from the shoulder down to the lip.
BELL_PROFILE = [(39, 7), (41, 11), (44, 14.5), (48, 17.5), (53, 19.5), (60, 20), (90, 20.5),
                (100, 21.5), (106, 24), (110, 29), (113, 35), (115.5, 42), (117, 43)]


def bell_half_width(y):
    if y < BELL_PROFILE[0][0] or y > BELL_PROFILE[-1][0]:
        return None
    for (y0, w0), (y1, w1) in zip(BELL_PROFILE, BELL_PROFILE[1:]):
        if y0 <= y <= y1:
            t = (y - y0) / (y1 - y0)
            t = t * t * (3 - 2 * t)  # smooth between the points
            return w0 + (w1 - w0) * t
    return None


STARS = [(9, 6), (66, 5), (98, 9), (30, 14), (84, 22), (111, 27), (17, 33), (105, 52), (6, 58),
         (47, 49), (75, 28)]

# "TOCSIN" in strokes two pixels wide: each letter a list of segments and arcs, in 1x coordinates.
TEXT_TOP, TEXT_BOTTOM = 234.0, 247.0


def letters(x, y):
    t, b = TEXT_TOP + 1, TEXT_BOTTOM - 1
    mid = (t + b) / 2
    d = 99.0
    # T
    d = min(d, segment(x, y, 23, t, 31, t), segment(x, y, 27, t, 27, b))
    # O
    d = min(d, abs(box(x, y, 36.0, TEXT_TOP, 45.0, TEXT_BOTTOM, 3.0) + 1.0))
    # C
    cbox = abs(box(x, y, 49.0, TEXT_TOP, 58.0, TEXT_BOTTOM, 3.0) + 1.0)
    if not (x > 54 and t + 2.5 < y < b - 2.5):
        d = min(d, cbox)
    # S
    d = min(d, segment(x, y, 64, t, 70, t), arc(x, y, 64.5, t + 2.75, 2.5, 2.75, 90, 270),
            segment(x, y, 64.5, mid, 68.5, mid), arc(x, y, 68.5, b - 2.75, 2.5, 2.75, 270, 90),
            segment(x, y, 62, b, 68.5, b))
    # I
    d = min(d, segment(x, y, 76, t, 82, t), segment(x, y, 79, t, 79, b), segment(x, y, 76, b, 82, b))
    # N
    d = min(d, segment(x, y, 87, t, 87, b), segment(x, y, 95, t, 95, b), segment(x, y, 87, t, 95, b))
    return d


def setup_image(x, y, s, i, j):
    # Text, with a black shadow one pixel down and right.
    if TEXT_TOP - 1 < y < TEXT_BOTTOM + 2:
        if letters(x, y) < 1.0:
            return 'o' if y > TEXT_BOTTOM - 3.5 else 'y'
        if letters(x - 1, y - 1) < 1.0:
            return 'k'
    # The monitor's base and neck.
    base = box(x, y, 33.0, 212.0, 86.0, 217.0)
    if base < 0:
        return 'k' if base > -1 else ('w' if y < 214 else '.')
    neck = box(x, y, 50.0, 206.0, 69.0, 212.5)
    if neck < 0:
        if neck > -1:
            return 'k'
        return 'g' if x > 65 else '.'
    case = box(x, y, 20.0, 146.0, 99.0, 207.0, 1.0)
    if case < 0:
        return monitor(x, y, case, i, j)
    bell = bell_part(x, y, i, j)
    if bell:
        return bell
    for wave in waves(x, y):
        return wave
    for sx, sy in STARS:
        dx, dy = abs(x - sx - 0.5), abs(y - sy - 0.5)
        if dx < 0.5 and dy < 0.5:
            return 'w'
        if (dx < 0.5 and dy < 1.5) or (dy < 0.5 and dx < 1.5):
            return 'g' if (sx + sy) % 2 else '.'
    return background(y, i, j)


def background(y, i, j):
    if y < 4:
        return 'k'
    if y < 16:
        return dither('k', 'n', 0.25, i, j)
    if y < 48:
        return dither('k', 'n', 0.5, i, j)
    if y < 92:
        return dither('k', 'n', 0.5 + (y - 48) / 44 * 0.5, i, j)
    if y < 146:
        return dither('n', 'b', (y - 92) / 54, i, j)
    if y < 212:
        return 'b'
    if y < 216:
        return 't'
    if y < 226:
        return dither('t', 'n', 0.5, i, j)
    if y < 228:
        return dither('n', 't', 0.25, i, j)
    if y < 248:
        return 'n'
    if y < 252:
        return dither('n', 'k', 0.5 + (y - 248) / 4 * 0.5, i, j)
    return 'k'


def waves(x, y):
    # Three rings of sound on each side of the bell, cut to the height of its body.
    if not 51 <= y <= 108:
        return
    d = math.hypot(abs(x - 59.5), y - 80.0)
    if x < 59.5 and x > 30 or x > 59.5 and x < 89:
        return
    for radius, width, colour in ((46.5, 2.2, 'w'), (51.5, 2.6, 'c'), (56.5, 2.4, 't')):
        if abs(d - radius) < width / 2:
            yield colour


def bell_part(x, y, i, j):
    # The ring it hangs from.
    d = circle(x, y, BELL_CX, 32.0, 6.5)
    if d < 0 and circle(x, y, BELL_CX, 32.0, 3.0) > 0:
        if d > -1 or circle(x, y, BELL_CX, 32.0, 4.0) < 0:
            return 'k'
        return 'o' if x > BELL_CX + 1.5 else 'y'
    # The clapper below the lip.
    d = circle(x, y, BELL_CX, 127.5, 5.0)
    if d < 0:
        if d > -1:
            return 'k'
        if circle(x, y, BELL_CX - 1.8, 125.5, 1.0) < 0:
            return 'w'
        return 'o' if x - BELL_CX + (y - 127.5) > 1.5 else 'y'
    # The lip: a flat ring seen from the side.
    lip = ellipse(x, y, BELL_CX, 118.0, 43.0, 3.6)
    hw = bell_half_width(y)
    body = 99.0 if hw is None else max(abs(x - BELL_CX) - hw, 38.5 - y)
    edge = min(lip, body)
    if edge < 0:
        if edge > -1:
            return 'k'
        u = (x - BELL_CX) / (hw if hw else 43.0)
        if lip < 0 and y > 117.5:
            return dither('y', 'o', 0.5, i, j) if u > -0.3 else 'y'
        if lip < 0 and y > 115.5 and -0.9 < u < 0.2:
            return dither('y', 'w', 0.5, i, j)
        # Light from the upper left: a white stripe, yellow, then olive and maroon in the shadow.
        if -0.55 < u < -0.4:
            return 'w'
        if -0.65 < u < -0.3:
            return dither('y', 'w', 0.5, i, j)
        if u < 0.3:
            return 'y'
        if u < 0.45:
            return dither('y', 'o', 0.5, i, j)
        if u < 0.55:
            return 'o'
        if u < 0.62:
            return dither('o', 'm', 0.5, i, j)
        return 'm'
    return None


def monitor(x, y, case, i, j):
    if case > -1:
        return 'k'
    screen = box(x, y, 27.0, 154.0, 92.0, 196.0)
    if screen < 0:
        if screen > -1:
            return 'k'
        d = circle(x, y, 59.5, 176.0, 12.5)
        if d < 0:
            if d > -1:
                return 'k'
            if ellipse(x, y, 54.5, 171.5, 1.0, 1.6) < 0 or ellipse(x, y, 63.5, 171.5, 1.0, 1.6) < 0:
                return 'k'
            if arc(x, y, 59.5, 175.0, 7.2, 7.2, 25, 155) < 0.5:
                return 'k'
            if circle(x, y, 57.0, 173.5, 12.0) > 0:
                return 'o'
            return 'y'
        if y < 176:
            return dither('k', 'n', 0.5 + (y - 154) / 22 * 0.5, i, j)
        return 'n'
    # The bezel: lit on the left and top, shaded on the right and bottom, around the screen.
    if screen < 1 and (x > 91 or y > 195):
        return 'w'
    if screen < 1:
        return 'g'
    if x < 22 or y < 148:
        return 'w'
    if x > 97 or y > 205:
        return 'g'
    if box(x, y, 86.0, 200.0, 88.0, 201.5, 0.5) < 0:
        return 'L' if x < 87.5 else 'G'
    if 200.5 < y < 201.5 and 28 <= x < 44 and int(x) % 2 == 0:
        return 'g'
    return '.'


# ---- rendering and XPM text ----

def render(paint, width, height, scale, samples=1):
    """Rows of colours: a palette key per pixel, or an RGB tuple when blended from samples."""
    rows = []
    for j in range(height):
        row = []
        for i in range(width):
            if samples == 1:
                row.append(paint((i + 0.5) / scale, (j + 0.5) / scale, scale, i, j))
                continue
            acc = [0, 0, 0]
            for sj in range(samples):
                for si in range(samples):
                    k = paint((i + (si + 0.5) / samples) / scale, (j + (sj + 0.5) / samples) / scale,
                              scale, i * samples + si, j * samples + sj)
                    for c in range(3):
                        acc[c] += VGA[k][c]
            n = samples * samples
            # Rounded to steps of 17 so that the palette stays small.
            row.append(tuple(min(255, round(a / n / 17) * 17) for a in acc))
        rows.append(row)
    return rows


SYMBOLS = ('abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/=!?<>()[]{}_~^&%$#@:;'
           '|,.')


def xpm(name, rows, comment):
    used = []
    for row in rows:
        for p in row:
            if p not in used:
                used.append(p)
    if all(isinstance(p, str) for p in used):
        order = [k for k in list(VGA) + [NONE] if k in used]
        codes = {k: ('.' if k == NONE else k) for k in order}
        if NONE in used:
            # '.' is silver elsewhere; the Directory button has no silver, so '.' can be transparent.
            assert '.' not in used
        cpp = 1
    else:
        order = sorted(used)
        cpp = 1 if len(order) <= len(SYMBOLS) else 2
        codes = {}
        for n, p in enumerate(order):
            codes[p] = SYMBOLS[n] if cpp == 1 else SYMBOLS[n // len(SYMBOLS)] + SYMBOLS[n % len(SYMBOLS)]
    out = ['/* XPM */', '/* %s */' % comment, 'static const char* %s[] = {' % name,
           '"%d %d %d %d",' % (len(rows[0]), len(rows), len(order), cpp)]
    for p in order:
        if p == NONE:
            out.append('"%s c None",' % codes[p])
        elif isinstance(p, str):
            out.append('"%s c #%02X%02X%02X", /* %s */' % ((codes[p],) + VGA[p] + (NAMES[p],)))
        else:
            out.append('"%s c #%02X%02X%02X",' % ((codes[p],) + p))
    body = ['"%s"' % ''.join(codes[p] for p in row) for row in rows]
    out.append(',\n'.join(body))
    out.append('};')
    return '\n'.join(out) + '\n'


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources')
    os.makedirs(os.path.join(res, 'icons'), exist_ok=True)

    def write(path, text):
        with open(os.path.join(res, path), 'w') as f:
            f.write(text)

    for mood in ('smHappy', 'smSad', 'smShades', 'smTongue', 'smIndifferent', 'smOoh'):
        for s in (2, 3):
            rows = render(face(mood), 26 * s, 26 * s, s)
            write('%s@%dx.xpm' % (mood, s),
                  xpm('%s_%dx' % (mood, s), rows, 'The %s face drawn at %d times its size.' % (mood, s)))
    for s in (2, 3):
        rows = render(icon(32 * s), 32 * s, 32 * s, s)
        write('TocsinIcon@%dx.xpm' % s,
              xpm('TocsinIcon_%dx' % s, rows, 'The program icon drawn at %d times its size (%d pixels).'
                  % (s, 32 * s)))
    write('icons/tocsin-16.xpm', xpm('tocsin_16', [list(row) for row in ICON_16],
                                     'The program icon drawn for 16 pixels.'))
    for px in (22, 24, 48):
        rows = render(icon(px), px, px, px / 32.0)
        write('icons/tocsin-%d.xpm' % px,
              xpm('tocsin_%d' % px, rows, 'The program icon drawn for %d pixels.' % px))
    for px in (128, 256):
        rows = render(icon(px), px, px, px / 32.0, samples=4)
        write('icons/tocsin-%d.xpm' % px,
              xpm('tocsin_%d' % px, rows, 'The program icon drawn for %d pixels, edges blended.' % px))
    write('DirButton@2x.xpm', xpm('DirButton_2x', render(dir_button, 64, 32, 2),
                                  'The Directory button\'s folder at twice its size: normal, disabled.'))
    write('SetupImage@2x.xpm', xpm('SetupImage_2x', render(setup_image, 238, 518, 2),
                                   'The installer pages\' side picture at twice its size.'))


if __name__ == '__main__':
    main()
