#!/usr/bin/python3
# Builds the terminal font ZIRAVa_dove: ASCII outlines from DejaVu Sans Mono
# plus a full-cell block at 0x7F and the separated/contiguous mosaic cells.
#
# Usage: /usr/bin/python3 tools/make_font.py [-o OUT.TTF] [--source DejaVuSansMono.ttf]
#
# Needs Debian's python3-fonttools, hence /usr/bin/python3 rather than
# whatever python3 is first on PATH.  Output is byte-for-byte reproducible;
# re-run it and commit resources/TAV_CEPT.TTF whenever this file changes.

import argparse
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc import timeTools
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.O_S_2f_2 import Panose

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
DEFAULT_OUTPUT = os.path.join(HERE, os.pardir, "resources", "TAV_CEPT.TTF")

FAMILY = "ZIRAVa_dove"
VERSION = "Version 1.000"

# Fixed so that rebuilding gives identical bytes (2024-01-01 00:00 UTC).
TIMESTAMP = 1704067200 - timeTools.epoch_diff

# Gap left of and below each separated sixel, in font units.  It is
# the same in every cell, so a row of separated mosaics
# forms an even grid.  About a quarter of a sixel's width: still visible
# when a cell is only a dozen pixels tall.
SEPARATED_GAP = 154


def rect(pen, x0, y0, x1, y1):
    # Clockwise in y-up coordinates, which is what TrueType fills.
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def glyph_from_rects(rects):
    pen = TTGlyphPen(None)
    for r in rects:
        rect(pen, *r)
    return pen.glyph()


def sixel_grid(advance, bottom, top):
    """Column and row edges of the 2x3 grid; rows listed top first."""
    xs = [0, advance // 2, advance]
    h = top - bottom
    ys = [top, bottom + (2 * h + 1) // 3, bottom + (h + 1) // 3, bottom]
    return xs, ys


def contiguous_rects(index, xs, ys):
    # One span per row (left, right or both merged), then equal spans in
    # consecutive rows merged, so no contours overlap or abut needlessly.
    rows = []
    for row in range(3):
        left = index >> (2 * row) & 1
        right = index >> (2 * row + 1) & 1
        if left and right:
            rows.append([(xs[0], xs[2])])
        else:
            rows.append([(xs[0], xs[1])] * left + [(xs[1], xs[2])] * right)
    out = []
    open_spans = {}  # span -> top edge of the run it belongs to
    for row in range(3):
        current = set(rows[row])
        for span in list(open_spans):
            if span not in current:
                out.append((span[0], ys[row], span[1], open_spans.pop(span)))
        for span in rows[row]:
            open_spans.setdefault(span, ys[row])
    for span, y1 in open_spans.items():
        out.append((span[0], ys[3], span[1], y1))
    return sorted(out)


def separated_rects(index, xs, ys, gap):
    out = []
    for row in range(3):
        for col in range(2):
            if index >> (2 * row + col) & 1:
                out.append((xs[col] + gap, ys[row + 1] + gap,
                            xs[col + 1], ys[row]))
    return out


def build(source_path):
    src = TTFont(source_path)
    upm = src["head"].unitsPerEm
    cmap = src.getBestCmap()
    src_glyphs = src.getGlyphSet()
    advance = src["hmtx"][cmap[ord("M")]][0]
    ascent = src["hhea"].ascent
    descent = -src["hhea"].descent  # positive distance below the baseline
    xs, ys = sixel_grid(advance, -descent, ascent)

    order = [".notdef"]
    glyphs = {}
    cmapping = {}

    def copy_outline(name):
        rec = DecomposingRecordingPen(src_glyphs)
        src_glyphs[name].draw(rec)
        pen = TTGlyphPen(None)
        rec.replay(pen)
        return pen.glyph()

    glyphs[".notdef"] = copy_outline(".notdef")

    for code in range(0x20, 0x7F):
        name = cmap[code]
        if src["hmtx"][name][0] != advance:
            sys.exit("source glyph %s is not %d units wide" % (name, advance))
        order.append(name)
        glyphs[name] = copy_outline(name)
        cmapping[code] = name

    order.append("cell.full")
    glyphs["cell.full"] = glyph_from_rects([(0, -descent, advance, ascent)])
    cmapping[0x7F] = "cell.full"

    for i in range(64):
        name = "mosaic.sep%02d" % i
        order.append(name)
        glyphs[name] = glyph_from_rects(
            separated_rects(i, xs, ys, SEPARATED_GAP))
        cmapping[0x80 + i] = name
    for i in range(64):
        name = "mosaic.con%02d" % i
        order.append(name)
        glyphs[name] = glyph_from_rects(contiguous_rects(i, xs, ys))
        cmapping[0xC0 + i] = name

    fb = FontBuilder(upm, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmapping)
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    fb.setupHorizontalMetrics(
        {n: (advance, getattr(glyf[n], "xMin", 0)) for n in order})
    fb.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)

    s_os2 = src["OS/2"]
    panose = Panose()
    panose.__dict__.update(s_os2.panose.__dict__)
    panose.bProportion = 9  # monospaced
    fb.setupOS2(
        version=4,
        usWeightClass=400,
        usWidthClass=5,
        fsType=0,  # installable embedding, as the source allows
        ySubscriptXSize=s_os2.ySubscriptXSize,
        ySubscriptYSize=s_os2.ySubscriptYSize,
        ySubscriptXOffset=s_os2.ySubscriptXOffset,
        ySubscriptYOffset=s_os2.ySubscriptYOffset,
        ySuperscriptXSize=s_os2.ySuperscriptXSize,
        ySuperscriptYSize=s_os2.ySuperscriptYSize,
        ySuperscriptXOffset=s_os2.ySuperscriptXOffset,
        ySuperscriptYOffset=s_os2.ySuperscriptYOffset,
        yStrikeoutSize=s_os2.yStrikeoutSize,
        yStrikeoutPosition=s_os2.yStrikeoutPosition,
        panose=panose,
        achVendID="NONE",
        # Regular + USE_TYPO_METRICS; typo, win and hhea describe one box
        # with no line gap, so ascent + descent is exactly the cell height.
        fsSelection=(1 << 6) | (1 << 7),
        sTypoAscender=ascent,
        sTypoDescender=-descent,
        sTypoLineGap=0,
        usWinAscent=ascent,
        usWinDescent=descent,
        ulCodePageRange1=1,  # Latin 1
        ulCodePageRange2=0,
        sxHeight=glyf["x"].yMax,
        sCapHeight=glyf["H"].yMax,
        usDefaultChar=0,
        usBreakChar=0x20,
        usMaxContext=0,
    )

    copyright_line = (
        "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. "
        "DejaVu changes are in public domain. "
        "Mosaic glyphs and renaming by the ZUDUZE project.")
    fb.setupNameTable({
        "copyright": copyright_line,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": "%s Regular; %s" % (FAMILY, VERSION),
        "fullName": FAMILY,
        "version": VERSION,
        "psName": FAMILY,
        "trademark": "Bitstream Vera is a trademark of Bitstream, Inc.",
        "description": "Modified copy of DejaVu Sans Mono with block mosaic "
                       "cells, for the ZUDUZE terminal.",
        "licenseDescription":
            "Bitstream Vera Fonts licence (see TAV_CEPT-LICENSE.txt): "
            "may be modified and redistributed only under a name not "
            "containing \"Bitstream\" or \"Vera\".",
        "licenseInfoURL": "https://dejavu-fonts.github.io/License.html",
    }, mac=False)

    s_post = src["post"]
    fb.setupPost(
        isFixedPitch=1,
        underlinePosition=s_post.underlinePosition,
        underlineThickness=s_post.underlineThickness,
    )
    fb.updateHead(
        fontRevision=1.0,
        created=TIMESTAMP,
        modified=TIMESTAMP,
        lowestRecPPEM=8,
        flags=0x000B,  # baseline and lsb at 0, integer ppem
    )

    # No hinting instructions are carried over; ask for smooth rendering.
    gasp = fb.font["gasp"] = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000A}
    return fb


def main():
    ap = argparse.ArgumentParser(
        description="Build resources/TAV_CEPT.TTF (font family %s)." % FAMILY)
    ap.add_argument("-o", "--output", default=os.path.normpath(DEFAULT_OUTPUT))
    ap.add_argument("--source", default=DEFAULT_SOURCE)
    args = ap.parse_args()
    fb = build(args.source)
    fb.save(args.output)
    print("wrote", args.output)


if __name__ == "__main__":
    main()
