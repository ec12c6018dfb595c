"""The game's pictures: one flat style, a small palette, shapes only."""

import math
import random

from raster import Arc, Box, Canvas, Circle, Clip, Cut, Ellipse, Polygon, Ring, Segment, Union

# The palette. The scenes' own clear colour is (181, 220, 225); everything is tuned to it.
SKY = (181, 220, 225)
WALL = (164, 209, 217)
WALL_LIGHT = (198, 233, 237)
WALL_DEEP = (140, 191, 202)
INK = (46, 58, 89)
TEAL = (58, 175, 169)
TEAL_LIGHT = (120, 214, 200)
TEAL_DARK = (36, 122, 128)
CREAM = (255, 246, 229)
CREAM_DEEP = (238, 220, 196)
SUN = (255, 200, 87)
SUN_LIGHT = (255, 226, 150)
SUN_DEEP = (222, 150, 52)
CORAL = (255, 107, 107)
CORAL_LIGHT = (255, 150, 140)
CORAL_DEEP = (208, 72, 82)
PLUM = (104, 86, 150)
PLUM_DEEP = (74, 60, 112)
WOOD = (201, 140, 88)
WOOD_LIGHT = (230, 178, 120)
WOOD_DEEP = (150, 98, 62)
WHITE = (255, 255, 255)


def alpha(color, a):
    return (color[0], color[1], color[2], a)


# --- the hero and its shards -------------------------------------------------------------

def draw_hero(size):
    """A round walker: a sunny ball with a face looking ahead."""
    c = Canvas(size, size)
    k = size / 78.0
    mid = size / 2.0
    c.fill(Circle(mid, mid, 38.5 * k), INK)
    c.fill(Circle(mid, mid, 34.5 * k), SUN)
    c.fill(Clip(Circle(mid, mid, 34.5 * k), Circle(mid - 8 * k, mid - 10 * k, 30 * k)), SUN_LIGHT)
    for ex in (-9.0, 11.0):
        c.fill(Ellipse(mid + ex * k, mid - 4 * k, 5.2 * k, 7.2 * k), INK)
        c.fill(Circle(mid + (ex + 1.8) * k, mid - 6.5 * k, 2.0 * k), WHITE)
    c.fill(Ellipse(mid - 19 * k, mid + 8 * k, 5 * k, 3.2 * k), alpha(CORAL, 0.75))
    c.fill(Ellipse(mid + 21 * k, mid + 8 * k, 5 * k, 3.2 * k), alpha(CORAL, 0.75))
    c.fill(Arc(mid + 1 * k, mid + 5 * k, 8 * k, 3.2 * k, 25, 155), INK)
    return c


# Which ninth of the hero each shard is: it flies the way its piece faces (the game's launch
# velocities by image number).
SHARD_CELLS = {1: (0, 1), 2: (0, 0), 3: (1, 0), 4: (2, 0), 5: (2, 1), 6: (2, 2), 7: (0, 2), 8: (1, 2), 9: (1, 1)}


def draw_shards(hero):
    piece = hero.width // 3
    return {n: hero.crop(col * piece, row * piece, piece, piece) for n, (col, row) in SHARD_CELLS.items()}


# --- floors, enemies and the ceiling --------------------------------------------------------

def draw_bands(width, height, bands):
    """Horizontal bands only: floor pieces are stretched sideways to any width."""
    c = Canvas(width, height)
    for y0, y1, color in bands:
        c.fill(Box(0, y0, width, y1), color)
    return c


def draw_platform():
    return draw_bands(64, 32, [(0, 32, TEAL), (0, 6, TEAL_LIGHT), (6, 8, WHITE + (0.35,)), (26, 32, TEAL_DARK)])


def draw_block():
    return draw_bands(64, 32, [(0, 32, SUN), (0, 6, SUN_LIGHT), (13, 15, SUN_DEEP), (20, 22, SUN_DEEP),
                               (27, 32, SUN_DEEP)])


def draw_spike():
    """A spike on a short post: the spike's base sits on the sprite's middle line, as its body."""
    w, h = 44, 72
    c = Canvas(w, h)
    c.fill(Box(8, 34, 36, 72, 4), INK)
    c.fill(Box(8, 34, 36, 40, 3), PLUM)
    apex = (22, 6)
    c.fill(Polygon([(2, 36), apex, (42, 36)]), CORAL)
    c.fill(Polygon([(2, 36), apex, (22, 36)]), CORAL_LIGHT)
    return c


def draw_spike_row(teeth):
    """A row of spikes on a bar; the whole picture is deadly, as its body is the sprite's box."""
    tooth = 32
    w, h = tooth * teeth, 48
    c = Canvas(w, h)
    for i in range(teeth):
        x = i * tooth
        c.fill(Polygon([(x + 1, 38), (x + tooth / 2.0, 2), (x + tooth - 1, 38)]), CORAL)
        c.fill(Polygon([(x + 1, 38), (x + tooth / 2.0, 2), (x + tooth / 2.0, 38)]), CORAL_LIGHT)
    c.fill(Box(0, 34, w, 48, 5), INK)
    c.fill(Box(0, 34, w, 38, 2), PLUM)
    return c


def draw_crate():
    c = Canvas(64, 64)
    c.fill(Box(1, 1, 63, 63, 9), WOOD_DEEP)
    c.fill(Box(5, 5, 59, 59, 6), WOOD)
    c.fill(Box(11, 11, 53, 53, 4), WOOD_LIGHT)
    c.fill(Clip(Segment(14, 50, 50, 14, 9), Box(11, 11, 53, 53)), WOOD)
    c.fill(Box(5, 5, 59, 10, 3), alpha(WHITE, 0.3))
    return c


def draw_walker():
    """The moving enemy: a plum blob with one eye looking right (mirrored when it walks left)."""
    c = Canvas(64, 64)
    c.fill(Ellipse(22, 58, 8, 5), PLUM_DEEP)
    c.fill(Ellipse(44, 58, 8, 5), PLUM_DEEP)
    c.fill(Circle(32, 31, 28), PLUM_DEEP)
    c.fill(Circle(32, 31, 25), PLUM)
    c.fill(Clip(Circle(32, 31, 25), Circle(26, 24, 20)), alpha(WHITE, 0.12))
    c.fill(Circle(39, 28, 11), WHITE)
    c.fill(Circle(43, 29, 5.5), INK)
    c.fill(Segment(27, 14, 47, 19, 4.5), INK)
    for x in (14, 22, 30):
        c.fill(Polygon([(x, 6), (x + 4, 13), (x - 3, 13)]), PLUM_DEEP)
    return c


def draw_ceiling():
    w, h = 640, 48
    c = Canvas(w, h)
    c.fill(Box(0, 0, w, 22), INK)
    c.fill(Box(0, 18, w, 22), PLUM)
    tooth = 32
    for i in range(w // tooth):
        x = i * tooth
        c.fill(Polygon([(x + 2, 21), (x + tooth - 2, 21), (x + tooth / 2.0, 46)]), CORAL)
        c.fill(Polygon([(x + 2, 21), (x + tooth / 2.0, 21), (x + tooth / 2.0, 46)]), CORAL_LIGHT)
    return c


# --- backgrounds ------------------------------------------------------------------------------
# All six are the same size and taller than twice their width, so that a pair covers the
# tallest screen. Nothing is drawn near the top or bottom edge: any picture of a set can sit on
# any other one without a seam.

BG_W, BG_H = 480, 976
BG_MARGIN = 28


def draw_background_a(variant):
    c = Canvas(BG_W, BG_H, WALL)
    rnd = random.Random(100 + variant)
    if variant == 1:
        # Tall windows in two columns of a tower wall.
        for col, x in enumerate((70, 330)):
            for row in range(5):
                y = 60 + row * 180 + (90 if col else 0) % 180
                if y + 130 > BG_H - BG_MARGIN:
                    continue
                c.fill(Box(x, y, x + 80, y + 130, 40), WALL_DEEP)
                c.fill(Box(x + 8, y + 8, x + 72, y + 122, 32), WALL_LIGHT)
                c.fill(Box(x + 37, y + 8, x + 43, y + 122), WALL_DEEP)
        for y in range(120, BG_H - BG_MARGIN, 240):
            c.fill(Box(200, y, 280, y + 10, 5), WALL_DEEP)
    elif variant == 2:
        # Soft clouds.
        for i in range(6):
            cx = rnd.randint(60, BG_W - 60)
            cy = 90 + i * 150 + rnd.randint(-20, 20)
            s = rnd.uniform(0.8, 1.3)
            cloud = Union(Circle(cx - 36 * s, cy + 8 * s, 26 * s), Circle(cx, cy - 6 * s, 36 * s),
                          Circle(cx + 38 * s, cy + 10 * s, 24 * s), Box(cx - 60 * s, cy + 8 * s, cx + 60 * s, cy + 34 * s, 17 * s))
            c.fill(cloud, WALL_LIGHT)
    else:
        # Round lights and small dots.
        for i in range(5):
            cx = rnd.randint(70, BG_W - 70)
            cy = 120 + i * 180 + rnd.randint(-15, 15)
            r = rnd.randint(34, 60)
            c.fill(Circle(cx, cy, r), WALL_DEEP)
            c.fill(Circle(cx - r * 0.15, cy - r * 0.15, r * 0.72), WALL_LIGHT)
        for _ in range(40):
            c.fill(Circle(rnd.randint(20, BG_W - 20), rnd.randint(BG_MARGIN + 6, BG_H - BG_MARGIN - 6), rnd.choice((3, 4, 5))),
                   WALL_LIGHT)
    return c


def draw_background_b(variant):
    c = Canvas(BG_W, BG_H)
    rnd = random.Random(200 + variant)
    if variant == 1:
        # A vine down the left side.
        c.fill(Box(32, BG_MARGIN, 40, BG_H - BG_MARGIN, 4), alpha(TEAL_DARK, 0.45))
        for i in range(14):
            y = BG_MARGIN + 30 + i * 64
            side = 1 if i % 2 else -1
            x = 36 + side * 22
            leaf = Ellipse(x, y, 20, 10)
            c.fill(leaf, alpha(TEAL, 0.55))
            c.fill(Segment(36, y, x + side * 12, y, 2.5), alpha(TEAL_DARK, 0.5))
    elif variant == 2:
        # Lamps hanging on the right.
        for i, y in enumerate((150, 470, 790)):
            x = 400 if i % 2 == 0 else 430
            c.fill(Segment(x, y - 120, x, y - 30, 3), alpha(INK, 0.35))
            c.fill(Circle(x, y + 6, 38), alpha(SUN_LIGHT, 0.28))
            c.fill(Polygon([(x - 28, y), (x + 28, y), (x + 16, y - 30), (x - 16, y - 30)]), alpha(INK, 0.55))
            c.fill(Circle(x, y + 4, 9), alpha(SUN, 0.9))
    else:
        # Drifting diamonds.
        for i in range(9):
            x = rnd.choice((rnd.randint(40, 140), rnd.randint(340, 440)))
            y = BG_MARGIN + 40 + i * 100 + rnd.randint(-10, 10)
            s = rnd.randint(10, 22)
            c.fill(Polygon([(x, y - s), (x + s, y), (x, y + s), (x - s, y)]), alpha(WHITE, 0.4))
    return c


# --- hints --------------------------------------------------------------------------------------

HINT = 128


def _arrow(c, cx, tip_y, direction, color):
    """A chunky arrow pointing down (direction 1) or up (-1) with its tip at tip_y."""
    head = 30
    c.fill(Polygon([(cx - 30, tip_y - direction * head), (cx + 30, tip_y - direction * head), (cx, tip_y)]), color)
    y0 = tip_y - direction * (head - 2)
    y1 = tip_y - direction * (head + 34)
    c.fill(Box(cx - 11, min(y0, y1), cx + 11, max(y0, y1), 5), color)


def draw_hint_backing():
    c = Canvas(HINT, HINT)
    c.fill(Circle(64, 64, 62), alpha(WHITE, 0.28))
    c.fill(Ring(64, 64, 58, 4), alpha(WHITE, 0.55))
    return c


def draw_down_frame(step):
    """Breaking down: the arrow presses on a block that cracks as the frames go on."""
    c = Canvas(HINT, HINT)
    offsets = (0, 4, 8, 12, 8, 4)
    c.fill(Box(24, 96, 104, 114, 5), SUN)
    c.fill(Box(24, 96, 104, 100, 2), SUN_LIGHT)
    if step in (3, 4):
        c.fill(Polygon([(60, 96), (68, 96), (62, 114), (56, 114)]), alpha(INK, 0.6))
    _arrow(c, 64, 78 + offsets[step], 1, WHITE)
    return c


def draw_stop():
    c = Canvas(HINT, HINT)
    points = [(64 + 44 * math.cos(math.radians(22.5 + 45 * i)), 64 + 44 * math.sin(math.radians(22.5 + 45 * i)))
              for i in range(8)]
    c.fill(Polygon(points), WHITE)
    c.fill(Box(42, 57, 86, 71, 5), CORAL)
    return c


def draw_jump_frame(step):
    """Jumping: the arrow rises from a short floor line."""
    c = Canvas(HINT, HINT)
    offsets = (0, 4, 9, 14, 9, 4)
    c.fill(Box(30, 104, 98, 112, 4), WHITE)
    _arrow(c, 64, 30 - offsets[step], -1, WHITE)
    return c


# --- buttons and panels (drawn at twice the size of the 640-wide screens) ------------------------

def _round_button(size, face, rim):
    c = Canvas(size, size)
    r = size / 2.0 - 2
    c.fill(Circle(size / 2.0, size / 2.0 + 6, r - 6), rim)
    c.fill(Circle(size / 2.0, size / 2.0 - 2, r - 6), face)
    return c


def _pill(width, height, face, rim):
    c = Canvas(width, height)
    c.fill(Box(2, 12, width - 2, height - 2, (height - 14) / 2.0), rim)
    c.fill(Box(2, 2, width - 2, height - 12, (height - 14) / 2.0), face)
    return c


def draw_sound_button(on):
    size = 200
    c = _round_button(size, TEAL if on else PLUM, TEAL_DARK if on else PLUM_DEEP)
    cx, cy = 84, 96
    c.fill(Box(cx - 30, cy - 18, cx - 6, cy + 18, 5), WHITE)
    c.fill(Polygon([(cx - 12, cy - 18), (cx + 16, cy - 42), (cx + 16, cy + 42), (cx - 12, cy + 18)]), WHITE)
    if on:
        c.fill(Arc(cx + 18, cy, 24, 9, -50, 50), WHITE)
        c.fill(Arc(cx + 18, cy, 46, 9, -50, 50), WHITE)
    else:
        c.fill(Segment(cx + 34, cy - 22, cx + 72, cy + 16, 11), WHITE)
        c.fill(Segment(cx + 34, cy + 16, cx + 72, cy - 22, 11), WHITE)
    return c


def draw_ranking_button():
    c = _round_button(200, SUN, SUN_DEEP)
    base = 138
    for x, top in ((52, 100), (86, 72), (120, 114)):
        c.fill(Box(x, top, x + 30, base, 5), WHITE)
    c.fill(_star(101, 46, 17, 7), WHITE)
    return c


def draw_more_games_button():
    c = _round_button(200, CORAL, CORAL_DEEP)
    pad = Union(Box(40, 70, 160, 130, 30), Circle(66, 128, 22), Circle(134, 128, 22))
    c.fill(pad, WHITE)
    c.fill(Box(58, 94, 86, 104, 3), CORAL)
    c.fill(Box(67, 85, 77, 113, 3), CORAL)
    c.fill(Circle(124, 92, 7), CORAL)
    c.fill(Circle(140, 106, 7), CORAL)
    return c


def draw_tap_image():
    """A fingertip tapping, with ripples."""
    c = Canvas(240, 240)
    c.fill(Arc(120, 84, 52, 8, 200, 340), alpha(WHITE, 0.85))
    c.fill(Arc(120, 84, 80, 8, 210, 330), alpha(WHITE, 0.55))
    c.fill(Segment(120, 92, 120, 206, 52), INK)
    c.fill(Segment(120, 92, 120, 206, 38), WHITE)
    c.fill(Box(106, 100, 134, 112, 5), CREAM_DEEP)
    return c


def draw_pause_button():
    c = _round_button(160, WHITE, CREAM_DEEP)
    c.fill(Box(56, 46, 74, 106, 5), INK)
    c.fill(Box(86, 46, 104, 106, 5), INK)
    return c


def draw_return_button():
    c = _round_button(200, CORAL, CORAL_DEEP)
    c.fill(Polygon([(100, 42), (152, 92), (48, 92)]), WHITE)
    c.fill(Box(62, 88, 138, 148, 6), WHITE)
    c.fill(Box(88, 112, 112, 148, 4), CORAL)
    return c


def draw_share_button():
    c = _round_button(200, TEAL, TEAL_DARK)
    points = [(70, 96), (128, 62), (128, 130)]
    c.fill(Segment(70, 96, 128, 62, 9), WHITE)
    c.fill(Segment(70, 96, 128, 130, 9), WHITE)
    for x, y in points:
        c.fill(Circle(x, y, 19), WHITE)
    return c


def _star(cx, cy, outer, inner):
    pts = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + 36 * i)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return Polygon(pts)


def draw_rate_button():
    c = _round_button(200, CORAL, CORAL_DEEP)
    c.fill(_star(100, 96, 58, 25), WHITE)
    return c


def draw_stars():
    c = Canvas(600, 120)
    for i in range(5):
        c.fill(_star(60 + i * 120, 64, 54, 23), SUN_DEEP)
        c.fill(_star(60 + i * 120, 58, 54, 23), SUN)
    return c


def draw_wide_button(face, rim):
    return _pill(640, 180, face, rim)


def draw_rate_choice(face, rim):
    return _pill(840, 170, face, rim)


def draw_card(width, height):
    c = Canvas(width, height)
    c.fill(Box(4, 20, width - 4, height - 2, 48), CREAM_DEEP)
    c.fill(Box(4, 4, width - 4, height - 14, 48), CREAM)
    return c


def draw_share_picture():
    """The share picture: the hero on its way home past a row of floors."""
    w, h = 600, 400
    c = Canvas(w, h, SKY)
    for y in (150, 300):
        c.fill(Box(0, y, 340, y + 26), TEAL)
        c.fill(Box(0, y, 340, y + 6), TEAL_LIGHT)
        c.fill(Box(340, y, 440, y + 26), SUN)
        c.fill(Box(440, y, w, y + 26), TEAL)
        c.fill(Box(440, y, w, y + 6), TEAL_LIGHT)
    c.fill(Polygon([(470, 150), (490, 120), (510, 150)]), CORAL)
    c.blit(draw_hero(120), 160, 30)
    c.blit(draw_walker(), 520, 236)
    return c
