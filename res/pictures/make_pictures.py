#!/usr/bin/env python3
"""Draws the program's pictures and writes them as .ico/.cur files beside this script.

    python3 res/pictures/make_pictures.py [--preview DIR]

Every picture is drawn from vectors at each size it is stored in, so nothing is scaled.
The sizes are those the program asks for at 96 and 144 dots per inch (logical size x 1 and
x 1.5): the system then only ever scales down (for other resolutions) and never up.
Entries up to 32 pixels are 32-bit DIBs with alpha (readable by every Windows); larger ones
are PNG-compressed (Windows Vista and later, Wine), which keeps the executable small.
With --preview, every image is also written as a PNG into DIR for a quick look.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # keep the resource folder free of caches
sys.path.insert(0, HERE)

from raster import (Canvas, Capsule, Circle, Polygon, RoundRect, Union, Grown, arc_points,
                    polyline, hex_color, mix, png_bytes, bmp_entry_bytes, icon_file_bytes)
import strokefont

# ---------------------------------------------------------------------------------------------
# Palette
# ---------------------------------------------------------------------------------------------

WHITE = (255, 255, 255, 255)
BAR_EMPTY = hex_color("C3C9D1")
BAR_OFF = hex_color("D7DBE0")
LEVEL_COLORS = {1: hex_color("E53935"), 2: hex_color("F57C00"), 3: hex_color("F2B600"),
                4: hex_color("7CB342"), 5: hex_color("2E9E44")}
RED = hex_color("E53935")
BLUE_TOP, BLUE_BOTTOM = hex_color("2A8CF0"), hex_color("1460C4")


# ---------------------------------------------------------------------------------------------
# Signal pictures: five rising bars, the first `level` of them coloured
# ---------------------------------------------------------------------------------------------

SIGNAL_SIZE = 192  # logical design size


def bar_rects(s):
    """Rectangles of the five bars at scale s (design units of 192). The bars end well above the
    picture's bottom edge: the connection button sits in the main window below the picture's top
    at fewer dialog units than the picture is tall at every resolution, and the free rows stay
    transparent, so the button is never covered."""
    width, gap, left, bottom = 26.0, 9.0, 15.0, 150.0
    heights = [29.6, 55.7, 81.8, 107.9, 134.0]
    rects = []
    for i, h in enumerate(heights):
        x0 = left + i * (width + gap)
        rects.append((x0 * s, (bottom - h) * s, (x0 + width) * s, bottom * s))
    return rects


def draw_signal(size, level):
    s = size / SIGNAL_SIZE
    canvas = Canvas(size, size)
    color = LEVEL_COLORS.get(level)
    for i, (x0, y0, x1, y1) in enumerate(bar_rects(s)):
        filled = color is not None and i < level
        canvas.fill(RoundRect(x0, y0, x1, y1, 6 * s), color if filled else BAR_EMPTY)
    return canvas


def draw_no_device(size):
    s = size / SIGNAL_SIZE
    canvas = Canvas(size, size)
    for x0, y0, x1, y1 in bar_rects(s):
        canvas.fill(RoundRect(x0, y0, x1, y1, 6 * s), BAR_OFF)
    # A red badge with a white cross in the free corner above the low bars.
    cx, cy, r = 52 * s, 48 * s, 38 * s
    canvas.erase(Circle(cx, cy, r + 7 * s))
    canvas.fill(Circle(cx, cy, r), RED)
    arm = 15 * s
    cross = Union([Capsule(cx - arm, cy - arm, cx + arm, cy + arm, 6.5 * s),
                   Capsule(cx - arm, cy + arm, cx + arm, cy - arm, 6.5 * s)])
    canvas.fill(cross, WHITE)
    return canvas


# ---------------------------------------------------------------------------------------------
# Connection button: a flat rounded button with a power symbol and its action
# ---------------------------------------------------------------------------------------------

BUTTON_W, BUTTON_H = 200, 46

BUTTON_STATES = {
    # name: (fill, edge, ink, text)
    "connect": (hex_color("1E7FE0"), hex_color("1769BD"), WHITE, "Connect"),
    "disconnect": (hex_color("D93A30"), hex_color("B72F27"), WHITE, "Disconnect"),
    "disconnecting": (hex_color("E8890C"), hex_color("C7740A"), WHITE, "Disconnecting..."),
    "unavailable": (hex_color("E3E5E8"), hex_color("C9CDD2"), hex_color("A2A8B0"), "Connect"),
}


def power_symbol(cx, cy, r, weight):
    ring = arc_points(cx, cy, r, r, 122, 418)
    return Union(polyline(ring, weight / 2) + [Capsule(cx, cy - r - weight * 0.35, cx, cy - r * 0.2, weight / 2)])


def draw_button(width, height, state):
    s = width / BUTTON_W
    fill, edge, ink, text = BUTTON_STATES[state]
    canvas = Canvas(width, height)
    outer = RoundRect(0.5 * s, 0.5 * s, width - 0.5 * s, height - 0.5 * s, 9 * s)
    canvas.fill(outer, edge)
    inner = RoundRect(1.5 * s, 1.5 * s, width - 1.5 * s, height - 1.5 * s, 8 * s)
    top, bottom = mix(fill, WHITE, 0.10), fill
    canvas.fill(inner, lambda x, y: mix(top, bottom, min(1.0, max(0.0, y / height))))

    icon_r, icon_w = 9.0 * s, 3.2 * s
    cap = 15.0 * s
    weight = 0.21
    gap = 10.0 * s
    text_w = strokefont.text_width(text, weight) * cap
    icon_w_total = 2 * icon_r + icon_w
    available = width - 2 * 14 * s - icon_w_total - gap
    if text_w > available:  # long captions get a smaller cap height
        cap *= available / text_w
        text_w = available
    total = icon_w_total + gap + text_w
    left = (width - total) / 2
    centre_y = height / 2
    canvas.fill(power_symbol(left + icon_w_total / 2, centre_y + 0.6 * s, icon_r, icon_w), ink)
    baseline = centre_y + cap / 2
    canvas.fill(strokefont.text_shape(text, left + icon_w_total + gap, baseline, cap, weight), ink)
    return canvas


# ---------------------------------------------------------------------------------------------
# Warning symbols: nearly reached (amber triangle) and reached (red disc)
# ---------------------------------------------------------------------------------------------

def exclamation(size, top, bottom, dot_top):
    """The mark's bar and dot snapped to whole pixels (design units of 16), so that the small
    sizes stay sharp: an even stroke width keeps it centred in an even-sized icon."""
    s = size / 16.0
    w = 2 * max(1, int(round(0.95 * s)))
    x0 = size / 2 - w / 2
    radius = 0.0 if size < 32 else w * 0.3
    y0, y1, d0 = round(top * s), round(bottom * s), round(dot_top * s)
    return Union([RoundRect(x0, y0, x0 + w, y1, radius), RoundRect(x0, d0, x0 + w, d0 + w, radius)])


def draw_warning_nearly(size):
    s = size / 16.0
    canvas = Canvas(size, size)
    tri = Polygon([(8 * s, 1.6 * s), (15.0 * s, 14.2 * s), (1.0 * s, 14.2 * s)], round_=0.8 * s)
    canvas.fill(tri, hex_color("C98A00"))
    canvas.fill(Grown(tri, -0.85 * s), hex_color("FFB400"))
    canvas.fill(exclamation(size, 5.0, 10.0, 11.0), hex_color("2B2B2B"))
    return canvas


def draw_warning_reached(size):
    s = size / 16.0
    canvas = Canvas(size, size)
    canvas.fill(Circle(8 * s, 8 * s, 7.5 * s), hex_color("B3261E"))
    canvas.fill(Circle(8 * s, 8 * s, 6.65 * s), RED)
    canvas.fill(exclamation(size, 3.0, 9.0, 10.5), WHITE)
    return canvas


# ---------------------------------------------------------------------------------------------
# Application icon: blue tile with signal bars, and "4G" where there is room for it
# ---------------------------------------------------------------------------------------------

# Bars of the small sizes laid out in whole pixels: (width, gap, left, bottom, tops).
SMALL_APP_BARS = {16: (3, 1, 3, 13, (10, 7, 3)),
                  20: (4, 1, 3, 16, (12, 8, 4)),
                  24: (4, 2, 4, 19, (15, 10, 5))}


def draw_app(size):
    s = size / 32.0
    canvas = Canvas(size, size)
    tile = RoundRect(1 * s, 1 * s, 31 * s, 31 * s, 6.5 * s)
    canvas.fill(tile, lambda x, y: mix(BLUE_TOP, BLUE_BOTTOM, min(1.0, max(0.0, y / size))))
    if size in SMALL_APP_BARS:
        width, gap, left, bottom, tops = SMALL_APP_BARS[size]
        for i, top in enumerate(tops):
            x0 = left + i * (width + gap)
            canvas.fill(RoundRect(x0, top, x0 + width, bottom, 0.6), WHITE)
        return canvas
    # Edges rounded to whole pixels at every size.
    for x0, y0 in ((17.0, 22.0), (21.0, 18.5), (25.0, 15.0)):
        edges = [round(v * s) for v in (x0, y0, x0 + 3.0, 26.5)]
        canvas.fill(RoundRect(edges[0], edges[1], edges[2], edges[3], 0.3 * s), WHITE)
    canvas.fill(strokefont.text_shape("4G", 4.5 * s, 14.0 * s, 9.0 * s, 0.21), WHITE)
    return canvas


# ---------------------------------------------------------------------------------------------
# Hand cursor: pointing hand, fingertip at the hotspot
# ---------------------------------------------------------------------------------------------

CURSOR_SIZES = (32, 48)  # SM_CXCURSOR at 96 and 144 DPI


def hand_layout(size):
    """Finger edges, outline and hotspot in whole pixels for a cursor of `size` (designed at 32),
    so that the outline stays sharp at each size."""
    u = size / 32.0
    finger = int(round(5 * u))       # width of each finger
    line = max(1, int(round(u)))     # outline width
    left = int(round(9 * u))         # left edge of the index finger
    hotspot = (left + (finger - 1) // 2, line)
    return u, finger, line, left, hotspot


def draw_hand(size):
    canvas = Canvas(size, size)
    u, finger, line, left, hotspot = hand_layout(size)
    r = finger / 2.0
    columns = [left + i * finger for i in range(5)]  # edges of index, middle, ring, little
    tops = [line, round(10 * u), round(11 * u), round(13 * u)]
    lows = [17 * u, 18 * u, 19 * u, 20 * u]
    parts = [Capsule(columns[i] + r, tops[i] + r, columns[i] + r, lows[i], r) for i in range(4)]
    parts.append(RoundRect(columns[0], round(16 * u), columns[4], round(29 * u), 4 * u))  # palm
    parts.append(Capsule(6.5 * u, 18 * u, columns[0] + 1.5 * u, 23.5 * u, 2.5 * u))        # thumb
    hand = Union(parts)
    canvas.fill(Grown(hand, line), (0, 0, 0, 255))
    canvas.fill(hand, WHITE)
    ink = (0, 0, 0, 255)
    for i in range(1, 4):  # creases between the folded fingers
        top = tops[i] + round(2 * u)
        canvas.fill(RoundRect(columns[i], top, columns[i] + 1, top + round(4 * u), 0.0), ink)
    return canvas, hotspot


# ---------------------------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------------------------

def entry(canvas, cursor):
    rgba = canvas.rgba_bytes()
    w, h = canvas.width, canvas.height
    # Cursors stay DIBs at every size: older loaders read PNG only in icons.
    dib = cursor or max(w, h) <= 32
    payload = bmp_entry_bytes(w, h, rgba) if dib else png_bytes(w, h, rgba)
    return (w, h, payload), rgba


def scaled(logical, factor):
    return int(logical * factor)


DPI_FACTORS = (1.0, 1.5)
APP_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
WARNING_SIZES = (16, 20, 24, 32, 48)

SIGNAL_FILES = {  # file: drawing
    "signal0.ico": lambda n: draw_signal(n, 0),
    "signal1.ico": lambda n: draw_signal(n, 1),
    "signal2.ico": lambda n: draw_signal(n, 2),
    "signal3.ico": lambda n: draw_signal(n, 3),
    "signal4.ico": lambda n: draw_signal(n, 4),
    "signal5.ico": lambda n: draw_signal(n, 5),
    "nodevice.ico": draw_no_device,
}


def pictures():
    """(file name, [canvas per size], [hotspot per size] or None)."""
    out = []
    out.append(("app.ico", [draw_app(n) for n in APP_SIZES], None))
    for name, draw in SIGNAL_FILES.items():
        out.append((name, [draw(scaled(SIGNAL_SIZE, f)) for f in DPI_FACTORS], None))
    for state in BUTTON_STATES:
        out.append(("button_%s.ico" % state,
                    [draw_button(scaled(BUTTON_W, f), scaled(BUTTON_H, f), state) for f in DPI_FACTORS], None))
    out.append(("warning_nearly.ico", [draw_warning_nearly(n) for n in WARNING_SIZES], None))
    out.append(("warning_reached.ico", [draw_warning_reached(n) for n in WARNING_SIZES], None))
    hands = [draw_hand(n) for n in CURSOR_SIZES]
    out.append(("hand.cur", [canvas for canvas, _ in hands], [hotspot for _, hotspot in hands]))
    return out


def main(argv):
    preview = None
    if len(argv) >= 2 and argv[0] == "--preview":
        preview = argv[1]
        os.makedirs(preview, exist_ok=True)
    for name, canvases, hotspots in pictures():
        entries = []
        for canvas in canvases:
            item, rgba = entry(canvas, hotspots is not None)
            entries.append(item)
            if preview:
                base = os.path.splitext(name)[0]
                with open(os.path.join(preview, "%s_%dx%d.png" % (base, canvas.width, canvas.height)), "wb") as f:
                    f.write(png_bytes(canvas.width, canvas.height, rgba))
        data = icon_file_bytes(entries, hotspots)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        print("%-24s %7d bytes  %s" % (name, len(data), ", ".join("%dx%d" % (c.width, c.height) for c in canvases)))


if __name__ == "__main__":
    main(sys.argv[1:])
