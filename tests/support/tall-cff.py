# tall-cff.py FILE: writes an OpenType font with CFF outlines, 2,048 units an
# em, whose glyph A reaches 55,007 units up (in steps a charstring holds): an
# outline a CFF program holds and a TrueType glyph table cannot (its points
# are 16 bits).
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
fb = FontBuilder(2048, isTTF=False)
fb.setupGlyphOrder([".notdef", "A", "B"])
fb.setupCharacterMap({0x41: "A", 0x42: "B"})
def box(x0, y0, x1, y1):
    pen = T2CharStringPen(1000, None)
    middle = (y0 + y1) // 2
    pen.moveTo((x0, y0)); pen.lineTo((x1, y0)); pen.lineTo((x1 + 10, middle)); pen.lineTo((x1, y1))
    pen.lineTo((x0, y1)); pen.lineTo((x0 - 10, middle)); pen.closePath()
    return pen.getCharString()
fb.setupCFF("Tall", {"FullName": "Tall"}, {".notdef": box(0, 0, 500, 700), "A": box(100, 0, 900, 55007),
             "B": box(100, 0, 900, 700)}, {})
fb.setupHorizontalMetrics({".notdef": (1000, 0), "A": (1000, 100), "B": (1000, 100)})
fb.setupHorizontalHeader(ascent=1800, descent=-400)
fb.setupNameTable({"familyName": "Tall", "styleName": "Regular"})
fb.setupOS2(); fb.setupPost()
fb.font.recalcBBoxes = False
head = fb.font["head"]
head.xMin, head.yMin, head.xMax, head.yMax = 0, 0, 1000, 32767
fb.save(sys.argv[1])
