"""The statistics font: our own 5 x 7 pixel glyphs, drawn large on a power-of-two page."""

from raster import Box, Canvas

GLYPHS = {
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    ":": [".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", "..#..", "..#.."],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
}

CELL = 3           # pixels per glyph dot
GLYPH_W = 5 * CELL
GLYPH_H = 7 * CELL
PAD = 2            # transparent border around each glyph on the page
LINE_HEIGHT = GLYPH_H + 6
BASE = GLYPH_H + 1
PAGE_W, PAGE_H = 256, 64
SPACE_ADVANCE = GLYPH_W - 2


def build(page_name):
    """The page canvas and the text of the .fnt description."""
    page = Canvas(PAGE_W, PAGE_H)
    chars = []
    slot_w, slot_h = GLYPH_W + 2 * PAD, GLYPH_H + 2 * PAD
    per_row = PAGE_W // slot_w
    for index, ch in enumerate(sorted(GLYPHS)):
        sx = (index % per_row) * slot_w
        sy = (index // per_row) * slot_h
        assert sy + slot_h <= PAGE_H, "the glyphs outgrew the page"
        for row, line in enumerate(GLYPHS[ch]):
            for col, dot in enumerate(line):
                if dot == "#":
                    x = sx + PAD + col * CELL
                    y = sy + PAD + row * CELL
                    page.fill(Box(x, y, x + CELL, y + CELL), (255, 255, 255))
        chars.append((ord(ch), sx, sy, slot_w, slot_h, -PAD, 3 - PAD, GLYPH_W + 3))
    chars.append((32, 0, 0, 0, 0, 0, 0, SPACE_ADVANCE))
    chars.sort()
    lines = [
        'info face="OrluneStats" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
        'padding=0,0,0,0 spacing=1,1' % GLYPH_H,
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (LINE_HEIGHT, BASE, PAGE_W, PAGE_H),
        'page id=0 file="%s"' % page_name,
        "chars count=%d" % len(chars),
    ]
    for cid, x, y, w, h, xo, yo, adv in chars:
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=0"
                     % (cid, x, y, w, h, xo, yo, adv))
    return page, "\n".join(lines) + "\n"
