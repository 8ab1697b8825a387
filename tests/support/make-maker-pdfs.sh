#!/usr/bin/env bash
# Makes PDFs of one text with the programs Debian packages, one file a maker:
#   ghostscript.pdf  groff -man, then Ghostscript's ps2pdf (as man -t does)
#   reportlab.pdf    ReportLab's page layout, justified paragraphs
#   cairo.pdf        cairo's PDF surface, text by its own glyph positions
#   wkhtmltopdf.pdf  Qt WebKit through wkhtmltopdf
#   fop.pdf          Apache FOP from XSL-FO, justified
#   qpdf.pdf         ghostscript.pdf rewritten by qpdf with object streams
# Usage: make-maker-pdfs.sh FOLDER [ROUNDS]
# ROUNDS (default 1) repeats the text that many times, for longer documents.
# A maker whose program is missing is skipped with a line on standard error.
set -uo pipefail
out=${1:?usage: make-maker-pdfs.sh FOLDER [ROUNDS]}
rounds=${2:-1}
mkdir -p "$out" || exit 1
cd "$out" || exit 1
# Debian's own Python, which has python3-reportlab and python3-cairo.
py=/usr/bin/python3

# The paragraphs: plain prose with ligatures (fi, fl, ff, ffi, ffl),
# punctuation, numbers and words of several lengths.
cat > paragraphs.txt <<'EOF'
The office files a different figure for the fifth flight of the season: fifty-five affluent travellers, five more than in the previous year, left the fjord aboard the ferry.
Efficient workflows shuffle the official forms from one desk to the next; the staff fill in every field, sign it and file it before the deadline of the first Friday.
A fluent speaker of the dialect offered to fix the baffling layout. The difficulty was not the traffic itself, but the afflicted flow of information between the two offices.
Profits rose by 12.5 percent in 2023, and the firm expects a further rise next year. Its chief financial officer called this "a significant and sufficient result".
Waffles, soufflés and truffles filled the buffet table; the chef, flustered and out of breath, fluffed the final pillows of cream before the guests arrived.
Configuration files define the defaults. If a field is left empty, the program takes the first value it finds in the global settings file (see section 3).
On the fourth floor, the filing clerks found forty folders that nobody had opened since the firm moved offices; their contents were classified as obsolete.
Scientific findings suggest that effluent from the factory affected fish in the river. Officials have since fitted filters and offered free water tests.
The typeface uses kerning pairs such as AV, To, Ty and We; a well-set paragraph keeps its word spaces even when the line is justified to the full measure.
Questions? Write to the help desk, or call between nine and five. Our staff will gladly help with forms, fees and refunds of all kinds.
EOF
paragraphs() { for ((r = 0; r < rounds; r++)); do cat paragraphs.txt; done; }
made=0
skip() { echo "make-maker-pdfs: $1 not made: $2" >&2; }

# Ghostscript: a manual page through groff's PostScript device.
if command -v groff >/dev/null && command -v ps2pdf >/dev/null; then
  {
    echo '.TH FILING 1 "March 2024" "Office tools" "User Commands"'
    echo '.SH NAME'
    echo 'filing \- file official forms in different offices'
    echo '.SH DESCRIPTION'
    first=1
    paragraphs | while IFS= read -r line; do
      [ $first -eq 0 ] && echo '.PP'
      first=0
      echo "$line"
    done
    echo '.SH OPTIONS'
    echo '.TP'
    echo '.B \-f, \-\-file'
    echo 'the file of the first office'
    echo '.TP'
    echo '.B \-l, \-\-flow'
    echo 'the workflow to follow, by default the official one'
  } > filing.1
  if groff -k -Tps -man filing.1 > filing.ps 2>/dev/null && ps2pdf filing.ps ghostscript.pdf 2>/dev/null; then
    made=$((made + 1))
  else skip ghostscript.pdf "groff or ps2pdf failed"; fi
else skip ghostscript.pdf "groff or ps2pdf missing"; fi

# ReportLab: justified paragraphs in Times and Helvetica.
if [ -x "$py" ] && "$py" -c 'import reportlab' 2>/dev/null; then
  paragraphs > reportlab.txt
  if "$py" - <<'EOF'
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import getSampleStyleSheet
from reportlab.lib.enums import TA_JUSTIFY
from reportlab.platypus import SimpleDocTemplate, Paragraph, Spacer
styles = getSampleStyleSheet()
body = styles["BodyText"]
body.alignment = TA_JUSTIFY
body.fontName = "Times-Roman"
body.fontSize = 12
body.leading = 15
story = [Paragraph("Filing in different offices", styles["Heading1"])]
for n, line in enumerate(open("reportlab.txt", encoding="utf-8")):
    line = line.strip()
    if line:
        story.append(Paragraph(line.replace("&", "&amp;").replace("<", "&lt;"), body if n % 3 else styles["Normal"]))
        story.append(Spacer(1, 6))
SimpleDocTemplate("reportlab.pdf", pagesize=A4, invariant=1).build(story)
EOF
  then made=$((made + 1)); else skip reportlab.pdf "ReportLab failed"; fi
else skip reportlab.pdf "python3-reportlab missing"; fi

# cairo: lines set by cairo's own text, words placed one by one where a
# line is justified.
if [ -x "$py" ] && "$py" -c 'import cairo' 2>/dev/null; then
  paragraphs > cairo.txt
  if "$py" - <<'EOF'
import cairo, textwrap
surface = cairo.PDFSurface("cairo.pdf", 595, 842)
surface.set_metadata(cairo.PDFMetadata.CREATE_DATE, "2024-03-01T00:00:00")
ctx = cairo.Context(surface)
ctx.select_font_face("DejaVu Serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
ctx.set_font_size(11)
y = 60
for n, para in enumerate(open("cairo.txt", encoding="utf-8")):
    for line in textwrap.wrap(para.strip(), 78):
        if y > 790:
            ctx.show_page()
            ctx.select_font_face("DejaVu Serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
            ctx.set_font_size(11)
            y = 60
        if n % 2:
            # Justified: each word at its own place.
            words = line.split()
            widths = [ctx.text_extents(w).x_advance for w in words]
            gap = (480 - sum(widths)) / max(1, len(words) - 1)
            x = 60
            for w, width in zip(words, widths):
                ctx.move_to(x, y)
                ctx.show_text(w)
                x += width + min(gap, 12)
        else:
            ctx.move_to(60, y)
            ctx.show_text(line)
        y += 15
    y += 8
surface.finish()
EOF
  then made=$((made + 1)); else skip cairo.pdf "cairo failed"; fi
else skip cairo.pdf "python3-cairo missing"; fi

# wkhtmltopdf: an HTML page, justified paragraphs and a table.
if command -v wkhtmltopdf >/dev/null; then
  {
    echo '<html><head><meta charset="utf-8"><style>p{text-align:justify;font-family:serif;font-size:14pt}</style></head><body>'
    echo '<h1>Filing in different offices</h1>'
    paragraphs | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/^/<p>/' -e 's/$/<\/p>/'
    echo '<table border="1"><tr><td>Office</td><td>Files</td></tr><tr><td>first floor</td><td>fifty</td></tr></table>'
    echo '</body></html>'
  } > wkhtmltopdf.html
  if wkhtmltopdf -q wkhtmltopdf.html wkhtmltopdf.pdf >/dev/null 2>&1 || [ -s wkhtmltopdf.pdf ]; then
    made=$((made + 1))
  else skip wkhtmltopdf.pdf "wkhtmltopdf failed"; fi
else skip wkhtmltopdf.pdf "wkhtmltopdf missing"; fi

# FOP: XSL-FO with justified blocks.
if command -v fop >/dev/null; then
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format"><fo:layout-master-set>'
    echo '<fo:simple-page-master master-name="A4" page-width="210mm" page-height="297mm" margin="20mm">'
    echo '<fo:region-body/></fo:simple-page-master></fo:layout-master-set>'
    echo '<fo:page-sequence master-reference="A4"><fo:flow flow-name="xsl-region-body">'
    echo '<fo:block font-size="18pt" font-weight="bold" space-after="8pt">Filing in different offices</fo:block>'
    paragraphs | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' \
      -e 's/^/<fo:block text-align="justify" font-family="Times" font-size="12pt" space-after="6pt">/' \
      -e 's/$/<\/fo:block>/'
    echo '</fo:flow></fo:page-sequence></fo:root>'
  } > fop.fo
  if fop -q -fo fop.fo -pdf fop.pdf >/dev/null 2>&1 && [ -s fop.pdf ]; then
    made=$((made + 1))
  else skip fop.pdf "fop failed"; fi
else skip fop.pdf "fop missing"; fi

# qpdf: a rewrite of the Ghostscript file into object streams.
if command -v qpdf >/dev/null && [ -s ghostscript.pdf ]; then
  if qpdf --object-streams=generate ghostscript.pdf qpdf.pdf 2>/dev/null || [ $? -eq 3 ]; then
    made=$((made + 1))
  else skip qpdf.pdf "qpdf failed"; fi
else skip qpdf.pdf "qpdf or ghostscript.pdf missing"; fi

echo "$made"
