#!/usr/bin/python3
"""CID-keyed compact (CFF) programs, as CJK fonts and their PDFs carry them,
made from the URW OpenType fonts and read back with fontTools.

  cidcff.py make FONT.otf OUT   writes FONT's program keyed by CID: glyph g
                                is CID 2g+1 (the CIDs are not the glyph
                                ids), the capitals drawn under a font DICT
                                of their own ("...-Upper"), the rest under
                                another ("...-Rest"), subroutines as FONT
                                has them
  cidcff.py read PROGRAM        prints "glyphs N fds M" and a line
                                "CID FONTDICT" for each glyph, every
                                charstring decompiled; a program fontTools
                                cannot read prints "unreadable: REASON"
                                and ends with status 1
"""
import copy
import io
import sys

from fontTools.cffLib import CFFFontSet, FDArrayIndex, FDSelect, FontDict
from fontTools.ttLib import TTFont


def cid_of(gid):
    return 2 * gid + 1


def make(otf):
    """The CID-keyed program of the OpenType font otf (bytes) and the font."""
    font = TTFont(otf)
    cff = font["CFF "].cff
    name = cff.fontNames[0]
    top = cff[name]
    order = list(top.charset)
    fds = FDArrayIndex()
    fds.strings = None
    fds.GlobalSubrs = top.GlobalSubrs
    for k, part in enumerate(("Rest", "Upper")):
        fd = FontDict()
        fd.Private = top.Private if k == 0 else copy.deepcopy(top.Private)
        fd.FontName = "%s-%s" % (name, part)
        fds.append(fd)
    top.FDArray = fds
    select = FDSelect()
    select.format = 3
    select.gidArray = [1 if glyph[:1].isupper() else 0 for glyph in order]
    top.FDSelect = select
    top.ROS = ("Adobe", "Identity", 0)
    names = [".notdef"] + ["cid%05d" % cid_of(g) for g in range(1, len(order))]
    strings = top.CharStrings
    strings.charStrings = {new: strings.charStrings[old] for old, new in zip(order, names)}
    top.charset = names
    top.CIDCount = cid_of(len(order))
    for key in ("Private", "Encoding", "UniqueID", "XUID"):
        top.rawDict.pop(key, None)
        if key in top.__dict__:
            del top.__dict__[key]
    out = io.BytesIO()
    cff.compile(out, font)
    return out.getvalue(), font


def read(program):
    """Lines "glyphs N fds M" and "CID FONTDICT" a glyph."""
    fonts = CFFFontSet()
    fonts.decompile(io.BytesIO(program), None)
    top = fonts[fonts.fontNames[0]]
    lines = ["glyphs %d fds %d" % (len(top.charset), len(top.FDArray))]
    for gid, glyph in enumerate(top.charset):
        top.CharStrings[glyph].decompile()
        cid = 0 if glyph == ".notdef" else int(glyph[3:])
        lines.append("%d %s" % (cid, top.FDArray[top.FDSelect[gid]].FontName))
    return lines


def main(args):
    if len(args) == 3 and args[0] == "make":
        program, _ = make(args[1])
        with open(args[2], "wb") as out:
            out.write(program)
        return 0
    if len(args) == 2 and args[0] == "read":
        try:
            lines = read(open(args[1], "rb").read())
        except Exception as e:  # noqa: BLE001 - any failure is the verdict
            print("unreadable: %s" % e)
            return 1
        print("\n".join(lines))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
