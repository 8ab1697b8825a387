#!/usr/bin/python3
"""Writes deplibs/zor/libpdf/General/zpdfFontData.cpp: the metrics of the 52
predefined fonts of the PDF writing library, the 45 rows of 269 widths and the
tables that turn codes of other encodings into width entries.

Widths and metrics come from the AFM files of Debian's fonts-urw-base35
(metric-compatible clones of the base 35 fonts); run once with
    /usr/bin/python3 scripts/gen_zpdf_font_data.py
It needs python3-fonttools for the encodings and glyph names."""

import os
import sys

from fontTools.agl import UV2AGL
from fontTools.encodings.MacRoman import MacRoman
from fontTools.encodings.StandardEncoding import StandardEncoding

AFM_DIR = "/usr/share/fonts/type1/urw-base35"
OUT = os.path.join(os.path.dirname(__file__), "..", "deplibs", "zor", "libpdf", "General",
                   "zpdfFontData.cpp")

NAMES = [
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Symbol", "ZapfDingbats",
    "AvantGarde-Book", "AvantGarde-BookOblique", "AvantGarde-Demi", "AvantGarde-DemiOblique",
    "Bookman-Demi", "Bookman-DemiItalic", "Bookman-Light", "Bookman-LightItalic",
    "Helvetica-Narrow", "Helvetica-Narrow-Oblique", "Helvetica-Narrow-Bold",
    "Helvetica-Narrow-BoldOblique", "NewCenturySchlbk-Roman", "NewCenturySchlbk-Italic",
    "NewCenturySchlbk-Bold", "NewCenturySchlbk-BoldItalic", "Palatino-Roman", "Palatino-Italic",
    "Palatino-Bold", "Palatino-BoldItalic", "ZapfChancery-MediumItalic", "Helvetica-Condensed",
    "Helvetica-Condensed-Bold", "Helvetica-Condensed-Oblique", "Helvetica-Condensed-BoldObl",
    "ZPDF-Monospace", "ZPDF-SmallCap", "Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic",
    "HeiseiKakuGo-W5", "HeiseiMin-W3", "HYGoThic-Medium", "HYSMyeongJo-Medium", "MHei-Medium",
    "MSung-Light", "STSong-Light",
]

# The clone that carries each font's metrics; the condensed Helvetica faces
# take the narrow ones, the nearest in the set.
AFM = {
    0: "NimbusSans-Regular", 1: "NimbusSans-Bold", 2: "NimbusSans-Italic", 3: "NimbusSans-BoldItalic",
    4: "NimbusRoman-Regular", 5: "NimbusRoman-Bold", 6: "NimbusRoman-Italic", 7: "NimbusRoman-BoldItalic",
    8: "NimbusMonoPS-Regular", 9: "NimbusMonoPS-Bold", 10: "NimbusMonoPS-Italic",
    11: "NimbusMonoPS-BoldItalic", 12: "StandardSymbolsPS", 13: "D050000L",
    14: "URWGothic-Book", 15: "URWGothic-BookOblique", 16: "URWGothic-Demi", 17: "URWGothic-DemiOblique",
    18: "URWBookman-Demi", 19: "URWBookman-DemiItalic", 20: "URWBookman-Light",
    21: "URWBookman-LightItalic", 22: "NimbusSansNarrow-Regular", 23: "NimbusSansNarrow-Oblique",
    24: "NimbusSansNarrow-Bold", 25: "NimbusSansNarrow-BoldOblique", 26: "C059-Roman",
    27: "C059-Italic", 28: "C059-Bold", 29: "C059-BdIta", 30: "P052-Roman", 31: "P052-Italic",
    32: "P052-Bold", 33: "P052-BoldItalic", 34: "Z003-MediumItalic",
    35: "NimbusSansNarrow-Regular", 36: "NimbusSansNarrow-Bold", 37: "NimbusSansNarrow-Oblique",
    38: "NimbusSansNarrow-BoldOblique",
}
SERIF = set(range(4, 8)) | set(range(18, 22)) | set(range(26, 34))
SYMBOLIC = {12, 13}

# Entries 256 to 268: glyphs other encodings reach that WinAnsiEncoding lacks.
EXTRA = ["Lslash", "breve", "caron", "dotaccent", "dotlessi", "fi", "fl", "fraction",
         "hungarumlaut", "lslash", None, "ogonek", "degree"]


def win_ansi_names():
    names = [None] * 256
    for code in range(32, 256):
        try:
            ch = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        names[code] = UV2AGL.get(ord(ch))
    names[160] = "space"   # no-break space draws as a space
    names[173] = "hyphen"  # soft hyphen
    return names


WIN = win_ansi_names()


def read_afm(name):
    head, glyphs, by_code = {}, {}, {}
    with open(os.path.join(AFM_DIR, name + ".afm"), encoding="latin-1") as f:
        for line in f:
            if line.startswith("C "):
                parts = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
                width = int(float(parts["WX"]))
                glyphs[parts["N"]] = (width, [int(v) for v in parts["B"].split()])
                if int(parts["C"]) >= 0:
                    by_code[int(parts["C"])] = width
            else:
                key, _, value = line.strip().partition(" ")
                head.setdefault(key, value)
    return head, glyphs, by_code


def widths_row(index):
    if index == 39:
        return [400] * 269
    if index == 40:
        row = widths_row(4)
        head, glyphs, _ = read_afm(AFM[4])
        given = {"a": 524, "b": 484, "c": 484, "i": 241, "m": 645, "w": 684}
        for code in range(32, 256):
            name = WIN[code]
            if name is None or not name.islower() or name not in glyphs:
                continue
            if len(name) == 1 and name.isalpha():
                row[code] = given.get(name, round(glyphs[name.upper()][0] * 0.7255))
            elif name[0].isalpha() and name[0].lower() == name[0] and name.capitalize() in glyphs \
                    and len(name) > 1 and name not in ("space", "germandbls"):
                row[code] = 523  # accented lower-case letters
        return row
    if index >= 41:
        return widths_row(index - 41)
    head, glyphs, by_code = read_afm(AFM[index])
    row = [0] * 269
    if index in SYMBOLIC:
        for code in range(32, 256):
            row[code] = by_code.get(code, 0)
        row[0] = by_code.get(32, 0)
        return row
    row[0] = glyphs["space"][0]
    for code in range(32, 256):
        if WIN[code] in glyphs:
            row[code] = glyphs[WIN[code]][0]
    for i, name in enumerate(EXTRA):
        if name in glyphs:
            row[256 + i] = glyphs[name][0]
    return row


# Fixed rows: index -> (ascent, capHeight, descent, flags, italic, stemV, xHeight, bbox)
FIXED = {
    0: (718, 718, -207, 32, 0.0, 0, 523, (-166, -225, 1000, 931)),
    4: (683, 662, -217, 0, 0.0, 0, 450, (-168, -218, 1000, 898)),
    8: (629, 562, -157, 0, 0.0, 0, 426, (-28, -250, 628, 805)),
    12: (718, 718, -207, 0, 0.0, 0, 0, (-180, -293, 1090, 1010)),
    39: (718, 718, -207, 33, 0.0, 84, 523, (-166, -225, 1000, 931)),
    40: (683, 662, -217, 131106, 0.0, 84, 480, (-168, -218, 1000, 898)),
}
# The CJK fonts: sans (45, 47, 49) and serif (46, 48, 50, 51).
CJK_SANS = (875, 718, -125, 4, 0.0, 93, 500, (-92, -250, 1010, 922))
CJK_SERIF = (880, 880, -120, 6, 0.0, 93, 616, (-25, -254, 1000, 880))
CJK_INFO = {
    45: "/Registry (Adobe) /Ordering (Japan1) /Supplement 2",
    46: "/Registry (Adobe) /Ordering (Japan1) /Supplement 2",
    47: "/Registry (Adobe) /Ordering (Korea1) /Supplement 1",
    48: "/Registry (Adobe) /Ordering (Korea1) /Supplement 1",
    49: "/Registry (Adobe) /Ordering (CNS1) /Supplement 0",
    50: "/Registry (Adobe) /Ordering (CNS1) /Supplement 0",
    51: "/Registry (Adobe) /Ordering (GB1) /Supplement 2",
}


def metrics(index):
    """ascent capHeight descent flags italic stemV xHeight bbox stemH missing leading max avg style"""
    if index >= 45:
        base = CJK_SANS if index in (45, 47, 49) else CJK_SERIF
        style = "/Panose <0801020b0600000000000000>" if index in (45, 47, 49) \
            else "/Panose <010502020400000000000000>"
        stemH = 31 if index in (46, 48, 50, 51) else 93
        return base + (stemH, 500, 250, 1000, 1000 if index == 51 else 689, style)
    if index in FIXED:
        return FIXED[index] + (0, 0, 0, 0, 0, "")
    if index >= 41:
        return metrics(index - 41)
    head, glyphs, _ = read_afm(AFM[index])
    bbox = tuple(int(v) for v in head["FontBBox"].split())
    italic = float(head.get("ItalicAngle", "0"))
    cap = int(float(head.get("CapHeight", "0")))
    xh = int(float(head.get("XHeight", "0")))
    ascent = glyphs["d"][1][3] if "d" in glyphs else cap
    descent = glyphs["p"][1][1] if "p" in glyphs else bbox[1]
    flags = 4 if index in SYMBOLIC else 32
    if head.get("IsFixedPitch") == "true":
        flags |= 1
    if index in SERIF:
        flags |= 2
    if italic != 0:
        flags |= 64
    bold = "Bold" in NAMES[index] or "Demi" in NAMES[index]
    if bold:
        flags |= 262144
    stemV = int(float(head.get("StdVW", "133" if bold else "84")))
    if index == 16:
        return (740, 740, -185, 262176, 0.0, 133, 555, bbox, 0, 0, 0, 0, 0, "")
    return (ascent, cap, descent, flags, italic, stemV, xh, bbox, 0, 0, 0, 0, 0, "")


def recode_table(names):
    """A code of another encoding -> the width entry of its glyph."""
    # The extra entries come first: degree, which WinAnsiEncoding also has,
    # is reached through its own entry.
    where = {}
    for i, name in enumerate(EXTRA):
        if name is not None:
            where.setdefault(name, 256 + i)
    for code in range(32, 256):
        if WIN[code] is not None:
            where.setdefault(WIN[code], code)
    table = []
    for code in range(256):
        name = names[code] if code < len(names) else None
        table.append(where.get(name, 0) if name not in (None, ".notdef") else 0)
    return table


def main():
    rows = [widths_row(i) for i in range(45)]
    out = []
    out.append("// The metrics of the 52 predefined fonts, their widths and the re-encoding")
    out.append("// tables. Written by scripts/gen_zpdf_font_data.py from the AFM files of the")
    out.append("// base 35 font clones; do not edit by hand.")
    out.append('#include "zpdfFontData.h"')
    out.append("")
    out.append("const char* const zpdf_fontnamelist[ZPDF_PREDEFINED_FONTS] = {")
    for name in NAMES:
        out.append('    "%s",' % name)
    out.append("};")
    out.append("")
    out.append("// ascent, cap height, descent, flags, italic angle, StemV, XHeight, bounding box,")
    out.append("// StemH, MissingWidth, Leading, MaxWidth, AvgWidth, style, CIDSystemInfo, W array")
    out.append("const zpdfFontMetrics zpdf_fontMetrics[ZPDF_PREDEFINED_FONTS] = {")
    for i in range(52):
        m = metrics(i)
        info = CJK_INFO.get(i, "")
        warr = "[ 1 95 500 ]" if i >= 45 else ""
        out.append('    {%d, %d, %d, %dL, %.1ff, %d, %d, {%d, %d, %d, %d}, %d, %d, %d, %d, %d, "%s", "%s", "%s"}, // %d %s'
                   % (m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7][0], m[7][1], m[7][2], m[7][3],
                      m[8], m[9], m[10], m[11], m[12], m[13], info, warr, i, NAMES[i]))
    out.append("};")
    out.append("")
    out.append("// Entry 0 the space, 32 to 255 the WinAnsiEncoding codes (Symbol and")
    out.append("// ZapfDingbats: their own codes), 256 to 268 Lslash breve caron dotaccent")
    out.append("// dotlessi fi fl fraction hungarumlaut lslash (none) ogonek degree.")
    out.append("const uint16_t charWidth[ZPDF_WIDTH_ROWS][ZPDF_WIDTH_ENTRIES] = {")
    for i, row in enumerate(rows):
        out.append("    {" + ", ".join(str(v) for v in row) + "}, // %d %s" % (i, NAMES[i]))
    out.append("};")
    out.append("")
    out.append("// Codes of MacRomanEncoding, MacExpertEncoding, StandardEncoding (and a spare")
    out.append("// identity) to charWidth entries; 0 for codes the encoding leaves empty.")
    out.append("const uint16_t zpdf_encode2WinAnsi[4][256] = {")
    tables = [recode_table(MacRoman), list(range(256)), recode_table(StandardEncoding), list(range(256))]
    for t, name in zip(tables, ["MacRoman", "MacExpert", "Standard", "spare"]):
        out.append("    {" + ", ".join(str(v) for v in t) + "}, // %s" % name)
    out.append("};")
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    sys.exit(main())
