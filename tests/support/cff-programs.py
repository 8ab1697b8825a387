#!/usr/bin/python3
"""Reads the compact (CFF) programs a PDF embeds with fontTools, as a
reader of font programs sees them.

Usage: cff-programs.py PDF
Prints one line per FontFile3 of subtype Type1C (a simple font's):
    NAME GLYPHS CHARSET-MATCHES /name/name...
GLYPHS counts the program's glyphs (.notdef among them), the names are
the program's own glyph names but .notdef, and CHARSET-MATCHES is "same"
when the font descriptor's CharSet lists exactly those names, "none"
without a CharSet, else "differs". And one line per FontFile3 of subtype
CIDFontType0C (keyed by CID):
    cid NAME GLYPHS CIDSET-MATCHES FDS
where CIDSET-MATCHES tells the same of the descriptor's CIDSet and the
program's CIDs (.notdef's 0 among them), and FDS counts its font DICTs.
A program fontTools cannot read prints "unreadable: REASON" and the script
ends with status 1.
"""
import io
import os
import re
import subprocess
import sys
import tempfile
import zlib

from fontTools.cffLib import CFFFontSet


def cid_set(objects, descriptor):
    """The CIDs the descriptor's CIDSet lists, or None without one."""
    found = re.search(rb"/CIDSet (\d+) 0 R", descriptor)
    if not found:
        return None
    body = objects[int(found.group(1))]
    bits = re.search(rb"stream\n(.*)\nendstream", body, re.S).group(1)
    if b"/FlateDecode" in body:
        bits = zlib.decompress(bits)
    return {8 * i + k for i, byte in enumerate(bits) for k in range(8) if byte & (0x80 >> k)}


def main(pdf):
    with tempfile.TemporaryDirectory() as tmp:
        flat = os.path.join(tmp, "flat.pdf")
        subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, flat], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = open(flat, "rb").read()
    objects = {}
    for m in re.finditer(rb"\n(\d+) 0 obj\n(.*?)\nendobj", data, re.S):
        objects[int(m.group(1))] = m.group(2)
    status = 0
    for number, body in sorted(objects.items()):
        keyed = re.search(rb"/Subtype /CIDFontType0C", body)
        if not keyed and not re.search(rb"/Subtype /Type1C", body):
            continue
        charset = None
        cids = None
        for other in objects.values():
            if re.search(rb"/FontFile3 %d 0 R" % number, other):
                cids = cid_set(objects, other)
                found = re.search(rb"/CharSet \((.*?)\)\s*\n", other, re.S)
                charset = found.group(1).replace(b"\\", b"").decode("latin-1") if found else None
        stream = re.search(rb"stream\n(.*)\nendstream", body, re.S)
        try:
            fonts = CFFFontSet()
            fonts.decompile(io.BytesIO(stream.group(1)), None)
            font = fonts[fonts.fontNames[0]]
            if keyed:
                for name in font.charset:
                    font.CharStrings[name].decompile()
                own = {0 if n == ".notdef" else int(n[3:]) for n in font.charset}
                verdict = "none" if cids is None else "same" if cids == own else "differs"
                print("cid %s %d %s %d" % (fonts.fontNames[0], len(font.charset), verdict, len(font.FDArray)))
                continue
            names = [n for n in font.charset if n != ".notdef"]
            for name in font.charset:
                font.CharStrings[name].decompile()
            _ = font.Encoding
        except Exception as e:  # noqa: BLE001 - any failure is the verdict
            print("unreadable: %s" % e)
            status = 1
            continue
        listed = "/" + "/".join(names)
        verdict = "none" if charset is None else "same" if sorted(charset.split("/")[1:]) == sorted(names) else "differs"
        print("%s %d %s %s" % (fonts.fontNames[0], len(font.charset), verdict, listed))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
