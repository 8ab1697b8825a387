#!/usr/bin/python3
"""Writes broken-glyph.pdf: two pages with "Hello World" in an embedded
subset of DejaVu Sans whose glyph "l" has a broken outline (one contour that
ends far beyond the points its data holds, so FreeType refuses to load it),
and the same line in Helvetica below. Needs fontTools.

Usage: broken-glyph.py > broken-glyph.pdf
"""
import io
import struct
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

options = subset.Options()
options.notdef_outline = True
options.hinting = False
options.drop_tables += ["FFTM"]
font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
subsetter = subset.Subsetter(options)
subsetter.populate(text="Helo Wrd")
subsetter.subset(font)
saved = io.BytesIO()
font.save(saved)
data = bytearray(saved.getvalue())
read = TTFont(io.BytesIO(bytes(data)))
glyph = read.getGlyphOrder().index(read.getBestCmap()[ord("l")])
tables = {}
for i in range(struct.unpack(">H", data[4:6])[0]):
    tag, _, offset, length = struct.unpack(">4sLLL", data[12 + 16 * i:28 + 16 * i])
    tables[tag] = offset
at = tables[b"glyf"] + read["loca"][glyph]
data[at:at + 2] = struct.pack(">h", 1)
data[at + 10:at + 12] = struct.pack(">H", 0x7FF0)
program = bytes(data)


def stream(dictionary, body):
    return f"<< {dictionary}/Length {len(body)} >>\nstream\n".encode() + body + b"\nendstream"


cmap = read.getBestCmap()
units = read["head"].unitsPerEm
widths = " ".join(str(int(read["hmtx"][cmap.get(c, ".notdef")][0] * 1000 / units)) for c in range(32, 123))
content = b"BT /F1 36 Tf 20 100 Td (Hello World) Tj ET BT /F2 36 Tf 20 40 Td (Hello World) Tj ET"
objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 160] /Contents 5 0 R "
    "/Resources << /Font << /F1 6 0 R /F2 9 0 R >> >> >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 160] /Contents 5 0 R "
    "/Resources << /Font << /F1 6 0 R /F2 9 0 R >> >> >>",
    stream("", content),
    f"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FirstChar 32 /LastChar 122 "
    f"/Widths [{widths}] /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R >>",
    "<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
    "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 8 0 R >>",
    stream(f"/Length1 {len(program)} ", program),
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
]
out = b"%PDF-1.4\n"
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += f"{number} 0 obj\n".encode() + (body if isinstance(body, bytes) else body.encode()) + b"\nendobj\n"
xref = len(out)
out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
out += b"".join(f"{o:010d} 00000 n \n".encode() for o in offsets)
out += f"trailer << /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
sys.stdout.buffer.write(out)
