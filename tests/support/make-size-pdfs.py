#!/usr/bin/python3
"""Makes PDFs of one line of text at each of the sizes pages are set at,
whole and with a fraction of a point (7.5, 9.5, 10, 10.5, 10.9 and 12 pt),
a page for each kind of font:

  sizes.pdf   page 1 an embedded TrueType program (ReportLab, DejaVu Sans),
              page 2 an embedded Type 1 program (ReportLab, TeX Gyre
              Heros), page 3 the standard Helvetica and Times (ReportLab,
              not embedded), page 4 CFF programs (Ghostscript's URW Nimbus
              Sans and Roman, embedded as Type1C); pages put together by
              qpdf
  raised.pdf  ReportLab paragraphs at 10.5 and 9.5 pt (and 10, 11 and
              12 pt) with superscripts and subscripts inside words

Each line starts at x 72 pt and is one string, so the length of its ink is
its size times its advance: a line drawn a whole point smaller is short by
a tenth of its length and more.

Usage: make-size-pdfs.py FOLDER
Prints the names of the files made.
"""
import os
import subprocess
import sys
import tempfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
SIZES = (7.5, 9.5, 10, 10.5, 10.9, 12)
LINE = "Sizes %s hold: the quick brown fox jumps over a lazy dog 0123456789"
GYRE_AFM = "/usr/share/texmf/fonts/afm/public/tex-gyre/"
GYRE_PFB = "/usr/share/fonts/X11/Type1/"

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas
from reportlab.platypus import SimpleDocTemplate, Paragraph, Spacer
from reportlab.lib.styles import ParagraphStyle

work = tempfile.mkdtemp()
pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
face = pdfmetrics.EmbeddedType1Face(GYRE_AFM + "qhvr.afm", GYRE_PFB + "qhvr.pfb")
pdfmetrics.registerTypeFace(face)
pdfmetrics.registerFont(pdfmetrics.Font("qhvr", face.name, "WinAnsiEncoding"))

c = canvas.Canvas(work + "/rl.pdf", pagesize=A4)
c.setPageCompression(0)
for fonts in (("DejaVu",), ("qhvr",), ("Helvetica", "Times-Roman")):
    y = 780
    for font in fonts:
        for size in SIZES:
            c.setFont(font, size)
            c.drawString(72, y, LINE % ("%g" % size))
            y -= 2.2 * size
        y -= 12
    c.showPage()
c.save()

# Ghostscript embeds the URW programs it draws as CFF (FontFile3 Type1C).
ps = ["%!PS", "/line (%s) def" % LINE.replace("%s", "XX")]
y = 780
for font in ("NimbusSans-Regular", "NimbusRoman-Regular"):
    for size in SIZES:
        text = (LINE % ("%g" % size)).replace("(", "\\(").replace(")", "\\)")
        ps.append("/%s findfont %g scalefont setfont 72 %g moveto (%s) show" % (font, size, y, text))
        y -= 2.2 * size
    y -= 12
ps.append("showpage")
with open(work + "/cff.ps", "w") as f:
    f.write("\n".join(ps) + "\n")
subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a4",
                "-sOutputFile=" + work + "/cff.pdf", work + "/cff.ps"], check=True)
subprocess.run(["qpdf", "--empty", "--pages", work + "/rl.pdf", work + "/cff.pdf", "--", out + "/sizes.pdf"],
               check=True)
print("sizes.pdf")

story = []
for size in (10.5, 9.5, 10, 11, 12):
    style = ParagraphStyle("s%g" % size, fontName="Helvetica", fontSize=size, leading=size * 1.3)
    for text in ("Water is H<sub>2</sub>O and the area grows as r<super>2</super> at %g points." % size,
                 "The marker<super>7</super> and the footnote<super>12</super> stay with their words.",
                 "Each term x<sub>i</sub> adds 2<super>-i</super> to the sum, near 10<super>3</super>."):
        story.append(Paragraph(text, style))
    story.append(Spacer(1, 10))
SimpleDocTemplate(out + "/raised.pdf", pagesize=A4).build(story)
print("raised.pdf")
