#!/usr/bin/env python3
"""Writes a book as pdfTeX writes one whose fonts are METAFONT bitmaps (PK):
every font a Type 3 font of image-mask glyphs named /a<code>, its /Encoding,
/Widths and /CharProcs indirect objects, fonts numbered high (a book's fonts
come after its pages, here from object 218 on), words set with kerned TJ
strings, some fonts shown at size 1 with the size in their /FontMatrix (as
pdfTeX shows PK fonts) and one at its size with a small matrix.

With --high the font dictionaries are objects 102180, 102185 and 102188, as
in a long book: numbers of six digits that share their first five.

With --spaced the lines are set with horizontal scaling and character
spacing, and each font's ToUnicode map reads every code as U+FFFD (as the
text layer of pdftocairo's copies names no letter).

With --negative each font gives a code after those shown a negative width
(no line shows it): a font PDF output does not carry of its own procedures.

Usage: make-type3-book.py [--high] [--spaced] [--negative] OUT.pdf
Only the standard library is used, so the file is the same on every machine.
"""
import sys
import zlib

PAGES = [
    [("bx", "Chapter One: The Ferry"),
     ("rm", "The office files a different figure for the fifth flight of the season."),
     ("rm", "Fifty five affluent travellers left the fjord aboard the ferry."),
     ("it", "Efficient workflows shuffle the official forms from one desk to the next."),
     ("rm", "Profits rose by twelve percent, and the firm expects a further rise.")],
    [("bx", "Chapter Two: The Offices"),
     ("rm", "A fluent speaker of the dialect offered to fix the baffling layout."),
     ("it", "The difficulty was not the traffic itself, but the flow of information."),
     ("rm", "Waffles, souffles and truffles filled the buffet table at six."),
     ("rm", "Questions? Write to the help desk, or call between nine and five.")],
    [("bx", "Chapter Three: Sums"),
     ("rm", "Configuration files define the defaults; the program takes the first value."),
     ("it", "Scientific findings suggest that effluent affected fish in the river."),
     ("rm", "On the fourth floor, the clerks found forty folders nobody had opened.")],
]

# name -> (first object number, resolution of the bitmaps, point size,
#          shown at size 1 with the size in the matrix)
FONTS = {"rm": (218, 600, 9.9626, True), "bx": (300, 600, 14.3462, True), "it": (400, 600, 9.9626, False)}


def glyph_width(code, font):
    """Advance in pels of the font's resolution, as PK fonts give it."""
    ch = chr(code)
    narrow = "ilj.,;:'!?()-tf"
    wide = "mwMW"
    base = 30 if ch in narrow else 62 if ch in wide else 41 if ch.islower() else 55
    return base + (6 if font == "bx" else 0)


def glyph_bitmap(code, width):
    """An image mask of pels (1 paints), a box with a notch of the code's
    bits, so that each letter looks its own; no row byte is 'E' or 'I'."""
    w = max(width - 8, 8)
    h = 45 if chr(code).islower() else 62
    row_bytes = (w + 7) // 8
    rows = bytearray()
    for y in range(h):
        for b in range(row_bytes):
            edge = y < 4 or y >= h - 4 or b == 0 or b == row_bytes - 1
            notch = (code >> (y * 8 // h)) & 1
            rows.append(0xFF if edge else (0xF0 if notch else 0x0F))
    return w, h, bytes(rows)


HIGH = {"rm": 102180, "bx": 102185, "it": 102188}


# (horizontal scaling in percent, character spacing) of the lines, in turn,
# with --spaced.
SPACINGS = [(60, 0), (140, 0.5), (80, 1)]

UNKNOWN_CMAP = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Unknown def "
                b"1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfrange <00> <FF> [%s] endbfrange "
                b"endcmap CMapName currentdict /CMap defineresource pop end end" % b" ".join([b"<FFFD>"] * 256))


def build(high, spaced=False, negative=False):
    used = {f: set() for f in FONTS}
    for page in PAGES:
        for font, line in page:
            used[font].update(ord(c) for c in line if c != " ")
    objects = {}
    # 1 catalog, 2 page tree, pages and contents from 3 on, fillers up to
    # the fonts: a book's many objects before its fonts.
    page_ids = []
    nxt = 3
    for page in PAGES:
        page_ids.append((nxt, nxt + 1))
        nxt += 2
    filler = nxt
    for number in range(filler, 218):
        objects[number] = b"<< /Filler " + str(number).encode() + b" >>"
    font_refs = {}
    for font, (base_obj, res, size, unit) in FONTS.items():
        first_obj = HIGH[font] if high else base_obj
        codes = sorted(used[font])
        first, last = codes[0], codes[-1]
        enc, wid, procs = base_obj + 1, base_obj + 2, base_obj + 3
        glyph_obj = base_obj + 4
        scale = 72.0 / res / (1.0 if unit else size)
        differences = []
        proc_entries = []
        widths = []
        prev = None
        for code in range(first, last + 1):
            widths.append(str(glyph_width(code, font)) if code in used[font] else "0")
        if negative:
            last += 1
            widths.append("-1")
        for code in codes:
            if prev is None or code != prev + 1:
                differences.append(str(code))
            differences.append("/a%d" % code)
            prev = code
            gw = glyph_width(code, font)
            w, h, bits = glyph_bitmap(code, gw)
            body = ("%d 0 0 0 %d %d d1\nq\n%d 0 0 %d 4 0 cm\nBI\n/W %d\n/H %d\n/IM true\n/BPC 1\n/D [1 0]\nID "
                    % (gw, w + 4, h, w, h, w, h)).encode() + bits + b"\nEI\nQ"
            objects[glyph_obj] = stream(body, compress=False)
            proc_entries.append("/a%d %d 0 R" % (code, glyph_obj))
            glyph_obj += 1
        objects[enc] = ("<< /Type /Encoding /Differences [%s] >>" % " ".join(differences)).encode()
        objects[wid] = ("[%s]" % " ".join(widths)).encode()
        objects[procs] = ("<< %s >>" % " ".join(proc_entries)).encode()
        unicode = ""
        if spaced:
            objects[glyph_obj] = stream(UNKNOWN_CMAP, compress=False)
            unicode = " /ToUnicode %d 0 R" % glyph_obj
            glyph_obj += 1
        objects[first_obj] = ("<< /Type /Font /Subtype /Type3 /Name /F%d /FontMatrix [%.5f 0 0 %.5f 0 0] "
                              "/Resources << /ProcSet [/PDF /ImageB] >> /FontBBox [0 -20 70 70] "
                              "/FirstChar %d /LastChar %d /Widths %d 0 R /Encoding %d 0 R /CharProcs %d 0 R%s >>"
                              % (first_obj, scale, scale, first, last, wid, enc, procs, unicode)).encode()
        font_refs[font] = first_obj
    font_dict = " ".join("/F%d %d 0 R" % (n, n) for n in font_refs.values())
    for (page_obj, content_obj), page in zip(page_ids, PAGES):
        ops = []
        y = 740.0
        for font, line in page:
            _, res, size, unit = FONTS[font]
            first_obj = font_refs[font]
            shown = 1.0 if unit else size
            # Words apart by a kern of a third of the size, as TeX's glue.
            gap = -int(round(size / 3.0 / shown * 1000))
            parts = []
            for i, word in enumerate(line.split(" ")):
                if i:
                    parts.append(str(gap))
                parts.append("(" + word.replace("(", "\\(").replace(")", "\\)") + ")")
            spacing = ""
            if spaced:
                tz, tc = SPACINGS[len(ops) % len(SPACINGS)]
                spacing = "%d Tz %g Tc " % (tz, tc)
            ops.append("BT /F%d %s Tf %s72 %.3f Td [%s] TJ ET" % (first_obj, ("1" if unit else "%.4f" % size), spacing,
                                                                  y, "".join(parts)))
            y -= size * 2.2
        objects[content_obj] = stream("\n".join(ops).encode(), compress=True)
        objects[page_obj] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << %s >> "
                             "/ProcSet [/PDF /Text /ImageB] >> /Contents %d 0 R >>" % (font_dict, content_obj)).encode()
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[2] = ("<< /Type /Pages /Kids [%s] /Count %d >>"
                  % (" ".join("%d 0 R" % p for p, _ in page_ids), len(page_ids))).encode()
    return objects


def stream(body, compress):
    if compress:
        data = zlib.compress(body, 9)
        return b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream"
    return b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream"


def write(path, objects):
    top = max(objects)
    out = bytearray(b"%PDF-1.5\n%\xd0\xd4\xc5\xd8\n")
    offsets = {}
    numbers = sorted(objects)
    for number in numbers:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
    xref = len(out)
    # One subsection a run of numbers; object 0 heads the first.
    out += b"xref\n0 1\n0000000000 65535 f \n"
    run = []
    for number in numbers + [None]:
        if run and (number is None or number != run[-1] + 1):
            out += b"%d %d\n" % (run[0], len(run))
            for n in run:
                out += b"%010d 00000 n \n" % offsets[n]
            run = []
        if number is not None:
            run.append(number)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (top + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    args = sys.argv[1:]
    high = "--high" in args
    spaced = "--spaced" in args
    negative = "--negative" in args
    args = [a for a in args if a not in ("--high", "--spaced", "--negative")]
    if len(args) != 1:
        sys.exit(__doc__)
    write(args[0], build(high, spaced, negative))
