#!/usr/bin/python3
"""Kerned words through AFP output and text output of PDF input, case by case.

Usage: kern_grid.py VELMORA [WORKDIR] [--turned]
Makes one PDF per font (Times, Helvetica, Helvetica with its /Widths,
Courier, DejaVu Sans embedded as TrueType), a page per case: the word
"Kerned" kerned inside a TJ array between "Ker" and "ned" by -600 to +600
thousandths of an em, at 6, 10 and 24 points, followed by " text". With
--turned, each case is set at 0, 90, 180 and 270 degrees, at 10 points.
Each page's words are judged against pdftotext's words of the same page:
  text  velmora -pdfin -ASCII
  afp   velmora -pdfin -AFP, read back with velmora -ASCII
  pdf   the AFP written on as PDF, read by pdftotext
Prints each case that differs and a count per judgement.
"""
import importlib.util
import os
import subprocess
import sys

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("pdfwords", os.path.join(HERE, "..", "tests", "support", "pdf-words.py"))
pdfwords = importlib.util.module_from_spec(spec)
spec.loader.exec_module(pdfwords)

KERNS = [-600, -500, -450, -400, -300, -200, -100, 0, 100, 200, 300, 400, 450, 500, 600]
SIZES = [6, 10, 24]
TURNS = [0, 90, 180, 270]
TRUETYPE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
HELVETICA = [278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556, 556,
             556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778, 722, 278,
             500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469,
             556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500,
             278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584]


def truetype_widths():
    font = TTFont(TRUETYPE)
    cmap = font.getBestCmap()
    scale = 1000.0 / font["head"].unitsPerEm
    return [round(font["hmtx"][cmap[c]][0] * scale) if c in cmap else 0 for c in range(32, 127)]


def fonts():
    w = lambda ws: "/FirstChar 32 /LastChar 126 /Widths [%s]" % " ".join(str(x) for x in ws)
    return [
        ("times", "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>", None),
        ("helvetica", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", None),
        ("helvetica-widths", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding %s >>"
         % w(HELVETICA), None),
        ("courier", "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>", None),
        ("truetype", "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding %s "
         "/FontDescriptor %%DESC%% >>" % w(truetype_widths()), TRUETYPE),
    ]


def pdf(contents, font, program):
    """A PDF of one page per content stream, all in font /F1."""
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    pages = add(None)
    if program:
        data = open(program, "rb").read()
        stream = add(b"<< /Length %d /Length1 %d >>\nstream\n" % (len(data), len(data)) + data + b"\nendstream")
        desc = add(("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                    "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %d 0 R >>"
                    % stream).encode())
        font = font.replace("%DESC%", "%d 0 R" % desc)
    f1 = add(font.encode())
    kids = []
    for c in contents:
        s = add(b"<< /Length %d >>\nstream\n" % len(c) + c.encode() + b"\nendstream")
        kids.append(add(("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 %d 0 R "
                         ">> >> /Contents %d 0 R >>" % (pages, f1, s)).encode()))
    objects[catalog - 1] = ("<< /Type /Catalog /Pages %d 0 R >>" % pages).encode()
    objects[pages - 1] = ("<< /Type /Pages /Kids [%s] /Count %d >>"
                          % (" ".join("%d 0 R" % k for k in kids), len(kids))).encode()
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    return bytes(out)


def matrix(turn, size):
    c, s = {0: (1, 0), 90: (0, 1), 180: (-1, 0), 270: (0, -1)}[turn]
    x, y = {0: (72, 700), 90: (300, 300), 180: (500, 500), 270: (300, 600)}[turn]
    return "%d %d %d %d %d %d Tm" % (c, s, -s, c, x, y)


def cases(turned):
    if turned:
        return [(k, 10, t) for t in TURNS for k in KERNS]
    return [(k, s, 0) for s in SIZES for k in KERNS]


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT).returncode


def main():
    velmora = os.path.abspath(sys.argv[1])
    rest = [a for a in sys.argv[2:] if not a.startswith("--")]
    turned = "--turned" in sys.argv
    work = os.path.abspath(rest[0] if rest else "kern-grid")
    os.makedirs(work, exist_ok=True)
    grid = cases(turned)
    wrong = {"text": 0, "afp": 0, "pdf": 0}
    for name, font, program in fonts():
        contents = ["BT /F1 %d Tf %s [(Ker)%d(ned)] TJ ( text) Tj ET" % (s, matrix(t, s), k, ) for k, s, t in grid]
        path = os.path.join(work, name + ".pdf")
        open(path, "wb").write(pdf(contents, font, program))
        for sub in ("txt", "afp", "back"):
            os.makedirs(os.path.join(work, sub), exist_ok=True)
        subprocess.run(["pdftotext", path, os.path.join(work, name + ".expected")])
        run([velmora, "-pdfin", "-ASCII", "-op:" + os.path.join(work, "txt"), path])
        run([velmora, "-pdfin", "-AFP", "-op:" + os.path.join(work, "afp"), path])
        afp = os.path.join(work, "afp", name + ".afp")
        rgp = os.path.join(work, "afp", name + ".rgp")
        rf = ["-rf:" + rgp] if os.path.exists(rgp) and os.path.getsize(rgp) else []
        run([velmora] + rf + ["-ASCII", "-op:" + os.path.join(work, "afp"), afp])
        run([velmora] + rf + ["-PDF", "-op:" + os.path.join(work, "back"), afp])
        subprocess.run(["pdftotext", os.path.join(work, "back", name + ".pdf"), os.path.join(work, name + ".back")])
        expected = pdfwords.pages_of(os.path.join(work, name + ".expected"))
        got = {
            "text": pdfwords.pages_of(os.path.join(work, "txt", name + ".txt")),
            "afp": pdfwords.pages_of(os.path.join(work, "afp", name + ".txt")),
            "pdf": pdfwords.pages_of(os.path.join(work, name + ".back")),
        }
        for i, (k, s, t) in enumerate(grid):
            for kind, pages in got.items():
                words = pages[i] if i < len(pages) else pdfwords.collections.Counter()
                if words != expected[i]:
                    wrong[kind] += 1
                    print("%-16s kern %5d size %2d turn %3d %-4s %s, pdftotext %s"
                          % (name, k, s, t, kind, " ".join(sorted(words.elements())), " ".join(sorted(expected[i].elements()))))
    print("cases %d; wrong: text %d, afp %d, pdf %d" % (len(grid) * len(fonts()), wrong["text"], wrong["afp"],
                                                        wrong["pdf"]))


if __name__ == "__main__":
    main()
