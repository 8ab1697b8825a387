#!/usr/bin/python3
"""Makes the PDFs of the makers' sweep that are not one text set by one
maker: pages that each try one thing readers of PDFs get wrong.

  math.pdf       formulas as TeX sets them with mathptmx: Type 1 programs
                 embedded (TeX Gyre Termes upright, italic and bold, Cursor
                 for typewriter text) and radicals, integrals, sums and big
                 parentheses built from the pieces of an embedded Symbol
  super.pdf      ReportLab paragraphs with superscripts and subscripts
                 (<super>, <sub>: footnote numbers, powers, formulas)
  ocr.pdf        a scanned page: a picture of the words with the invisible
                 text layer (render mode 3) an OCR program writes over it
  spacing.pdf    lines set with character spacing, word spacing and
                 horizontal scaling, a page each in Helvetica (not embedded),
                 an embedded TrueType font, an embedded Type 1 program and
                 a CFF program
  outline.pdf    four pages with bookmarks on each (as hyperref writes
                 them); the sweep reads its pages 2 to 4
  cidcff.pdf     cairo's text in OpenType/CFF fonts, which it embeds as
                 CID-keyed CFF programs (CIDFontType0C)
  letterspaced.pdf  a manual's heading set letter by letter: each letter
                 a string of its own, a third of an em apart (less where
                 the font kerns the pair), the words an em apart, in
                 embedded TeX Gyre Heros and Termes
  cff.pdf        Ghostscript's text in the URW fonts, their programs
                 embedded whole as CFF (Type1C): a serif reencoded to
                 ISO Latin 1 with accented letters, a bold sans, a mono
  cidwhole.pdf   two pages of text shown by CID (Identity-H) in whole
                 CID-keyed CFF programs (CIDFontType0C), as CJK fonts are
                 embedded: URW serif and sans made CID-keyed, their capitals
                 under a font DICT of their own (tests/support/cidcff.py)
  truetype.pdf   lines in TrueType programs embedded whole: composite
                 fonts with a CIDToGIDMap stream and as OpenType, simple
                 fonts of the WinAnsi encoding and symbolic ones, all of
                 them flagged as of fixed pitch (as FOP flags them)
  ttspacing.pdf  the spacing page's lines (character spacing, word spacing
                 and horizontal scaling, plus and minus, and kerned arrays)
                 in TrueType programs embedded whole, a page each: a simple
                 font of the WinAnsi encoding and a composite one with a
                 CIDToGIDMap stream, their widths with fractions as
                 ReportLab writes them for programs of 2048 units an em; a
                 symbolic simple font and a composite one by glyph ids
                 (Identity), their widths whole as FOP and cairo write them
  ttdefault.pdf  widths that W does not give: composite TrueType fonts
                 whose W leaves letters out (with a DW, and without one),
                 a simple TrueType font showing two glyphs each at two
                 widths (two codes of one glyph), and simple ones whose
                 Widths end before codes they show (past LastChar, a short
                 array)
  eqn.pdf        formulas set by groff's eqn (radicals, big parentheses
                 and brackets, sums, integrals, powers and indices) through
                 Ghostscript's prepress setting, which embeds its Symbol
  type3.pdf      text in a Type 3 font whose procedures draw each letter
                 from an embedded Type 1 program (TeX Gyre Heros), a
                 bullet from a picture and a dash as a path; lines at
                 several sizes, one horizontally scaled, one spaced, one
                 in a second Type 3 font set at size 1 with its size in
                 its matrix (as pdfTeX sets its bitmap fonts), and lines
                 turned, upside down, stretched and slanted by their text
                 matrix
  strokes.pdf    stroked paths with dash patterns and phases, line ends,
                 corners and miter limits, as four makers write them, a page
                 each: cairo, ReportLab, Ghostscript (ps2pdf of setdash
                 PostScript) and FOP (SVG stroke-dasharray), the pages put
                 together by qpdf

  clips.pdf      clip paths, a page each: a rectangle over a line of text,
                 a circle over a picture, a star by the even-odd rule and
                 one by the nonzero rule over fills, clips nested (what
                 follows the inner one's restore cut by the outer one
                 still), a clip restored before more is drawn, a clip in a
                 form XObject, a clip on a page turned 90, one clip over
                 a text and several paths, and a text in the font and size
                 of one inside a clip, after the clip's restore
  clips-cairo.pdf, clips-reportlab.pdf, clips-fop.pdf  the same kinds of
                 clip as cairo, ReportLab and FOP (an SVG clipPath) write
                 them

Usage: make-sweep-pdfs.py FOLDER
Prints the names of the files made; a file whose fonts or programs are
missing is left out with a line on standard error.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
made = []


def skip(name, why):
    print("make-sweep-pdfs: %s not made: %s" % (name, why), file=sys.stderr)


GYRE_AFM = "/usr/share/texmf/fonts/afm/public/tex-gyre/"
GYRE_PFB = "/usr/share/fonts/X11/Type1/"
URW = "/usr/share/fonts/type1/urw-base35/"

try:
    from reportlab.lib.pagesizes import A4
    from reportlab.pdfbase import pdfmetrics
    from reportlab.pdfbase.ttfonts import TTFont
    from reportlab.pdfgen import canvas
    from reportlab.platypus import SimpleDocTemplate, Paragraph, Spacer, PageBreak
    from reportlab.lib.styles import getSampleStyleSheet
except ImportError:
    canvas = None
    skip("math.pdf, super.pdf, ocr.pdf, spacing.pdf, outline.pdf", "ReportLab missing")


def type1(name, afm, pfb, encoding="WinAnsiEncoding"):
    face = pdfmetrics.EmbeddedType1Face(afm, pfb)
    pdfmetrics.registerTypeFace(face)
    pdfmetrics.registerFont(pdfmetrics.Font(name, face.name, encoding))


def math_page():
    work = tempfile.mkdtemp()
    try:
        for f in ("qtmr", "qtmri", "qtmb", "qcrr"):
            type1(f, GYRE_AFM + f + ".afm", GYRE_PFB + f + ".pfb")
        # Symbol comes as one file of clear text, binary eexec part and
        # zeros; ReportLab embeds the three parts as PFB segments.
        whole = open(URW + "StandardSymbolsPS.t1", "rb").read()
        start = whole.index(b"eexec") + 5
        while whole[start:start + 1] in (b"\r", b"\n"):
            start += 1
        end = whole.rindex(b"0" * 64, 0, whole.rindex(b"cleartomark"))
        end = whole.rindex(b"\r", 0, whole.index(b"0" * 512, start)) + 1 if b"0" * 512 in whole else end
        with open(work + "/sym.pfb", "wb") as pfb:
            for kind, part in ((1, whole[:start]), (2, whole[start:end]), (1, whole[end:])):
                pfb.write(bytes([128, kind]) + len(part).to_bytes(4, "little") + part)
            pfb.write(bytes([128, 3]))
        type1("sym", URW + "StandardSymbolsPS.afm", work + "/sym.pfb", "SymbolEncoding")
    except (OSError, ValueError) as e:
        skip("math.pdf", str(e))
        return
    c = canvas.Canvas(out + "/math.pdf", pagesize=A4)
    y = 760

    def run(parts, y):
        x = 72
        for font, size, text, rise in parts:
            c.setFont(font, size)
            t = c.beginText(x, y + rise)
            t.textOut(text)
            c.drawText(t)
            x += pdfmetrics.stringWidth(text, font, size)
        return x

    c.setFont("qtmb", 14)
    c.drawString(72, y, "1 Formulas as the mathematics fonts set them")
    y -= 30
    for line in ("The area under the curve is the integral below; the roots of the",
                 "quadratic equation follow from the discriminant, and the sum of the",
                 "first terms converges for every positive ratio less than one."):
        c.setFont("qtmr", 11)
        c.drawString(72, y, line)
        y -= 14
    y -= 30
    # An integral drawn from its top and bottom pieces, with its limits.
    c.setFont("sym", 11)
    c.drawString(76, y + 8, "\u2320")  # the integral's top
    c.drawString(76, y - 2, "\u2321")  # and bottom
    run([("qtmri", 8, "a", 0)], y - 12)
    c.setFont("qtmri", 8)
    c.drawString(84, y + 20, "b")
    c.setFont("qtmri", 11)
    c.drawString(96, y + 3, "f")
    c.setFont("qtmr", 11)
    c.drawString(102, y + 3, "(")
    c.setFont("qtmri", 11)
    c.drawString(106, y + 3, "x")
    c.setFont("qtmr", 11)
    c.drawString(112, y + 3, ")")
    c.setFont("qtmri", 11)
    c.drawString(118, y + 3, "dx")
    c.setFont("qtmr", 11)
    c.drawString(134, y + 3, "= F(b) - F(a)")
    y -= 50
    # A square root: the radical sign and its bar over the radicand.
    c.setFont("qtmri", 11)
    c.drawString(72, y, "x")
    c.setFont("qtmr", 11)
    c.drawString(80, y, "=")
    c.setFont("sym", 11)
    c.drawString(92, y, "\u221a")
    c.setLineWidth(0.5)
    c.line(98, y + 9.6, 140, y + 9.6)
    c.setFont("qtmri", 11)
    c.drawString(100, y, "b")
    c.setFont("qtmr", 7)
    c.drawString(106, y + 4, "2")
    c.setFont("qtmr", 11)
    c.drawString(111, y, "- 4")
    c.setFont("qtmri", 11)
    c.drawString(128, y, "ac")
    y -= 50
    # Big parentheses of three pieces round a fraction.
    c.setFont("sym", 11)
    for dy, piece in ((10, "\uf8eb"), (0, "\uf8ec"), (-10, "\uf8ed")):
        c.drawString(72, y + dy, piece)
    c.setFont("qtmri", 11)
    c.drawString(82, y + 8, "n")
    c.line(80, y + 4, 92, y + 4)
    c.drawString(82, y - 6, "k")
    c.setFont("sym", 11)
    for dy, piece in ((10, "\uf8f6"), (0, "\uf8f7"), (-10, "\uf8f8")):
        c.drawString(94, y + dy, piece)
    c.setFont("qtmr", 11)
    c.drawString(104, y, "=")
    c.setFont("sym", 16)
    c.drawString(116, y - 3, "\u2211")
    c.setFont("qtmri", 11)
    c.drawString(130, y, "q")
    c.setFont("qtmri", 7)
    c.drawString(136, y + 4, "i")
    y -= 50
    c.setFont("qtmr", 11)
    c.drawString(72, y, "A program prints it with the call")
    c.setFont("qcrr", 11)
    c.drawString(240, y, "typewriter_text(area);")
    y -= 14
    c.setFont("qtmri", 11)
    c.drawString(72, y, "which the italic and the bold words around it name.")
    c.setFont("qtmb", 11)
    c.drawString(330, y, "Bold words")
    c.showPage()
    c.save()
    made.append("math.pdf")


def super_page():
    styles = getSampleStyleSheet()
    body = styles["BodyText"]
    story = [Paragraph("Notes, powers and indices", styles["Heading1"])]
    for text in (
            "The office filed the report<super>1</super> on time, and the auditors<super>2</super> agreed.",
            "The area grows as r<super>2</super> and the volume as r<super>3</super>; water is "
            "H<sub>2</sub>O and carbon dioxide CO<sub>2</sub>.",
            "Each term x<sub>i</sub> of the series adds 2<super>-i</super> to the sum, which tends "
            "to 10<super>3</super> in the limit.",
            "See the footnote<super>12</super> for the method and the appendix<super>a</super> for the data."):
        story += [Paragraph(text, body), Spacer(1, 6)]
    SimpleDocTemplate(out + "/super.pdf", pagesize=A4).build(story)
    made.append("super.pdf")


def ocr_page():
    try:
        from PIL import Image, ImageDraw, ImageFont
    except ImportError:
        skip("ocr.pdf", "PIL missing")
        return
    lines = ["Scanned letters of the first office", "were read by the character reader",
             "and their words stay searchable."]
    # The scan: the lines drawn at 150 pels an inch, as a scanner sees them.
    img = Image.new("L", (1000, 300), 255)
    draw = ImageDraw.Draw(img)
    try:
        font = ImageFont.truetype("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", 42)
    except OSError:
        font = ImageFont.load_default()
    for i, line in enumerate(lines):
        draw.text((20, 20 + 90 * i), line, fill=0, font=font)
    scan = out + "/ocr-scan.png"
    img.save(scan)
    c = canvas.Canvas(out + "/ocr.pdf", pagesize=A4)
    c.drawImage(scan, 72, 500, width=480, height=144)
    # The render mode belongs to the graphics state: kept to the layer.
    c.saveState()
    for i, line in enumerate(lines):
        t = c.beginText(72 + 20 * 0.48, 644 - (20 + 90 * i + 34) * 0.48)
        t.setTextRenderMode(3)
        t.setFont("Times-Roman", 20)
        t.textOut(line)
        c.drawText(t)
    c.restoreState()
    c.setFont("Times-Roman", 12)
    c.drawString(72, 450, "A visible line of the page below the scan.")
    c.showPage()
    c.save()
    os.remove(scan)
    made.append("ocr.pdf")


# The spacing page's lines: character spacing, word spacing, horizontal
# scaling (percent), each line setting all three.
SPACINGS = ((0, 0, 100), (3, 0, 100), (0, 10, 100), (0, 0, 50), (0, 0, 150), (1.5, 4, 80), (2, 5, 150),
            (1, 6, 50), (-0.5, 0, 100))
SPACED = "Spaced words of the office file"


def spaced_lines(c, font):
    y = 780
    for cs, ws, hs in SPACINGS:
        t = c.beginText(72, y)
        t.setFont(font, 12)
        t.setCharSpace(cs)
        t.setWordSpace(ws)
        t.setHorizScale(hs)
        t.textOut(SPACED)
        c.drawText(t)
        y -= 20


def cff_spacing_page(work):
    """The spacing lines in a CFF program: Ghostscript rewrites the Type 1
    page with its program as CFF (Type1C), and the page's own operators
    take the place of what Ghostscript made of them (a scaled text matrix,
    kerned arrays)."""
    gs = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                         "-sOutputFile=" + work + "/cff.pdf", work + "/type1.pdf"], capture_output=True)
    qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", work + "/cff.pdf", work + "/cff-qdf.pdf"],
                         capture_output=True)
    if gs.returncode != 0 or qdf.returncode not in (0, 3):
        raise OSError("Ghostscript or qpdf failed")
    data = open(work + "/cff-qdf.pdf", "rb").read()
    start = data.index(b"stream\n", data.index(b"%% Contents for page 1")) + 7
    end = data.index(b"endstream", start)
    font = re.search(rb"/(\w+) 12 Tf", data[start:end]).group(1)
    lines = []
    y = 780
    for cs, ws, hs in SPACINGS:
        lines.append(b"BT /%s 12 Tf %g Tc %g Tw %g Tz 1 0 0 1 72 %d Tm (%s) Tj ET"
                     % (font, cs, ws, hs, y, SPACED.encode()))
        y -= 20
    with open(work + "/cff-made.pdf", "wb") as f:
        f.write(data[:start] + b"\n".join(lines) + b"\n" + data[end:])
    fixed = subprocess.run(["fix-qdf", work + "/cff-made.pdf"], capture_output=True)
    if fixed.returncode != 0:
        raise OSError("fix-qdf failed")
    with open(work + "/cff-page.pdf", "wb") as f:
        f.write(fixed.stdout)


def spacing_page():
    """One page a font kind, each with the same spaced lines: Helvetica (not
    embedded), an embedded TrueType font, an embedded Type 1 program and a
    CFF one."""
    work = tempfile.mkdtemp()
    pages = []
    c = canvas.Canvas(work + "/standard.pdf", pagesize=A4)
    spaced_lines(c, "Helvetica")
    c.showPage()
    c.save()
    pages.append("standard.pdf")
    ttf = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"
    if os.path.exists(ttf):
        pdfmetrics.registerFont(TTFont("LiberationSans", ttf))
        c = canvas.Canvas(work + "/truetype.pdf", pagesize=A4)
        spaced_lines(c, "LiberationSans")
        c.showPage()
        c.save()
        pages.append("truetype.pdf")
    try:
        type1("qtmr", GYRE_AFM + "qtmr.afm", GYRE_PFB + "qtmr.pfb")
        c = canvas.Canvas(work + "/type1.pdf", pagesize=A4)
        spaced_lines(c, "qtmr")
        c.showPage()
        c.save()
        pages.append("type1.pdf")
        cff_spacing_page(work)
        pages.append("cff-page.pdf")
    except (OSError, ValueError, AttributeError) as e:
        skip("spacing.pdf's Type 1 or CFF page", str(e))
    joined = subprocess.run(["qpdf", "--empty", "--pages"] + [work + "/" + p for p in pages] +
                            ["--", out + "/spacing.pdf"], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)
    if joined.returncode not in (0, 3):
        skip("spacing.pdf", joined.stderr.decode(errors="replace"))
        return
    made.append("spacing.pdf")


def outline_file():
    c = canvas.Canvas(out + "/outline.pdf", pagesize=A4)
    titles = ["Introduction", "Filing the forms", "Offices and staff", "Appendix"]
    for n, title in enumerate(titles):
        key = "section%d" % (n + 1)
        c.bookmarkPage(key)
        c.addOutlineEntry(title, key, level=0)
        c.addOutlineEntry(title + ", details", key + "d", level=1)
        c.bookmarkPage(key + "d", fit="XYZ", top=600)
        c.setFont("Helvetica-Bold", 16)
        c.drawString(72, 760, "%d %s" % (n + 1, title))
        c.setFont("Helvetica", 11)
        for i in range(12):
            c.drawString(72, 720 - 16 * i, "Line %d of section %d: the staff file the official forms." % (i + 1, n + 1))
        c.showPage()
    c.showOutline()
    c.save()
    made.append("outline.pdf")


def letter_spaced_page():
    kerns = {}
    try:
        for f in ("qhvb", "qtmr"):
            type1(f, GYRE_AFM + f + ".afm", GYRE_PFB + f + ".pfb")
            kerns[f] = {}
            for line in open(GYRE_AFM + f + ".afm"):
                if line.startswith("KPX "):
                    _, a, b, v = line.split()
                    kerns[f][(a, b)] = int(v)
    except (OSError, ValueError) as e:
        skip("letterspaced.pdf", str(e))
        return
    c = canvas.Canvas(out + "/letterspaced.pdf", pagesize=A4)

    def heading(font, size, y, text, letter=0.3, word=1.0):
        # Each letter where the one before ends, a letter gap on (kerned as
        # the font kerns the pair), each word a word gap on.
        x, before = 72, None
        for n, w in enumerate(text.split(" ")):
            if n:
                x += (word - letter) * size
            for ch in w:
                if before is not None:
                    x += kerns[font].get((before, ch), 0) / 1000.0 * size
                c.setFont(font, size)
                c.drawString(x, y, ch)
                x += pdfmetrics.stringWidth(ch, font, size) + letter * size
                before = ch

    heading("qhvb", 14, 760, "TECHNICAL DOCUMENTATION")
    heading("qtmr", 12, 730, "TECHNICAL DOCUMENTATION")
    heading("qtmr", 10, 705, "THE FONTS OF THE FAMILY", 0.25, 0.9)
    c.setFont("qtmr", 11)
    c.drawString(72, 680, "The text of the manual follows its heading in letters set as usual.")
    c.showPage()
    c.save()
    made.append("letterspaced.pdf")


def cid_cff():
    try:
        import cairo
    except ImportError:
        skip("cidcff.pdf", "pycairo missing")
        return
    surface = cairo.PDFSurface(out + "/cidcff.pdf", 595, 842)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(0, 0, 0)
    y = 80
    for family, slant, weight in (("C059", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL),
                                  ("URW Bookman", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD),
                                  ("Nimbus Sans Narrow", cairo.FONT_SLANT_OBLIQUE, cairo.FONT_WEIGHT_NORMAL)):
        ctx.select_font_face(family, slant, weight)
        ctx.set_font_size(13)
        for line in ("The office files a different figure for the fifth flight,",
                     "fifty-five affluent travellers left the fjord aboard the ferry.",
                     "\u0421\u0442\u0430\u0442\u044c\u044f \u03c0\u03c1\u03bf\u03b2\u03bb\u03b7\u03bc\u03b1 "
                     "\u2260 \u2264 fifty \u2013 \u201cquoted\u201d"):
            ctx.move_to(72, y)
            ctx.show_text(line)
            y += 18
        y += 12
    surface.finish()
    made.append("cidcff.pdf")


CFF_PS = r"""%!PS
/latin { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall
  /Encoding ISOLatin1Encoding def currentdict end definefont pop } def
/RomanLatin /NimbusRoman-Regular latin
/RomanLatin findfont 14 scalefont setfont
72 720 moveto (Carried compact programs, cut to the glyphs shown.) show
72 700 moveto (Accents: caf\351 na\357ve \334ber \305ngstr\366m \251 \275) show
/NimbusSans-Bold findfont 12 scalefont setfont
72 670 moveto (Bold sans heading with figures 0123456789) show
/NimbusMonoPS-Regular findfont 11 scalefont setfont
72 645 moveto (typewriter: int main\(void\) { return 0; }) show
showpage
"""


def cff_page():
    with tempfile.TemporaryDirectory() as tmp:
        ps = os.path.join(tmp, "cff.ps")
        with open(ps, "w") as f:
            f.write(CFF_PS)
        try:
            subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-dSubsetFonts=false", "-sOutputFile=" + out + "/cff.pdf", ps],
                           check=True, stdout=subprocess.DEVNULL)
        except (OSError, subprocess.CalledProcessError) as e:
            skip("cff.pdf", "Ghostscript failed: %s" % e)
            return
    made.append("cff.pdf")


def pfb_segments(path):
    """The clear, encrypted and trailing parts of a PFB program."""
    data = open(path, "rb").read()
    parts, at = [], 0
    while at + 6 <= len(data) and data[at] == 128 and data[at + 1] in (1, 2):
        n = int.from_bytes(data[at + 2:at + 6], "little")
        parts.append((data[at + 1], data[at + 6:at + 6 + n]))
        at += 6 + n
    clear = b"".join(p for t, p in parts if t == 1 and p is parts[0][1])
    secret = b"".join(p for t, p in parts if t == 2)
    trailer = b"".join(p for t, p in parts[1:] if t == 1)
    return clear, secret, trailer


def afm_widths(path):
    widths = {}
    for line in open(path, encoding="latin-1"):
        m = re.match(r"C (-?\d+) ; WX (\d+) ; N (\S+)", line)
        if m:
            widths[m.group(3)] = int(m.group(2))
    return widths


TYPE3_LINES = [  # (font, size, Tz, Tc, text); '*' is the bullet picture, '-' the dash path
    ("F1", 24, 100, 0, "Type three letters drawn by procedures"),
    ("F1", 12, 100, 0, "* each glyph a small content stream - carried whole"),
    ("F1", 12, 60, 0, "Horizontally scaled procedures stay narrow"),
    ("F1", 12, 100, 2, "Spaced letters of the glyph font"),
    ("F2", 14, 100, 0, "Size one with the size in the matrix"),
]
# Lines placed by their text matrix: turned, upside down, stretched, slanted.
TYPE3_PLACED = [
    ("F1", 16, "0.866 0.5 -0.5 0.866 300 420", "Thirty degrees up"),
    ("F1", 14, "1 0 0 -1 72 380", "Upside down glyphs"),
    ("F1", 14, "2 0 0 1 72 330", "Stretched wide"),
    ("F2", 1, "12 0 3 12 72 290", "Slanted text"),
]


def type3_page():
    afm, pfb = GYRE_AFM + "qhvr.afm", GYRE_PFB + "qhvr.pfb"
    if not (os.path.exists(afm) and os.path.exists(pfb)):
        skip("type3.pdf", "TeX Gyre Heros missing")
        return
    widths = afm_widths(afm)
    names = {c: n for c, n in ((ord(ch), n) for ch, n in
             [(" ", "space")] + [(ch, ch) for ch in "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"])}
    names[ord("*")] = "bullet"
    names[ord("-")] = "endash"
    first, last = 32, 122
    objs = {}

    def proc(name):
        w = widths.get(name, 500)
        if name == "bullet":
            return "%d 0 d0\nq 400 0 0 400 50 150 cm /Dot Do Q\n" % w
        if name == "endash":
            return "%d 0 d0\n30 230 %d 70 re f\n" % (w, w - 60)
        if name == "space":
            return "%d 0 d0\n" % w
        # The letter of the embedded program, in its encoding's code.
        return "%d 0 d0\nBT /H 1000 Tf 0 0 Td <%02X> Tj ET\n" % (w, next(c for c, n in names.items() if n == name))

    clear, secret, trailer = pfb_segments(pfb)
    used = sorted(set(names.values()))
    # 10 the Heros program, 11 its descriptor, 12 its font; 13 the picture;
    # 14 the shared resources; 20.. the procedures; 5 and 6 the Type 3 fonts.
    objs[10] = ("<< /Length1 %d /Length2 %d /Length3 %d" % (len(clear), len(secret), len(trailer)),
                clear + secret + trailer)
    objs[11] = "<< /Type /FontDescriptor /FontName /TeXGyreHeros-Regular /Flags 32 /FontBBox [-529 -284 1353 1148] " \
               "/ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 80 /FontFile 10 0 R >>"
    hw = " ".join(str(widths.get(names.get(c, ""), 0)) if c in names and names[c] in widths else "0"
                  for c in range(first, last + 1))
    diff = " ".join("%d /%s" % (c, names[c]) for c in sorted(names) if names[c] in widths)
    objs[12] = "<< /Type /Font /Subtype /Type1 /BaseFont /TeXGyreHeros-Regular /FirstChar %d /LastChar %d " \
               "/Widths [%s] /Encoding << /Differences [%s] >> /FontDescriptor 11 0 R >>" % (first, last, hw, diff)
    # A 4x4 grey picture: a dark ring, of a palette (a string among the
    # font's resources, as Ghostscript writes indexed pictures).
    dot = bytes([0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0])
    objs[13] = ("<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace [/Indexed /DeviceGray 1 <0040>] "
                "/BitsPerComponent 8", dot)
    objs[14] = "<< /Font << /H 12 0 R >> /XObject << /Dot 13 0 R >> >>"
    procs = []
    for i, name in enumerate(used):
        objs[20 + i] = ("<<", proc(name).encode())
        procs.append("/%s %d 0 R" % (name, 20 + i))
    t3w = " ".join(str(widths.get(names[c], 500)) if c in names else "0" for c in range(first, last + 1))
    t3diff = " ".join("%d /%s" % (c, names[c]) for c in sorted(names))
    for num, matrix in ((5, "0.001 0 0 0.001 0 0"), (6, "0.014 0 0 0.014 0 0")):
        objs[num] = "<< /Type /Font /Subtype /Type3 /FontBBox [-100 -300 1400 1200] /FontMatrix [%s] " \
                    "/FirstChar %d /LastChar %d /Widths [%s] /Encoding << /Differences [%s] >> " \
                    "/CharProcs << %s >> /Resources 14 0 R >>" % (matrix, first, last, t3w, t3diff, " ".join(procs))
    content = ""
    y = 720
    for font, size, tz, tc, text in TYPE3_LINES:
        shown = 1 if font == "F2" else size
        content += "BT /%s %d Tf %d Tz %g Tc 72 %d Td (%s) Tj ET\n" % (font, shown, tz, tc, y, text)
        y -= 40
    for font, size, matrix, text in TYPE3_PLACED:
        content += "BT /%s %d Tf %s Tm (%s) Tj ET\n" % (font, size, matrix, text)
    objs[4] = ("<<", content.encode())
    objs[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " \
              "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>"
    objs[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    objs[1] = "<< /Type /Catalog /Pages 2 0 R >>"
    body = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = {}
    for num in sorted(objs):
        offsets[num] = len(body)
        o = objs[num]
        if isinstance(o, tuple):
            head, data = o
            body += b"%d 0 obj\n%s /Length %d >>\nstream\n" % (num, head.encode(), len(data)) + data + \
                b"\nendstream\nendobj\n"
        else:
            body += b"%d 0 obj\n%s\nendobj\n" % (num, o.encode())
    size = max(objs) + 1
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        body += b"%010d 00000 n \n" % offsets[num] if num in offsets else b"0000000000 65535 f \n"
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(out + "/type3.pdf", "wb") as f:
        f.write(body)
    made.append("type3.pdf")
CID_LINES = [
    ("NimbusRoman-Regular", ["Whole programs keyed by CID, cut to the glyphs shown.",
                             "Quick brown foxes jump over the lazy dog: 0123456789."]),
    ("NimbusSans-Bold", ["BOLD CAPITALS UNDER A FONT DICT OF THEIR OWN", "and small letters under another."]),
]


def objects_adder(objects):
    def add(body):
        objects.append(body)
        return len(objects)
    return add


def pdf_stream(data, extra=b""):
    packed = zlib.compress(data)
    return b"<< /Length %d /Filter /FlateDecode %s>>\nstream\n" % (len(packed), extra) + packed + b"\nendstream"


def unicode_cmap(cid):
    """A ToUnicode map of the codes of a {Unicode value: code} map."""
    unicode = b"".join(b"<%04X> <%04X>\n" % (c, u) for u, c in sorted(cid.items()) if u < 0x10000)
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            b"/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
            b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n")
    entries = unicode.splitlines(keepends=True)
    for at in range(0, len(entries), 100):
        chunk = entries[at:at + 100]
        cmap += b"%d beginbfchar\n" % len(chunk) + b"".join(chunk) + b"endbfchar\n"
    return cmap + b"endcmap CMapName currentdict /CMap defineresource pop end end\n"


def write_objects(objects, root, name):
    """The objects (numbered from 1) as the PDF file name of the folder."""
    pdf = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, root, xref)
    with open(out + "/" + name, "wb") as f:
        f.write(pdf)
    made.append(name)


# The TrueType page: a program of fonts-dejavu-core or fonts-liberation a
# line, embedded whole as a composite font whose CIDs a CIDToGIDMap stream
# maps to glyphs (numbered as the letters come), as one embedded as an
# OpenType font (FontFile3) with the Identity map, as a simple font of the
# WinAnsi encoding, and as a symbolic simple font without an encoding. The
# composite fonts list their widths as the letters come, not by CID.
TRUETYPE_LINES = (
    ("liberation/LiberationSans-Regular.ttf", "cidtogid", "The staff office filed waffles: \u0141\u00f3d\u017a \u03a9\u03bc\u03ad\u03b3\u03b1 \u0421\u044a\u0435\u0448\u044c"),
    ("dejavu/DejaVuSerif.ttf", "opentype", "Serif shuffles affine fjords, na\u00efve \u201cquoted\u201d \u2014 end"),
    ("dejavu/DejaVuSans.ttf", "winansi", "Sans caf\u00e9 Gr\u00f6\u00dfe \u20ac 12.50 (fifty) baffled staff"),
    ("liberation/LiberationMono-Regular.ttf", "symbolic", "Mono fixed pitch code = 42;"),
)


def cid_whole_file():
    """Two pages, each line in a Type 0 font over a whole CID-keyed program."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    try:
        import cidcff
    except ImportError as e:
        skip("cidwhole.pdf", "fontTools missing: %s" % e)
        return
    objects = []
    add = objects_adder(objects)
    fonts = {}
    for name, _ in CID_LINES:
        otf = "/usr/share/fonts/opentype/urw-base35/%s.otf" % name
        if not os.path.exists(otf):
            skip("cidwhole.pdf", "%s missing" % otf)
            return
        program, font = cidcff.make(otf)
        cmap = font.getBestCmap()
        order = font.getGlyphOrder()
        metrics = font["hmtx"].metrics
        gid = {glyph: g for g, glyph in enumerate(order)}
        cid = {u: cidcff.cid_of(gid[glyph]) for u, glyph in cmap.items()}
        widths = b" ".join(b"%d [%d]" % (cidcff.cid_of(g), metrics[glyph][0]) for g, glyph in enumerate(order) if g)
        to_unicode = unicode_cmap(cid)
        program_ref = add(pdf_stream(program, b"/Subtype /CIDFontType0C "))
        descriptor = add(b"<< /Type /FontDescriptor /FontName /%s /Flags 4 /FontBBox [-200 -300 1200 1000] "
                         b"/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile3 %d 0 R >>"
                         % (name.encode(), program_ref))
        descendant = add(b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s /CIDSystemInfo << /Registry (Adobe) "
                         b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 1000 /W [%s] >>"
                         % (name.encode(), descriptor, widths))
        unicode_ref = add(pdf_stream(to_unicode))
        fonts[name] = (add(b"<< /Type /Font /Subtype /Type0 /BaseFont /%s-Identity-H /Encoding /Identity-H "
                           b"/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (name.encode(), descendant, unicode_ref)),
                       cid)
    pages = []
    for page, (name, lines) in enumerate(CID_LINES):
        number, cid = fonts[name]
        content = b"BT /F1 16 Tf 20 TL 72 760 Td\n"
        for line in lines:
            content += b"<" + b"".join(b"%04X" % cid[ord(c)] for c in line) + b"> Tj T*\n"
        content += b"ET\n"
        pages.append((add(pdf_stream(content)), number))
    parent = len(objects) + len(pages) + 1
    kids = [add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (parent, content, font)) for content, font in pages]
    add(b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(kids), b" ".join(b"%d 0 R" % k for k in kids)))
    root = add(b"<< /Type /Catalog /Pages %d 0 R >>" % parent)
    write_objects(objects, root, "cidwhole.pdf")


def cid_numbers(kind, letters, gid, cmap, add):
    """A composite TrueType font's CIDs of the letters and its CIDToGIDMap
    entry: with a map stream ("cidtogid") the CIDs are numbered as the
    letters come, else they are the glyph ids (Identity)."""
    if kind == "cidtogid":
        cid = {ord(c): i + 1 for i, c in enumerate(letters)}
        table = bytearray(2 * (len(letters) + 1))
        for c in letters:
            g = gid[cmap[ord(c)]]
            table[2 * cid[ord(c)]:2 * cid[ord(c)] + 2] = bytes([g >> 8, g & 0xFF])
        return cid, b"/CIDToGIDMap %d 0 R " % add(pdf_stream(bytes(table)))
    return {ord(c): gid[cmap[ord(c)]] for c in letters}, b"/CIDToGIDMap /Identity "


def true_type_file():
    """One page, each line in a TrueType program embedded another way."""
    try:
        from fontTools.ttLib import TTFont as Program
    except ImportError as e:
        skip("truetype.pdf", "fontTools missing: %s" % e)
        return
    objects = []
    add = objects_adder(objects)
    fonts, shown = [], []
    for file, kind, text in TRUETYPE_LINES:
        path = "/usr/share/fonts/truetype/" + file
        if not os.path.exists(path):
            skip("truetype.pdf", "%s missing" % path)
            return
        data = open(path, "rb").read()
        font = Program(path)
        cmap = font.getBestCmap()
        order = font.getGlyphOrder()
        gid = {glyph: g for g, glyph in enumerate(order)}
        scale = 1000.0 / font["head"].unitsPerEm
        advance = {g: int(round(font["hmtx"].metrics[glyph][0] * scale)) for g, glyph in enumerate(order)}
        name = os.path.basename(file)[:-4].encode()
        # FOP flags every TrueType font it embeds as of fixed pitch (1),
        # besides nonsymbolic (32) or symbolic (4).
        flags = 1 | (4 if kind == "symbolic" else 32)
        if kind == "opentype":
            program = add(pdf_stream(data, b"/Subtype /OpenType "))
        else:
            program = add(pdf_stream(data, b"/Length1 %d " % len(data)))
        descriptor = add(b"<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-600 -300 2000 1100] "
                         b"/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /%s %d 0 R >>"
                         % (name, flags, b"FontFile3" if kind == "opentype" else b"FontFile2", program))
        if kind in ("winansi", "symbolic"):
            # A simple font: WinAnsi codes, by the font's Unicode cmap; or a
            # symbolic one without an encoding, codes by its Mac cmap.
            codes = text.encode("cp1252")
            widths = b" ".join(b"%d" % advance[gid.get(cmap.get(ord(bytes([c]).decode("cp1252", "replace"))), 0)]
                               for c in range(32, 256))
            encoding = b"/Encoding /WinAnsiEncoding " if kind == "winansi" else b""
            fonts.append(add(b"<< /Type /Font /Subtype /TrueType /BaseFont /%s %s/FirstChar 32 /LastChar 255 "
                             b"/Widths [%s] /FontDescriptor %d 0 R >>" % (name, encoding, widths, descriptor)))
            shown.append(b"(" + re.sub(rb"([()\\])", rb"\\\1", codes) + b")")
        else:
            # A composite font: CIDs by Identity-H; with a CIDToGIDMap
            # stream the CIDs are numbered as the letters come, else they
            # are the glyph ids.
            letters = sorted(set(text), key=text.index)
            cid, map_entry = cid_numbers(kind, letters, gid, cmap, add)
            widths = b" ".join(b"%d [%d]" % (cid[ord(c)], advance[gid[cmap[ord(c)]]]) for c in letters)
            descendant = add(b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry "
                             b"(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 1000 "
                             b"/W [%s] %s>>" % (name, descriptor, widths, map_entry))
            unicode_ref = add(pdf_stream(unicode_cmap(cid)))
            fonts.append(add(b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-H "
                             b"/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (name, descendant, unicode_ref)))
            shown.append(b"<" + b"".join(b"%04X" % cid[ord(c)] for c in text) + b">")
    content = b"BT 24 TL 54 740 Td\n"
    for n, string in enumerate(shown, 1):
        content += b"/F%d 15 Tf %s Tj T*\n" % (n, string)
    content += b"ET\n"
    contents = add(pdf_stream(content))
    parent = len(objects) + 2
    page = add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources << /Font << %s >> >> >>"
               % (parent, contents, b" ".join(b"/F%d %d 0 R" % (n, f) for n, f in enumerate(fonts, 1))))
    add(b"<< /Type /Pages /Count 1 /Kids [%d 0 R] >>" % page)
    root = add(b"<< /Type /Catalog /Pages %d 0 R >>" % parent)
    write_objects(objects, root, "truetype.pdf")
# The TrueType spacing pages: program, kind, widths with fractions.
TRUETYPE_SPACING = (("liberation/LiberationSans-Regular.ttf", "winansi", True),
                    ("liberation/LiberationSerif-Regular.ttf", "cidtogid", True),
                    ("liberation/LiberationMono-Regular.ttf", "symbolic", False),
                    ("dejavu/DejaVuSans.ttf", "identity", False))
TRUETYPE_SPACINGS = SPACINGS + ((0, -2, 100), (-0.8, -1, 120), (1.2, 0, 100))


def true_type_program(Program, add, path, flags):
    """The TrueType program at path embedded (FontFile2) under a font
    descriptor of these flags: the program, its best cmap, its glyph ids by
    name, its scale to a thousand units an em, the font's name and the
    descriptor's object number."""
    font = Program(path)
    name = os.path.basename(path)[:-4].encode()
    data = open(path, "rb").read()
    program = add(pdf_stream(data, b"/Length1 %d " % len(data)))
    descriptor = add(b"<< /Type /FontDescriptor /FontName /%s /Flags %d /FontBBox [-600 -300 2000 1100] "
                     b"/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>"
                     % (name, flags, program))
    return (font, font.getBestCmap(), {glyph: g for g, glyph in enumerate(font.getGlyphOrder())},
            1000.0 / font["head"].unitsPerEm, name, descriptor)


def true_type_spacing_file():
    """A page a TrueType kind, each with the spaced lines and kerned arrays."""
    try:
        from fontTools.ttLib import TTFont as Program
    except ImportError as e:
        skip("ttspacing.pdf", "fontTools missing: %s" % e)
        return
    objects = []
    add = objects_adder(objects)
    pages = []
    letters = sorted(set(SPACED + "Kerned pair"), key=(SPACED + "Kerned pair").index)
    for file, kind, fine in TRUETYPE_SPACING:
        path = "/usr/share/fonts/truetype/" + file
        if not os.path.exists(path):
            skip("ttspacing.pdf", "%s missing" % path)
            return
        font, cmap, gid, scale, name, descriptor = true_type_program(Program, add, path,
                                                                     4 if kind == "symbolic" else 32)

        def width(glyph):
            w = font["hmtx"].metrics[glyph][0] * scale
            return b"%.4f" % w if fine else b"%d" % int(round(w))
        if kind in ("winansi", "symbolic"):
            widths = b" ".join(width(cmap.get(c, ".notdef")) for c in range(32, 256))
            encoding = b"/Encoding /WinAnsiEncoding " if kind == "winansi" else b""
            f = add(b"<< /Type /Font /Subtype /TrueType /BaseFont /%s %s/FirstChar 32 /LastChar 255 "
                    b"/Widths [%s] /FontDescriptor %d 0 R >>" % (name, encoding, widths, descriptor))

            def shown(text):
                return b"(" + text.encode("cp1252") + b")"
        else:
            cid, map_entry = cid_numbers(kind, letters, gid, cmap, add)
            widths = b" ".join(b"%d [%s]" % (cid[ord(c)], width(cmap[ord(c)])) for c in letters)
            descendant = add(b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry "
                             b"(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 1000 "
                             b"/W [%s] %s>>" % (name, descriptor, widths, map_entry))
            unicode_ref = add(pdf_stream(unicode_cmap(cid)))
            f = add(b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-H "
                    b"/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (name, descendant, unicode_ref))

            def shown(text, cid=cid):
                return b"<" + b"".join(b"%04X" % cid[ord(c)] for c in text) + b">"
        content = b""
        y = 760
        for cs, ws, hs in TRUETYPE_SPACINGS:
            content += b"BT /F1 12 Tf %g Tc %g Tw %g Tz 1 0 0 1 72 %d Tm %s Tj ET\n" % (cs, ws, hs, y, shown(SPACED))
            y -= 24
        # A kern inside a word and wide ones between words, then a small one.
        content += b"BT /F1 12 Tf 0.5 Tc 2 Tw 90 Tz 1 0 0 1 72 %d Tm [%s -120 %s 150 %s -600 %s] TJ ET\n" % (
            y, shown("Spaced"), shown("words"), shown(" of the"), shown("file"))
        content += b"BT /F1 12 Tf 1 0 0 1 72 %d Tm [%s 40 %s] TJ ET\n" % (y - 24, shown("Ker"), shown("ned pair"))
        pages.append((add(pdf_stream(content)), f))
    parent = len(objects) + len(pages) + 1
    kids = [add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (parent, c, f)) for c, f in pages]
    add(b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(kids), b" ".join(b"%d 0 R" % k for k in kids)))
    root = add(b"<< /Type /Catalog /Pages %d 0 R >>" % parent)
    write_objects(objects, root, "ttspacing.pdf")


EQN = ("x = sqrt {a sup 2 + b sup 2} over {left ( c + d right )}",
       "sqrt {x + y} + left ( {a over b} right )",
       "sum from i=1 to n x sub i = int from 0 to 1 f(x) dx",
       "left [ matrix { ccol { a above c } ccol { b above d } } right ]")


# The default widths page: composite TrueType fonts whose W leaves letters
# out (e, o and s), which advance by the descendant's DW, or by 1000 where
# it has none; and a simple TrueType font whose codes 128 and 129 show the
# glyphs of a and o at widths of their own (900 and 300); and simple
# TrueType fonts whose Widths stop at "m" (at LastChar, or in a short array),
# whose later codes advance by 0 (no MissingWidth).
DEFAULT_WIDTHS = (("liberation/LiberationSerif-Regular.ttf", "cidtogid", b"/DW 600 "),
                  ("dejavu/DejaVuSans.ttf", "identity", b""))
DEFAULT_WIDTHS_LINE = "Spaced words of those offices"


def default_widths_file():
    try:
        from fontTools.ttLib import TTFont as Program
    except ImportError as e:
        skip("ttdefault.pdf", "fontTools missing: %s" % e)
        return
    objects = []
    add = objects_adder(objects)
    letters = sorted(set(DEFAULT_WIDTHS_LINE), key=DEFAULT_WIDTHS_LINE.index)
    fonts = []
    for file, kind, dw in DEFAULT_WIDTHS + (("liberation/LiberationSans-Regular.ttf", "twice", b""),
                                            ("dejavu/DejaVuSans.ttf", "beyond", b""),
                                            ("dejavu/DejaVuSans.ttf", "short", b"")):
        path = "/usr/share/fonts/truetype/" + file
        if not os.path.exists(path):
            skip("ttdefault.pdf", "%s missing" % path)
            return
        font, cmap, gid, scale, name, descriptor = true_type_program(Program, add, path, 32)

        def width(c):
            return int(round(font["hmtx"].metrics[cmap[ord(c)]][0] * scale))
        if kind == "twice":
            widths = [b"%d" % width(chr(c)) if c < 128 and ord(chr(c)) in cmap else b"0" for c in range(32, 130)]
            widths[128 - 32], widths[129 - 32] = b"900", b"300"
            fonts.append((add(b"<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 129 "
                              b"/Widths [%s] /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [128 /a /o] >> "
                              b"/FontDescriptor %d 0 R >>" % (name, b" ".join(widths), descriptor)),
                          None))
            continue
        if kind in ("beyond", "short"):
            # Widths up to "m": the codes past them are beyond LastChar, or
            # past the end of a short array.
            widths = b" ".join(b"%d" % width(chr(c)) for c in range(32, 110))
            fonts.append((add(b"<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar %d "
                              b"/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                              % (name, 109 if kind == "beyond" else 126, widths, descriptor)),
                          None))
            continue
        cid, map_entry = cid_numbers(kind, letters, gid, cmap, add)
        widths = b" ".join(b"%d [%d]" % (cid[ord(c)], width(c)) for c in letters if c not in "eos")
        descendant = add(b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /%s /CIDSystemInfo << /Registry "
                         b"(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R %s"
                         b"/W [%s] %s>>" % (name, descriptor, dw, widths, map_entry))
        unicode_ref = add(pdf_stream(unicode_cmap(cid)))
        fonts.append((add(b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-H "
                          b"/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (name, descendant, unicode_ref)),
                      lambda text, cid=cid: b"<" + b"".join(b"%04X" % cid[ord(c)] for c in text) + b">"))
    content = b""
    for n, (_, shown) in enumerate(fonts[:2]):
        content += b"BT /F%d 18 Tf 1 0 0 1 72 %d Tm %s Tj ET\n" % (n + 1, 720 - 40 * n, shown(DEFAULT_WIDTHS_LINE))
    content += b"BT /F3 24 Tf 72 620 Td (ba\\200ab \\201o bo) Tj ET\n"
    content += b"BT /F3 24 Tf 72 580 Td (\\200\\200\\200 aaa \\201\\201 oo) Tj ET\n"
    content += b"BT /F4 18 Tf 72 520 Td (abc nopqrs xyz words) Tj ET\n"
    content += b"BT /F5 18 Tf 72 480 Td (little known zoo) Tj ET\n"
    page = add(pdf_stream(content))
    parent = len(objects) + 2
    kid = add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources << /Font << "
              b"/F1 %d 0 R /F2 %d 0 R /F3 %d 0 R /F4 %d 0 R /F5 %d 0 R >> >> >>"
              % (parent, page, fonts[0][0], fonts[1][0], fonts[2][0], fonts[3][0], fonts[4][0]))
    add(b"<< /Type /Pages /Count 1 /Kids [%d 0 R] >>" % kid)
    root = add(b"<< /Type /Catalog /Pages %d 0 R >>" % parent)
    write_objects(objects, root, "ttdefault.pdf")


def eqn_page():
    source = "".join(".EQ\n%s\n.EN\n.sp\nas set.\n" % f for f in EQN)
    try:
        ps = subprocess.run(["groff", "-e", "-Tps"], input=source.encode(), capture_output=True, check=True).stdout
        subprocess.run(["ps2pdf", "-dPDFSETTINGS=/prepress", "-", out + "/eqn.pdf"], input=ps,
                       capture_output=True, check=True)
    except (OSError, subprocess.CalledProcessError) as e:
        skip("eqn.pdf", "groff or Ghostscript failed: %s" % e)
        return
    made.append("eqn.pdf")


def true_type_ligatures_page():
    # ReportLab's subset of DejaVu Sans with the ff, fi, fl, ffi and ffl
    # glyphs: the subset's metrics give its last glyph (ffl) the advance of
    # the one before, while its Widths give the glyph's own.
    c = canvas.Canvas(out + "/ttligatures.pdf", pagesize=A4, invariant=1)
    try:
        pdfmetrics.registerFont(TTFont("DejaVuLig", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    except Exception as e:  # noqa: BLE001 (ReportLab's own error kinds)
        skip("ttligatures.pdf", str(e))
        return
    for size, y in ((14, 760), (9, 730), (20, 690)):
        c.setFont("DejaVuLig", size)
        c.drawString(72, y, "\ufb01le o\ufb03ce sta\ufb00 \ufb02u\ufb03est o\ufb04ine a\ufb04uent wa\ufb04e")
    c.save()
    made.append("ttligatures.pdf")


def scaled_widths(data, factor):
    """A QDF file with each width of its fonts' Widths and W arrays times
    factor (W's ranges "first last width" and lists "first [widths]")."""
    number = re.compile(rb"-?[0-9]*\.?[0-9]+")

    def scale(m):
        return b"%.3f" % (float(m.group(0)) * factor)

    def array_end(at):
        depth = 0
        for i in range(at, len(data)):
            if data[i:i + 1] == b"[":
                depth += 1
            elif data[i:i + 1] == b"]":
                depth -= 1
                if depth == 0:
                    return i + 1
        return len(data)

    pieces, at = [], 0
    for m in re.finditer(rb"/(Widths|W)\s*\[", data):
        if m.start() < at:
            continue
        start = m.end() - 1
        end = array_end(start)
        body = data[start + 1:end - 1]
        if m.group(1) == b"Widths":
            body = number.sub(scale, body)
        else:
            tokens = re.findall(rb"\[[^\]]*\]|-?[0-9]*\.?[0-9]+", body)
            done, i = [], 0
            while i < len(tokens):
                if i + 1 < len(tokens) and tokens[i + 1].startswith(b"["):
                    done += [tokens[i], number.sub(scale, tokens[i + 1])]
                    i += 2
                elif i + 2 < len(tokens):
                    done += [tokens[i], tokens[i + 1], number.sub(scale, tokens[i + 2])]
                    i += 3
                else:
                    done += tokens[i:]
                    break
            body = b" ".join(done)
        pieces += [data[at:start + 1], body]
        at = end - 1
    pieces.append(data[at:])
    return b"".join(pieces)


def widths_variants():
    # Pages of each font kind whose Widths say other than their programs:
    # every width a tenth wider, so that each glyph stands where the
    # Widths place it, apart from where the program's metrics would.
    work = tempfile.mkdtemp()
    try:
        for name in ("math", "cff", "cidcff", "cidwhole", "truetype", "type3", "ttligatures"):
            if name + ".pdf" not in made:
                continue
            qdf = work + "/" + name + ".qdf"
            if subprocess.run(["qpdf", "--qdf", "--object-streams=disable", out + "/" + name + ".pdf", qdf],
                              capture_output=True).returncode not in (0, 3):
                skip(name + "-widths.pdf", "qpdf failed")
                continue
            with open(qdf, "rb") as f:
                data = scaled_widths(f.read(), 1.1)
            with open(qdf, "wb") as f:
                f.write(data)
            fixed = subprocess.run(["fix-qdf", qdf], capture_output=True)
            if fixed.returncode != 0:
                skip(name + "-widths.pdf", fixed.stderr.decode(errors="replace"))
                continue
            with open(out + "/" + name + "-widths.pdf", "wb") as f:
                f.write(fixed.stdout)
            made.append(name + "-widths.pdf")
    finally:
        shutil.rmtree(work, ignore_errors=True)


# The strokes page's figures: dash pattern, phase, line end, corner, width
# (points); each a zigzag ending in a curve, and a rectangle under it.
STROKES = [([6, 2], 0, 0, 0, 4), ([3], 1, 1, 1, 3), ([1, 3, 5, 2], 2, 2, 2, 5), ([], 0, 1, 1, 12),
           ([8, 3], 4, 0, 0, 8)]


def strokes_file():
    work = tempfile.mkdtemp()
    try:
        pages = []
        try:
            import cairo
            surface = cairo.PDFSurface(work + "/cairo.pdf", 612, 792)
            c = cairo.Context(surface)
            caps = [cairo.LINE_CAP_BUTT, cairo.LINE_CAP_ROUND, cairo.LINE_CAP_SQUARE]
            joins = [cairo.LINE_JOIN_MITER, cairo.LINE_JOIN_ROUND, cairo.LINE_JOIN_BEVEL]
            y = 60
            for dash, phase, cap, join, width in STROKES:
                c.set_dash(dash, phase)
                c.set_line_cap(caps[cap])
                c.set_line_join(joins[join])
                c.set_line_width(width)
                c.move_to(80, y)
                c.line_to(200, y + 80)
                c.line_to(320, y)
                c.curve_to(380, y + 120, 450, y - 40, 520, y + 60)
                c.stroke()
                c.rectangle(80, y + 95, 120, 25)
                c.stroke()
                y += 145
            surface.finish()
            pages.append(work + "/cairo.pdf")
        except ImportError:
            skip("strokes.pdf's cairo page", "python3-cairo missing")
        if canvas is not None:
            c = canvas.Canvas(work + "/reportlab.pdf", pagesize=(612, 792))
            y = 730
            for dash, phase, cap, join, width in STROKES:
                if dash:
                    c.setDash(dash, phase)
                else:
                    c.setDash()
                c.setLineCap(cap)
                c.setLineJoin(join)
                c.setLineWidth(width)
                p = c.beginPath()
                p.moveTo(80, y)
                p.lineTo(200, y - 80)
                p.lineTo(320, y)
                p.curveTo(380, y - 120, 450, y + 40, 520, y - 60)
                c.drawPath(p, stroke=1, fill=0)
                c.rect(80, y - 120, 120, 25, stroke=1, fill=0)
                y -= 145
            c.save()
            pages.append(work + "/reportlab.pdf")
        ps = "%!PS\n"
        y = 730
        for dash, phase, cap, join, width in STROKES:
            ps += "[%s] %d setdash %d setlinecap %d setlinejoin %d setlinewidth\n" % (
                " ".join(str(d) for d in dash), phase, cap, join, width)
            ps += "80 %d moveto 200 %d lineto 320 %d lineto 380 %d 450 %d 520 %d curveto stroke\n" % (
                y, y - 80, y, y - 120, y + 40, y - 60)
            ps += "80 %d 120 25 rectstroke\n" % (y - 120)
            y -= 145
        ps += "showpage\n"
        with open(work + "/gs.ps", "w") as f:
            f.write(ps)
        if subprocess.run(["ps2pdf", "-sPAPERSIZE=letter", work + "/gs.ps", work + "/gs.pdf"],
                          capture_output=True).returncode == 0:
            pages.append(work + "/gs.pdf")
        else:
            skip("strokes.pdf's Ghostscript page", "ps2pdf failed")
        svg = ""
        y = 20
        for dash, phase, cap, join, width in STROKES:
            style = 'fill="none" stroke="black" stroke-width="%d" stroke-linecap="%s" stroke-linejoin="%s"' % (
                width, ["butt", "round", "square"][cap], ["miter", "round", "bevel"][join])
            if dash:
                style += ' stroke-dasharray="%s" stroke-dashoffset="%d"' % (" ".join(str(d) for d in dash), phase)
            svg += '<svg:path d="M10,%d L130,%d L250,%d C310,%d 380,%d 450,%d" %s/>\n' % (
                y, y + 80, y, y + 120, y - 40, y + 60, style)
            svg += '<svg:rect x="10" y="%d" width="120" height="25" %s/>\n' % (y + 95, style)
            y += 130
        fo = ('<?xml version="1.0"?>\n<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format" '
              'xmlns:svg="http://www.w3.org/2000/svg"><fo:layout-master-set><fo:simple-page-master '
              'master-name="p" page-width="8.5in" page-height="11in"><fo:region-body margin="0.5in"/>'
              '</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-reference="p">'
              '<fo:flow flow-name="xsl-region-body"><fo:block><fo:instream-foreign-object>'
              '<svg:svg width="500pt" height="680pt" viewBox="0 0 500 680">\n' + svg +
              '</svg:svg></fo:instream-foreign-object></fo:block></fo:flow></fo:page-sequence></fo:root>\n')
        with open(work + "/strokes.fo", "w") as f:
            f.write(fo)
        if subprocess.run(["fop", "-q", "-fo", work + "/strokes.fo", "-pdf", work + "/fop.pdf"],
                          capture_output=True).returncode == 0:
            pages.append(work + "/fop.pdf")
        else:
            skip("strokes.pdf's FOP page", "fop failed")
        if len(pages) != 4:
            skip("strokes.pdf", "a maker is missing")
            return
        if subprocess.run(["qpdf", "--empty", "--pages"] + pages + ["--", out + "/strokes.pdf"],
                          capture_output=True).returncode not in (0, 3):
            skip("strokes.pdf", "qpdf failed")
            return
        made.append("strokes.pdf")
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Clip paths: a page a kind. Circles are four Bezier quarters.
def circle(x, y, r):
    k = 0.5523 * r
    return ("%g %g m %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c %g %g %g %g %g %g c h" %
            (x + r, y, x + r, y + k, x + k, y + r, x, y + r, x - k, y + r, x - r, y + k, x - r, y,
             x - r, y - k, x - k, y - r, x, y - r, x + k, y - r, x + r, y - k, x + r, y))


def star(x, y, r):
    import math
    points = [(x + r * math.sin(i * 4 * math.pi / 5), y + r * math.cos(i * 4 * math.pi / 5)) for i in range(5)]
    return "%g %g m " % points[0] + " ".join("%g %g l" % p for p in points[1:]) + " h"


CLIP_PAGES = (
    ("", "q 72 690 170 40 re W n BT /F1 36 Tf 72 700 Td (Clipped heading text) Tj ET Q "
         "BT /F1 14 Tf 72 600 Td (Unclipped line after the clip) Tj ET"),
    ("", "q %s W n 300 0 0 300 150 350 cm /Im1 Do Q 0 g 72 72 100 50 re f" % circle(300, 500, 150)),
    ("", "q %s W* n 0 0 0.4 rg 50 400 300 300 re f Q q %s W n 0.4 0 0 rg 262 50 300 300 re f Q" %
         (star(200, 550, 150), star(412, 200, 150))),
    ("", "q 100 400 300 300 re W n q %s W n 0 g 0 0 612 792 re f Q 0 0.4 0 rg 50 350 500 100 re f Q "
         "0.3 0 0 rg 450 100 100 100 re f" % circle(400, 550, 150)),
    ("", "q 72 72 200 200 re W n 0 g 0 0 612 792 re f Q 0 0 0.4 rg 300 300 200 200 re f "
         "BT /F1 18 Tf 300 250 Td (Text after restore) Tj ET"),
    ("", "q 1 0 0 1 100 100 cm /Fm1 Do Q BT /F1 18 Tf 100 600 Td (Under the form) Tj ET"),
    ("/Rotate 90", "q 100 100 400 300 re W n BT /F1 48 Tf 50 200 Td (Rotated clip across) Tj ET "
                   "0 g 50 350 m 550 350 l 300 600 l h f Q 0 0 0.4 rg 450 500 100 100 re f"),
    ("", "q 150 200 300 400 re W n BT /F1 40 Tf 60 500 Td (Spanning words) Tj ET 0 g 60 300 500 40 re f "
         "0.2 0 0.5 rg 60 220 m 560 260 l 560 280 l 60 240 l h f Q"),
    ("", "q 72 640 300 60 re W n 0 g 72 690 400 10 re f BT /F1 30 Tf 72 650 Td (Inside the clip) Tj ET Q "
         "BT /F1 30 Tf 72 550 Td (Same font after the restore) Tj ET 0 g 72 520 400 10 re f"),
)


def clips_file():
    objects = []
    add = objects_adder(objects)
    add(b"<< /Type /Catalog /Pages 2 0 R >>")
    add(b"")  # the page tree, once the pages are known
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    checker = bytes((0x20 if (x // 2 + y // 2) % 2 else 0x90) for y in range(16) for x in range(16))
    image = add(pdf_stream(checker, b"/Type /XObject /Subtype /Image /Width 16 /Height 16 "
                                    b"/ColorSpace /DeviceGray /BitsPerComponent 8 "))
    form = add(pdf_stream(b"q 50 50 m 350 50 l 200 350 l h W n 0 g 0 0 400 400 re f Q 0.2 g 0 0 100 100 re f",
                          b"/Type /XObject /Subtype /Form /BBox [0 0 400 400] "))
    resources = b"/Resources << /Font << /F1 %d 0 R >> /XObject << /Im1 %d 0 R /Fm1 %d 0 R >> >>" % (
        font, image, form)
    kids = []
    for extra, content in CLIP_PAGES:
        stream = add(pdf_stream(content.encode()))
        kids.append(add(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s /Contents %d 0 R %s >>" %
                        (resources, stream, extra.encode())))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    write_objects(objects, 1, "clips.pdf")


def cairo_clips():
    try:
        import cairo
    except ImportError:
        skip("clips-cairo.pdf", "python3-cairo missing")
        return
    surface = cairo.PDFSurface(out + "/clips-cairo.pdf", 612, 792)
    c = cairo.Context(surface)
    c.select_font_face("Sans")
    c.set_font_size(36)
    c.save()
    c.rectangle(72, 60, 170, 40)
    c.clip()
    c.move_to(72, 92)
    c.show_text("Clipped heading text")
    c.restore()
    c.save()
    c.arc(300, 300, 120, 0, 6.2832)
    c.clip()
    c.set_source_rgb(0, 0, 0.4)
    c.paint()
    c.restore()
    c.save()
    c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    c.rectangle(100, 480, 400, 250)
    c.rectangle(200, 530, 200, 150)
    c.clip()
    c.set_source_rgb(0.3, 0, 0)
    c.rectangle(50, 450, 500, 300)
    c.fill()
    c.restore()
    c.set_font_size(14)
    c.move_to(72, 770)
    c.show_text("Unclipped line after the clips")
    surface.finish()
    made.append("clips-cairo.pdf")


def reportlab_clips():
    c = canvas.Canvas(out + "/clips-reportlab.pdf", pagesize=(612, 792))
    c.saveState()
    p = c.beginPath()
    p.circle(300, 500, 150)
    c.clipPath(p, stroke=0, fill=0)
    c.setFillColorRGB(0, 0, 0.4)
    c.rect(100, 300, 400, 400, stroke=0, fill=1)
    c.setFillColorRGB(1, 1, 1)
    c.setFont("Helvetica-Bold", 30)
    c.drawString(160, 490, "Inside the circle")
    c.restoreState()
    c.saveState()
    p = c.beginPath()
    p.rect(72, 100, 200, 100)
    c.clipPath(p, stroke=0, fill=0)
    c.setFont("Helvetica", 40)
    c.drawString(60, 140, "Cut by a rectangle")
    c.restoreState()
    c.setFont("Helvetica", 14)
    c.drawString(72, 60, "Unclipped line after the clips")
    c.showPage()
    c.save()
    made.append("clips-reportlab.pdf")


def fop_clips():
    if shutil.which("fop") is None:
        skip("clips-fop.pdf", "fop missing")
        return
    work = tempfile.mkdtemp()
    try:
        fo = work + "/clips.fo"
        with open(fo, "w") as f:
            f.write("""<?xml version="1.0"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
 <fo:layout-master-set><fo:simple-page-master master-name="p" page-width="8.5in" page-height="11in" margin="1in">
  <fo:region-body/></fo:simple-page-master></fo:layout-master-set>
 <fo:page-sequence master-reference="p"><fo:flow flow-name="xsl-region-body">
  <fo:block font-family="Helvetica" font-size="14pt">A drawing cut by its clip paths</fo:block>
  <fo:block><fo:instream-foreign-object>
   <svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">
    <defs><clipPath id="c"><circle cx="200" cy="200" r="150"/></clipPath>
     <clipPath id="s"><path d="M200 20 L300 380 L20 140 L380 140 L100 380 Z" clip-rule="evenodd"/></clipPath></defs>
    <rect x="0" y="0" width="400" height="400" fill="#000066" clip-path="url(#c)"/>
    <g clip-path="url(#s)"><rect x="0" y="0" width="400" height="400" fill="#660000"/></g>
   </svg></fo:instream-foreign-object></fo:block>
  <fo:block font-family="Helvetica" font-size="14pt">Unclipped line after the drawing</fo:block>
 </fo:flow></fo:page-sequence></fo:root>
""")
        made_ok = subprocess.run(["fop", "-q", "-fo", fo, "-pdf", out + "/clips-fop.pdf"], capture_output=True)
        if made_ok.returncode != 0 or not os.path.exists(out + "/clips-fop.pdf"):
            skip("clips-fop.pdf", "fop failed")
            return
        made.append("clips-fop.pdf")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if canvas is not None:
    for make in (math_page, super_page, ocr_page, spacing_page, outline_file, letter_spaced_page,
                 true_type_ligatures_page, reportlab_clips):
        make()
clips_file()
cairo_clips()
fop_clips()
cid_cff()
cff_page()
cid_whole_file()
true_type_file()
true_type_spacing_file()
default_widths_file()
eqn_page()
type3_page()
widths_variants()
strokes_file()
print("\n".join(made))
