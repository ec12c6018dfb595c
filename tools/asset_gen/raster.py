"""A small anti-aliased rasteriser for flat vector art, and a deterministic PNG writer.

Shapes are signed-distance functions in pixel units (negative inside); a pixel's coverage is
the distance at its centre mapped through a one-pixel ramp, which gives clean edges without
supersampling. Colours are straight RGBA with 0..255 channels and alpha 0..1; the canvas keeps
premultiplied floats and composites each shape "over" what is there.
"""

import math
import struct
import zlib


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


class Canvas:
    def __init__(self, width, height, background=None):
        self.width = width
        self.height = height
        n = width * height
        if background is None:
            self.r = [0.0] * n
            self.g = [0.0] * n
            self.b = [0.0] * n
            self.a = [0.0] * n
        else:
            cr, cg, cb, ca = rgba(background)
            self.r = [cr * ca] * n
            self.g = [cg * ca] * n
            self.b = [cb * ca] * n
            self.a = [ca] * n

    def fill(self, shape, color):
        """Composites the shape (see Shape) in one straight colour over the canvas."""
        cr, cg, cb, ca = rgba(color)
        x0, y0, x1, y1 = shape.bounds()
        x0 = max(0, int(math.floor(x0)) - 1)
        y0 = max(0, int(math.floor(y0)) - 1)
        x1 = min(self.width, int(math.ceil(x1)) + 1)
        y1 = min(self.height, int(math.ceil(y1)) + 1)
        distance = shape.distance
        r, g, b, a = self.r, self.g, self.b, self.a
        for y in range(y0, y1):
            py = y + 0.5
            row = y * self.width
            for x in range(x0, x1):
                d = distance(x + 0.5, py)
                if d >= 0.5:
                    continue
                cover = 1.0 if d <= -0.5 else 0.5 - d
                k = cover * ca
                i = row + x
                keep = 1.0 - k
                r[i] = cr * k + r[i] * keep
                g[i] = cg * k + g[i] * keep
                b[i] = cb * k + b[i] * keep
                a[i] = k + a[i] * keep

    def blit(self, other, dx, dy):
        """Composites another canvas over this one at an integer offset."""
        for y in range(other.height):
            ty = y + dy
            if ty < 0 or ty >= self.height:
                continue
            for x in range(other.width):
                tx = x + dx
                if tx < 0 or tx >= self.width:
                    continue
                j = y * other.width + x
                k = other.a[j]
                if k <= 0.0:
                    continue
                i = ty * self.width + tx
                keep = 1.0 - k
                self.r[i] = other.r[j] + self.r[i] * keep
                self.g[i] = other.g[j] + self.g[i] * keep
                self.b[i] = other.b[j] + self.b[i] * keep
                self.a[i] = k + self.a[i] * keep

    def crop(self, x0, y0, width, height):
        out = Canvas(width, height)
        for y in range(height):
            for x in range(width):
                i = (y0 + y) * self.width + x0 + x
                j = y * width + x
                out.r[j], out.g[j], out.b[j], out.a[j] = self.r[i], self.g[i], self.b[i], self.a[i]
        return out

    def pixels(self):
        """Straight 8-bit RGBA rows."""
        rows = []
        for y in range(self.height):
            row = bytearray()
            for x in range(self.width):
                i = y * self.width + x
                a = self.a[i]
                if a <= 1e-6:
                    row += b"\0\0\0\0"
                    continue
                row.append(int(round(clamp(self.r[i] / a, 0.0, 1.0) * 255)))
                row.append(int(round(clamp(self.g[i] / a, 0.0, 1.0) * 255)))
                row.append(int(round(clamp(self.b[i] / a, 0.0, 1.0) * 255)))
                row.append(int(round(clamp(a, 0.0, 1.0) * 255)))
            rows.append(row)
        return rows


def rgba(color):
    if len(color) == 3:
        return color[0] / 255.0, color[1] / 255.0, color[2] / 255.0, 1.0
    return color[0] / 255.0, color[1] / 255.0, color[2] / 255.0, float(color[3])


# Shapes: distance(x, y) in pixels and bounds() as (x0, y0, x1, y1); y grows downwards.

class Circle:
    def __init__(self, cx, cy, radius):
        self.cx, self.cy, self.radius = cx, cy, radius

    def distance(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.radius

    def bounds(self):
        r = self.radius
        return self.cx - r, self.cy - r, self.cx + r, self.cy + r


class Ellipse:
    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry

    def distance(self, x, y):
        # Scaled circle distance: exact enough for the gentle ellipses drawn here.
        dx = (x - self.cx) / self.rx
        dy = (y - self.cy) / self.ry
        return (math.hypot(dx, dy) - 1.0) * min(self.rx, self.ry)

    def bounds(self):
        return self.cx - self.rx, self.cy - self.ry, self.cx + self.rx, self.cy + self.ry


class Ring:
    def __init__(self, cx, cy, radius, thickness):
        self.cx, self.cy, self.radius, self.half = cx, cy, radius, thickness / 2.0

    def distance(self, x, y):
        return abs(math.hypot(x - self.cx, y - self.cy) - self.radius) - self.half

    def bounds(self):
        r = self.radius + self.half
        return self.cx - r, self.cy - r, self.cx + r, self.cy + r


class Arc:
    """A ring limited to the angles [a0, a1] (degrees, 0 = +x, clockwise as y grows down)."""

    def __init__(self, cx, cy, radius, thickness, a0, a1):
        self.ring = Ring(cx, cy, radius, thickness)
        self.a0, self.a1 = math.radians(a0), math.radians(a1)
        self.ends = [(cx + radius * math.cos(a), cy + radius * math.sin(a)) for a in (self.a0, self.a1)]

    def distance(self, x, y):
        ring = self.ring
        angle = math.atan2(y - ring.cy, x - ring.cx)
        mid = (self.a0 + self.a1) / 2.0
        span = (self.a1 - self.a0) / 2.0
        delta = (angle - mid + math.pi) % (2 * math.pi) - math.pi
        if abs(delta) <= span:
            return ring.distance(x, y)
        return min(math.hypot(x - ex, y - ey) for ex, ey in self.ends) - ring.half

    def bounds(self):
        return self.ring.bounds()


class Box:
    """A rectangle with rounded corners, given by its corners."""

    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.cx, self.cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
        self.hw, self.hh = (x1 - x0) / 2.0, (y1 - y0) / 2.0
        self.radius = min(radius, self.hw, self.hh)
        self.box = (x0, y0, x1, y1)

    def distance(self, x, y):
        r = self.radius
        qx = abs(x - self.cx) - self.hw + r
        qy = abs(y - self.cy) - self.hh + r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r

    def bounds(self):
        return self.box


class Segment:
    """A stroke of the given width between two points, with round caps."""

    def __init__(self, x0, y0, x1, y1, width):
        self.p0, self.p1, self.half = (x0, y0), (x1, y1), width / 2.0

    def distance(self, x, y):
        (ax, ay), (bx, by) = self.p0, self.p1
        px, py = x - ax, y - ay
        vx, vy = bx - ax, by - ay
        length2 = vx * vx + vy * vy
        t = 0.0 if length2 == 0 else clamp((px * vx + py * vy) / length2, 0.0, 1.0)
        return math.hypot(px - vx * t, py - vy * t) - self.half

    def bounds(self):
        (ax, ay), (bx, by) = self.p0, self.p1
        h = self.half
        return min(ax, bx) - h, min(ay, by) - h, max(ax, bx) + h, max(ay, by) + h


class Polygon:
    def __init__(self, points):
        self.points = list(points)

    def distance(self, x, y):
        pts = self.points
        n = len(pts)
        best = float("inf")
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            length2 = ex * ex + ey * ey
            t = 0.0 if length2 == 0 else clamp((wx * ex + wy * ey) / length2, 0.0, 1.0)
            dx, dy = wx - ex * t, wy - ey * t
            d2 = dx * dx + dy * dy
            if d2 < best:
                best = d2
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        d = math.sqrt(best)
        return -d if inside else d

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs), min(ys), max(xs), max(ys)


class Union:
    def __init__(self, *shapes):
        self.shapes = shapes

    def distance(self, x, y):
        return min(s.distance(x, y) for s in self.shapes)

    def bounds(self):
        bs = [s.bounds() for s in self.shapes]
        return min(b[0] for b in bs), min(b[1] for b in bs), max(b[2] for b in bs), max(b[3] for b in bs)


class Cut:
    """The first shape without the second."""

    def __init__(self, shape, hole):
        self.shape, self.hole = shape, hole

    def distance(self, x, y):
        return max(self.shape.distance(x, y), -self.hole.distance(x, y))

    def bounds(self):
        return self.shape.bounds()


class Clip:
    """The part of the first shape inside the second."""

    def __init__(self, shape, window):
        self.shape, self.window = shape, window

    def distance(self, x, y):
        return max(self.shape.distance(x, y), self.window.distance(x, y))

    def bounds(self):
        return self.shape.bounds()


# PNG: colour type by content (grey, RGB or RGBA), per-row filter chosen by the smallest sum
# of absolute differences, zlib level 9, no ancillary chunks, so the bytes depend on the
# pixels only.

def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _filter_rows(rows, bpp):
    out = bytearray()
    previous = bytearray(len(rows[0]))
    for row in rows:
        candidates = []
        n = len(row)
        sub = bytearray(n)
        up = bytearray(n)
        avg = bytearray(n)
        paeth = bytearray(n)
        for i in range(n):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            v = row[i]
            sub[i] = (v - a) & 255
            up[i] = (v - b) & 255
            avg[i] = (v - ((a + b) >> 1)) & 255
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
            paeth[i] = (v - predictor) & 255
        for kind, data in ((0, row), (1, sub), (2, up), (3, avg), (4, paeth)):
            score = sum(x if x < 128 else 256 - x for x in data)
            candidates.append((score, kind, data))
        score, kind, data = min(candidates, key=lambda c: (c[0], c[1]))
        out.append(kind)
        out += data
        previous = row
    return bytes(out)


def encode_png(canvas):
    rows = canvas.pixels()
    opaque = all(row[i] == 255 for row in rows for i in range(3, len(row), 4))
    grey = all(row[i] == row[i + 1] == row[i + 2] for row in rows for i in range(0, len(row), 4))
    if opaque and grey:
        rows = [bytearray(row[0::4]) for row in rows]
        color_type, bpp = 0, 1
    elif opaque:
        rows = [bytearray(b for i in range(0, len(row), 4) for b in row[i:i + 3]) for row in rows]
        color_type, bpp = 2, 3
    else:
        color_type, bpp = 6, 4
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, color_type, 0, 0, 0)
    data = zlib.compress(_filter_rows(rows, bpp), 9)
    return b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", data) + _chunk(b"IEND", b"")
