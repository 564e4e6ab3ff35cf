#!/usr/bin/python3
# Draws the 32x32 window icons (program, panel, blink, exit, debug) as
# 16-colour palette PNGs into resources/, plus the icons.qrc that lists them,
# and the program icon in the desktop's sizes into resources/hicolor/.
#
# Usage: /usr/bin/python3 tools/make_icons.py [-o OUTDIR]
#
# Needs Debian's Pillow.  Output is byte-for-byte reproducible; re-run it and
# commit the PNGs whenever this file changes.

import argparse
import os

from PIL import Image

SIZE = 32

# The classic 16-colour palette; icons only index into it, so the PNGs stay
# 4-bit and look the same on every display depth.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, LGREY, DGREY = 0, 4, 7, 8
RED, YELLOW, BLUE, CYAN, WHITE = 9, 11, 12, 14, 15


class Canvas:
    def __init__(self, fill):
        self.px = [[fill] * SIZE for _ in range(SIZE)]

    def rect(self, x0, y0, x1, y1, c):
        """Fills the inclusive rectangle x0..x1, y0..y1."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0, c)
        self.rect(x0, y1, x1, y1, c)
        self.rect(x0, y0, x0, y1, c)
        self.rect(x1, y0, x1, y1, c)

    def bevel(self, x0, y0, x1, y1, light, dark):
        """Light top/left, dark bottom/right: a raised edge."""
        self.rect(x0, y0, x1, y0, light)
        self.rect(x0, y0, x0, y1, light)
        self.rect(x0, y1, x1, y1, dark)
        self.rect(x1, y0, x1, y1, dark)

    def bitmap(self, x0, y0, rows, c):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.px[y0 + dy][x0 + dx] = c

    def image(self):
        img = Image.frombytes('P', (SIZE, SIZE),
                              bytes(c for row in self.px for c in row))
        img.putpalette([v for rgb in PALETTE for v in rgb])
        return img


def program_icon():
    c = Canvas(NAVY)
    c.bevel(0, 0, SIZE - 1, SIZE - 1, WHITE, BLACK)
    c.bevel(1, 1, SIZE - 2, SIZE - 2, LGREY, DGREY)
    # Monitor: white bezel, black screen with three cyan text lines.
    c.rect(7, 7, 26, 22, BLACK)            # drop shadow
    c.rect(6, 6, 25, 21, WHITE)
    c.bevel(6, 6, 25, 21, WHITE, LGREY)
    c.rect(8, 8, 23, 19, BLACK)
    c.rect(10, 10, 19, 11, CYAN)
    c.rect(10, 13, 21, 14, CYAN)
    c.rect(10, 16, 15, 17, CYAN)
    c.rect(17, 16, 18, 17, WHITE)          # cursor
    # Stand: neck and foot, shadowed like the monitor.
    c.rect(18, 23, 18, 23, BLACK)
    c.rect(14, 22, 17, 23, LGREY)
    c.rect(11, 25, 22, 26, BLACK)
    c.rect(10, 24, 21, 24, WHITE)
    c.rect(10, 25, 21, 25, LGREY)
    return c


# Bars as (top row, first column, last column, colour).  Lengths differ and
# the bars lean left and right alternately; each gets a 1-px black shadow.
PANEL_BARS_32 = [
    (4, 4, 20, WHITE),
    (9, 11, 26, CYAN),
    (14, 5, 17, BLUE),
    (19, 12, 26, CYAN),
    (24, 4, 22, WHITE),
]
PANEL_BARS_25 = [
    (1, 2, 13, WHITE),
    (5, 7, 18, CYAN),
    (9, 2, 11, BLUE),
    (13, 8, 18, CYAN),
    (17, 2, 15, WHITE),
]


def draw_panel(c, x0, y0, size, ground, bars, bar_h):
    x1, y1 = x0 + size - 1, y0 + size - 1
    c.rect(x0, y0, x1, y1, ground)
    c.frame(x0, y0, x1, y1, BLACK)
    c.frame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, DGREY)
    for top, first, last, colour in bars:
        top += y0
        first += x0
        last += x0
        c.rect(first + 1, top + 1, last + 1, top + bar_h, BLACK)
        c.rect(first, top, last, top + bar_h - 1, colour)


def panel_icon(ground):
    c = Canvas(ground)
    draw_panel(c, 0, 0, SIZE, ground, PANEL_BARS_32, 3)
    return c


def exit_icon():
    c = Canvas(RED)
    c.rect(4, 4, 28, 28, BLACK)            # panel drop shadow
    draw_panel(c, 3, 3, 25, LGREY, PANEL_BARS_25, 2)
    return c


DBG_LETTERS = [
    [
        "######.",
        "#######",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "#######",
        "######.",
    ],
    [
        "######.",
        "#######",
        "##...##",
        "##...##",
        "##...##",
        "##..##.",
        "######.",
        "#######",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "#######",
        "######.",
    ],
    [
        ".######",
        "#######",
        "##.....",
        "##.....",
        "##.....",
        "##.....",
        "##.####",
        "##.####",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "#######",
        ".######",
    ],
]


def debug_icon():
    c = Canvas(LGREY)
    c.frame(0, 0, SIZE - 1, SIZE - 1, BLACK)
    c.frame(1, 1, SIZE - 2, SIZE - 2, DGREY)
    top = (SIZE - len(DBG_LETTERS[0]) - 1) // 2
    x = 3
    for rows in DBG_LETTERS:
        c.bitmap(x + 1, top + 1, rows, DGREY)
        c.bitmap(x, top, rows, BLUE)
        x += len(rows[0]) + 2
    return c


ICONS = [
    ('icon_program.png', program_icon),
    ('icon_panel.png', lambda: panel_icon(LGREY)),
    ('icon_panel_yellow.png', lambda: panel_icon(YELLOW)),
    ('icon_exit.png', exit_icon),
    ('icon_debug.png', debug_icon),
]


# Desktop icon sizes.  Whole multiples of the 32-pixel drawing are scaled
# without smoothing, so the pixel art stays sharp; 16 and 48 are box-filtered
# from 32 and 96.
DESKTOP_SIZES = [16, 32, 48, 64, 128, 256]


def desktop_icon(size):
    art = program_icon().image().convert('RGB')
    if size % SIZE == 0:
        return art.resize((size, size), Image.NEAREST)
    big = art.resize((size * 2, size * 2), Image.NEAREST)
    return big.reduce(2)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Draw the window icons.")
    ap.add_argument('-o', '--outdir',
                    default=os.path.join(here, '..', 'resources'))
    args = ap.parse_args()

    for name, build in ICONS:
        build().image().save(os.path.join(args.outdir, name),
                             bits=4, optimize=False)

    hicolor = os.path.join(args.outdir, 'hicolor')
    os.makedirs(hicolor, exist_ok=True)
    for size in DESKTOP_SIZES:
        desktop_icon(size).save(os.path.join(hicolor, f'zuduze-{size}.png'),
                                optimize=True)

    with open(os.path.join(args.outdir, 'icons.qrc'), 'w',
              encoding='ascii', newline='\n') as f:
        f.write('<!DOCTYPE RCC><RCC version="1.0">\n')
        f.write('<qresource prefix="/icons">\n')
        for name, _ in ICONS:
            f.write(f'    <file alias="{name}">{name}</file>\n')
        f.write('</qresource>\n</RCC>\n')


if __name__ == '__main__':
    main()
