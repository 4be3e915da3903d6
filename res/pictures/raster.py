"""Small anti-aliased vector rasterizer and PNG/ICO/CUR writers in plain Python 3.

Shapes are signed distance functions in pixel units (negative inside). A pixel's coverage is
taken from the distance at its centre (clamped 0.5 - d), which gives a one-pixel smooth edge
for straight and curved outlines alike. Output is fully deterministic.
"""

import math
import struct
import zlib


# ---------------------------------------------------------------------------------------------
# Shapes
# ---------------------------------------------------------------------------------------------

class Shape:
    """Signed distance shape with a bounding box (x0, y0, x1, y1) in pixels."""

    def distance(self, x, y):
        raise NotImplementedError

    def bounds(self):
        raise NotImplementedError


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def distance(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r

    def bounds(self):
        return (self.cx - self.r, self.cy - self.r, self.cx + self.r, self.cy + self.r)


class RoundRect(Shape):
    def __init__(self, x0, y0, x1, y1, radius):
        self.cx, self.cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
        self.hw, self.hh = (x1 - x0) / 2.0, (y1 - y0) / 2.0
        self.r = min(radius, self.hw, self.hh)
        self.box = (x0, y0, x1, y1)

    def distance(self, x, y):
        qx = abs(x - self.cx) - (self.hw - self.r)
        qy = abs(y - self.cy) - (self.hh - self.r)
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - self.r

    def bounds(self):
        return self.box


class Capsule(Shape):
    """A segment with round ends, half-width r."""

    def __init__(self, x0, y0, x1, y1, r):
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, r
        self.dx, self.dy = x1 - x0, y1 - y0
        self.len2 = self.dx * self.dx + self.dy * self.dy

    def distance(self, x, y):
        px, py = x - self.x0, y - self.y0
        t = 0.0
        if self.len2 > 0.0:
            t = (px * self.dx + py * self.dy) / self.len2
            t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
        return math.hypot(px - t * self.dx, py - t * self.dy) - self.r

    def bounds(self):
        return (min(self.x0, self.x1) - self.r, min(self.y0, self.y1) - self.r,
                max(self.x0, self.x1) + self.r, max(self.y0, self.y1) + self.r)


class Polygon(Shape):
    """Closed polygon (even-odd inside test), optionally grown by `round` for soft corners."""

    def __init__(self, points, round_=0.0):
        self.points = list(points)
        self.round = round_

    def distance(self, x, y):
        pts = self.points
        n = len(pts)
        best = float("inf")
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            ex, ey = xi - xj, yi - yj
            wx, wy = x - xj, y - yj
            l2 = ex * ex + ey * ey
            t = 0.0 if l2 == 0.0 else max(0.0, min(1.0, (wx * ex + wy * ey) / l2))
            d = (wx - t * ex) ** 2 + (wy - t * ey) ** 2
            if d < best:
                best = d
            if (yi > y) != (yj > y):
                if x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    inside = not inside
            j = i
        d = math.sqrt(best)
        return (-d if inside else d) - self.round

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return (min(xs) - self.round, min(ys) - self.round, max(xs) + self.round, max(ys) + self.round)


class Union(Shape):
    """Union of shapes; parts far from a pixel are skipped by their bounding boxes."""

    def __init__(self, parts, pad=3.0):
        self.parts = [(p, p.bounds()) for p in parts]
        self.pad = pad

    def distance(self, x, y):
        best = self.pad
        pad = self.pad
        for part, (x0, y0, x1, y1) in self.parts:
            if x0 - pad <= x <= x1 + pad and y0 - pad <= y <= y1 + pad:
                d = part.distance(x, y)
                if d < best:
                    best = d
        return best

    def bounds(self):
        boxes = [b for _, b in self.parts]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))


class Grown(Shape):
    """The shape grown outward by `amount` pixels (negative shrinks)."""

    def __init__(self, shape, amount):
        self.shape, self.amount = shape, amount

    def distance(self, x, y):
        return self.shape.distance(x, y) - self.amount

    def bounds(self):
        x0, y0, x1, y1 = self.shape.bounds()
        a = max(self.amount, 0.0)
        return (x0 - a, y0 - a, x1 + a, y1 + a)


def polyline(points, r):
    """Stroke through the points with round joins and caps."""
    if len(points) == 1:
        return [Capsule(points[0][0], points[0][1], points[0][0], points[0][1], r)]
    return [Capsule(points[i][0], points[i][1], points[i + 1][0], points[i + 1][1], r)
            for i in range(len(points) - 1)]


def arc_points(cx, cy, rx, ry, start_deg, end_deg, steps=None):
    """Points of an elliptic arc; angles in degrees, 0 = right, counter-clockwise on screen (y down)."""
    span = end_deg - start_deg
    if steps is None:
        steps = max(4, int(abs(span) / 7.5))
    pts = []
    for i in range(steps + 1):
        a = math.radians(start_deg + span * i / steps)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return pts


# ---------------------------------------------------------------------------------------------
# Canvas
# ---------------------------------------------------------------------------------------------

class Canvas:
    """Premultiplied RGBA floats in 0..1, row-major, top-down."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [0.0] * (width * height * 4)

    def _rows(self, shape):
        x0, y0, x1, y1 = shape.bounds()
        return (max(0, int(math.floor(x0 - 1))), max(0, int(math.floor(y0 - 1))),
                min(self.width, int(math.ceil(x1 + 1))), min(self.height, int(math.ceil(y1 + 1))))

    def fill(self, shape, color, opacity=1.0):
        """Composites `color` (r, g, b[, a] in 0..255, or a function (x, y) -> colour) over the
        canvas where the shape covers it."""
        ix0, iy0, ix1, iy1 = self._rows(shape)
        px = self.px
        w = self.width
        solid = not callable(color)
        if solid:
            r, g, b, a = _rgba(color)
        for y in range(iy0, iy1):
            cy = y + 0.5
            for x in range(ix0, ix1):
                d = shape.distance(x + 0.5, cy)
                cov = 0.5 - d
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                if not solid:
                    r, g, b, a = _rgba(color(x + 0.5, cy))
                sa = a * cov * opacity
                i = (y * w + x) * 4
                k = 1.0 - sa
                px[i] = r * sa + px[i] * k
                px[i + 1] = g * sa + px[i + 1] * k
                px[i + 2] = b * sa + px[i + 2] * k
                px[i + 3] = sa + px[i + 3] * k

    def erase(self, shape):
        """Cuts the shape out of what is drawn (punches transparency)."""
        ix0, iy0, ix1, iy1 = self._rows(shape)
        px = self.px
        w = self.width
        for y in range(iy0, iy1):
            for x in range(ix0, ix1):
                cov = 0.5 - shape.distance(x + 0.5, y + 0.5)
                if cov <= 0.0:
                    continue
                k = 1.0 - min(cov, 1.0)
                i = (y * w + x) * 4
                px[i] *= k
                px[i + 1] *= k
                px[i + 2] *= k
                px[i + 3] *= k

    def rgba_bytes(self):
        """Straight (non-premultiplied) RGBA bytes, top-down."""
        out = bytearray(self.width * self.height * 4)
        px = self.px
        for i in range(0, len(px), 4):
            a = px[i + 3]
            if a <= 0.0:
                continue
            a8 = int(round(min(a, 1.0) * 255))
            if a8 == 0:
                continue
            out[i] = _clamp8(px[i] / a * 255)
            out[i + 1] = _clamp8(px[i + 1] / a * 255)
            out[i + 2] = _clamp8(px[i + 2] / a * 255)
            out[i + 3] = a8
        return bytes(out)


def _rgba(color):
    if len(color) == 3:
        return color[0] / 255.0, color[1] / 255.0, color[2] / 255.0, 1.0
    return color[0] / 255.0, color[1] / 255.0, color[2] / 255.0, color[3] / 255.0


def _clamp8(v):
    v = int(round(v))
    return 0 if v < 0 else (255 if v > 255 else v)


def hex_color(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


def mix(c1, c2, t):
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


# ---------------------------------------------------------------------------------------------
# File formats
# ---------------------------------------------------------------------------------------------

def _png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(width, height, rgba):
    """RGBA 8-bit PNG with the row filter that makes each row smallest."""
    stride = width * 4
    raw = bytearray()
    prev = bytes(stride)
    for y in range(height):
        row = rgba[y * stride:(y + 1) * stride]
        best = None
        for ftype in range(5):
            f = _png_filter(ftype, row, prev)
            score = sum(v if v < 128 else 256 - v for v in f)
            if best is None or score < best[0]:
                best = (score, ftype, f)
        raw.append(best[1])
        raw += best[2]
        prev = row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", ihdr) +
            _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _png_chunk(b"IEND", b""))


def _png_filter(ftype, row, prev):
    n = len(row)
    out = bytearray(n)
    if ftype == 0:
        return bytes(row)
    for i in range(n):
        a = row[i - 4] if i >= 4 else 0
        b = prev[i]
        c = prev[i - 4] if i >= 4 else 0
        if ftype == 1:
            p = a
        elif ftype == 2:
            p = b
        elif ftype == 3:
            p = (a + b) >> 1
        else:
            pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
            p = a if (pa <= pb and pa <= pc) else (b if pb <= pc else c)
        out[i] = (row[i] - p) & 0xFF
    return bytes(out)


def bmp_entry_bytes(width, height, rgba):
    """Icon image as a 32-bit BGRA DIB with alpha, followed by its AND mask (1 = transparent)."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, width * height * 4, 0, 0, 0, 0)
    color = bytearray()
    for y in range(height - 1, -1, -1):
        for x in range(width):
            i = (y * width + x) * 4
            color += bytes((rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(width):
            if rgba[(y * width + x) * 4 + 3] == 0:
                row[x >> 3] |= 0x80 >> (x & 7)
        mask += row
    return header + bytes(color) + bytes(mask)


def directory_byte(size):
    """Directory entries keep a side in one byte; 256 is written as 0, the format's own rule.
    A side above 256 is written as 255, so that loaders rank the entry next to the request:
    Wine ranks an entry written (0, 69) as 0 wide and would pick a 200 x 46 image for a
    300 x 69 request and stretch it up. The image itself keeps its real size."""
    if size == 256:
        return 0
    return min(size, 255)


def icon_file_bytes(images, hotspots=None):
    """images: list of (width, height, payload bytes). Writes an .ico, or a .cur when a list of
    hotspots (x, y), one per image, is given."""
    kind = 2 if hotspots else 1
    out = bytearray(struct.pack("<HHH", 0, kind, len(images)))
    offset = 6 + 16 * len(images)
    for index, (width, height, payload) in enumerate(images):
        fields = hotspots[index] if hotspots else (1, 32)  # cursor: hotspot; icon: planes, bits
        out += struct.pack("<BBBBHHII", directory_byte(width), directory_byte(height), 0, 0,
                           fields[0], fields[1], len(payload), offset)
        offset += len(payload)
    for _, _, payload in images:
        out += payload
    return bytes(out)
