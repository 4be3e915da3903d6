"""A tiny rounded stroke font for the few letters the pictures need.

Glyphs are polylines in units of the cap height (1.0), y up from the baseline, x from the
glyph's left edge; each glyph has an advance width. Strokes are drawn as round-capped
capsules, which gives a friendly geometric sans look at any size.
"""

from raster import arc_points, polyline, Union

X_HEIGHT = 0.74


def _ell(cx, cy, rx, ry, a0, a1):
    # arc_points works on screen coordinates (y down); glyphs are y up, so mirror the angles.
    return [(x, 2 * cy - y) for x, y in arc_points(cx, cy, rx, ry, a0, a1)]


def _glyphs():
    xh = X_HEIGHT
    r = xh / 2
    g = {}
    g["C"] = (0.86, [_ell(0.45, 0.5, 0.45, 0.5, 48, 312)])
    g["D"] = (0.90, [[(0.28, 0.0), (0.0, 0.0), (0.0, 1.0), (0.28, 1.0)] + _ell(0.28, 0.5, 0.5, 0.5, 90, -90)[1:] + [(0.28, 0.0)]])
    g["G"] = (0.94, [_ell(0.46, 0.5, 0.46, 0.5, 44, 350) + [(0.92, 0.42), (0.58, 0.42)]])
    g["o"] = (0.74, [_ell(0.37, r, 0.37, r, 0, 360)])
    g["c"] = (0.68, [_ell(0.36, r, 0.36, r, 42, 318)])
    g["e"] = (0.74, [[(0.04, r), (0.72, r)] + _ell(0.37, r, 0.35, r, 0, 322)[1:]])
    g["n"] = (0.68, [[(0.0, 0.0), (0.0, xh)], [(0.0, 0.44)] + _ell(0.28, 0.44, 0.28, 0.30, 180, 0)[1:] + [(0.56, 0.0)]])
    g["t"] = (0.46, [[(0.16, 0.98), (0.16, 0.16)] + _ell(0.36, 0.16, 0.20, 0.16, 180, 270)[1:] + [(0.42, 0.0)], [(0.0, xh), (0.40, xh)]])
    g["i"] = (0.22, [[(0.0, 0.0), (0.0, xh)], [(0.0, 1.0)]])
    # s: upper bowl from the top right round the left to the middle, lower bowl round the right.
    upper = _ell(0.30, xh * 0.75, 0.27, xh * 0.25, 25, 270)
    lower = _ell(0.30, xh * 0.25, 0.28, xh * 0.25, 90, -155)
    g["s"] = (0.62, [upper + lower[1:]])
    g["g"] = (0.74, [_ell(0.36, r, 0.36, r, 0, 360),
                     [(0.72, xh), (0.72, -0.02)] + _ell(0.38, -0.02, 0.34, 0.26, 0, -150)[1:]])
    g["."] = (0.22, [[(0.0, 0.0)]])
    g["4"] = (0.78, [[(0.56, 0.0), (0.56, 1.0), (0.0, 0.30), (0.76, 0.30)]])
    g[" "] = (0.35, [])
    return g


GLYPHS = _glyphs()
SPACING = 0.22  # gap between glyphs, besides the stroke itself


def text_width(text, weight):
    """Width in cap-height units from the first ink to the last, round stroke ends included."""
    if not text:
        return 0.0
    advances = sum(GLYPHS[ch][0] for ch in text[:-1]) + SPACING * (len(text) - 1)
    return advances + _ink_width(text[-1]) + weight


def _ink_width(ch):
    xs = [p[0] for line in GLYPHS[ch][1] for p in line]
    return max(xs) if xs else GLYPHS[ch][0]


def text_shape(text, left, baseline, cap_height, weight):
    """Union of the strokes of `text`; `left` is where the ink starts, `weight` the stroke
    width in cap-height units."""
    r = weight * cap_height / 2
    x = left + r
    parts = []
    for ch in text:
        advance, lines = GLYPHS[ch]
        for line in lines:
            pts = [(x + px * cap_height, baseline - py * cap_height) for px, py in line]
            parts += polyline(pts, r)
        x += (advance + SPACING) * cap_height
    return Union(parts)
