#!/usr/bin/python3
# Makes the reduced TrueType fixtures of the font parser tests from Debian's
# DejaVuSans.ttf (fonts-dejavu-core). Run once; the outputs are kept here.
# Usage: /usr/bin/python3 make-fixtures.py
from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def reduced(unicodes, glyphs=()):
    font = TTFont(SOURCE)
    options = subset.Options()
    options.hinting = False
    options.notdef_outline = True
    options.name_IDs = [1, 2, 3, 4, 5, 6]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.legacy_cmap = True
    options.drop_tables += ["FFTM", "GDEF", "GPOS", "GSUB", "kern", "DSIG", "MATH", "gasp"]
    s = subset.Subsetter(options)
    s.populate(unicodes=unicodes, glyphs=list(glyphs))
    s.subset(font)
    return font


def subtable(fmt, platform, encoding, mapping):
    t = CmapSubtable.newSubtable(fmt)
    t.platformID, t.platEncID, t.language = platform, encoding, 0
    t.cmap = mapping
    return t


def cmap(*tables):
    c = newTable("cmap")
    c.tableVersion = 0
    c.tables = list(tables)
    return c


ascii_codes = range(32, 127)

# Names of platform 3 only, and only a (3,1) cmap.
f = reduced(ascii_codes)
f["name"].names = [n for n in f["name"].names if n.platformID == 3]
uni = f.getBestCmap()
f["cmap"] = cmap(subtable(4, 3, 1, dict(uni)))
f.save("DejaVuSans-win.ttf")

# Only a (1,0) format 6 subtable, codes 32 to 126 (firstCode 32, entryCount 95).
f = reduced(ascii_codes)
uni = f.getBestCmap()
f["cmap"] = cmap(subtable(6, 1, 0, {c: uni[c] for c in ascii_codes}))
f.save("DejaVuSans-mac6.ttf")

# Formats 2, 4, 12 and 14: (1,1) format 2 with one- and two-byte codes,
# (3,1) format 4, (3,10) format 12 with a code above 0xFFFF, (0,5) format 14.
f = reduced([0x41, 0x42, 0x43, 0x5A, 0x61, 0x7A, 0xE9])
uni = f.getBestCmap()
two = {0x41: uni[0x41], 0x42: uni[0x42], 0x8140: uni[0x43], 0x8141: uni[0x5A]}
four = dict(uni)
twelve = dict(uni)
twelve[0x10000] = uni[0x41]
twelve[0x10001] = uni[0x42]
vs = subtable(14, 0, 5, {})
vs.uvsDict = {0xFE00: [(0x41, None)]}
f["cmap"] = cmap(subtable(2, 1, 1, two), subtable(4, 3, 1, four), subtable(12, 3, 10, twelve), vs)
f.save("DejaVuSans-cmaps.ttf")

# Composite glyphs: Aacute and Eacute (letter and accent), their letters and
# the accent, a Mac Roman cmap that leaves the accent unlisted.
f = reduced([0x41, 0x45, 0xC1, 0xC9], glyphs=["Acute"])
uni = f.getBestCmap()
f["cmap"] = cmap(subtable(6, 1, 0, {0x41: uni[0x41], 0x45: uni[0x45]}),
                 subtable(4, 3, 1, dict(uni)))
f.save("DejaVuSans-composite.ttf")

# OS/2 tables of versions 2 and 3 (the same 96-byte layout), cap height 1493.
for version in (2, 3):
    f = reduced(ascii_codes)
    os2 = f["OS/2"]
    os2.version = version
    os2.sxHeight, os2.sCapHeight = 1120, 1493
    os2.usDefaultChar, os2.usBreakChar, os2.usMaxContext = 0, 32, 2
    f.save("DejaVuSans-os2v%d.ttf" % version)
