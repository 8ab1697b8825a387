#!/usr/bin/env bash
# Makes PDFs of rules and frames at the page's edges, one file a maker, each
# with five pages: A4, US letter, US legal, A3 landscape and tabloid. Every
# page has a frame 18 points inside its edges, a rule across its width and
# one down its height 36 points in, a filled bar 20 points high nearly as
# wide as the page, and a line of text:
#   ghostscript.pdf  PostScript through Ghostscript's ps2pdf
#   reportlab.pdf    ReportLab's canvas
#   cairo.pdf        cairo's PDF surface
#   qpdf.pdf         ghostscript.pdf rewritten by qpdf into object streams
# Usage: make-rule-pdfs.sh FOLDER
# Prints the number of files made; a maker whose program is missing is
# skipped with a line on standard error.
set -uo pipefail
out=${1:?usage: make-rule-pdfs.sh FOLDER}
mkdir -p "$out" || exit 1
cd "$out" || exit 1
py=/usr/bin/python3
made=0
skip() { echo "make-rule-pdfs: $1 not made: $2" >&2; }
# width height of each page, in points.
sizes="595 842
612 792
612 1008
1191 842
792 1224"

if command -v ps2pdf >/dev/null; then
  {
    echo '%!PS-Adobe-3.0'
    n=0
    while read -r w h; do
      n=$((n + 1))
      echo "%%Page: $n $n"
      echo "<< /PageSize [$w $h] >> setpagedevice"
      echo "1 setlinewidth 18 18 $((w - 36)) $((h - 36)) rectstroke"
      echo "2 setlinewidth 36 $((h / 2)) moveto $((w - 36)) $((h / 2)) lineto stroke"
      echo "$((w / 3)) 36 moveto $((w / 3)) $((h - 36)) lineto stroke"
      echo "36 72 $((w - 72)) 20 rectfill"
      echo "/Helvetica findfont 12 scalefont setfont 40 $((h - 60)) moveto (Rules and frames of page $n) show"
      echo "showpage"
    done <<< "$sizes"
  } > rules.ps
  if ps2pdf -dAutoRotatePages=/None rules.ps ghostscript.pdf 2>/dev/null; then
    made=$((made + 1))
  else skip ghostscript.pdf "ps2pdf failed"; fi
else skip ghostscript.pdf "ps2pdf missing"; fi

if [ -x "$py" ] && "$py" -c 'import reportlab' 2>/dev/null; then
  if SIZES="$sizes" "$py" - <<'EOF'
import os
from reportlab.pdfgen import canvas
c = canvas.Canvas("reportlab.pdf", invariant=1)
for n, row in enumerate(os.environ["SIZES"].splitlines(), 1):
    w, h = (int(v) for v in row.split())
    c.setPageSize((w, h))
    c.setLineWidth(1)
    c.rect(18, 18, w - 36, h - 36, stroke=1, fill=0)
    c.setLineWidth(2)
    c.line(36, h // 2, w - 36, h // 2)
    c.line(w // 3, 36, w // 3, h - 36)
    c.rect(36, 72, w - 72, 20, stroke=0, fill=1)
    c.setFont("Helvetica", 12)
    c.drawString(40, h - 60, "Rules and frames of page %d" % n)
    c.showPage()
c.save()
EOF
  then made=$((made + 1)); else skip reportlab.pdf "ReportLab failed"; fi
else skip reportlab.pdf "python3-reportlab missing"; fi

if [ -x "$py" ] && "$py" -c 'import cairo' 2>/dev/null; then
  if SIZES="$sizes" "$py" - <<'EOF'
import os, cairo
rows = [tuple(int(v) for v in r.split()) for r in os.environ["SIZES"].splitlines()]
surface = cairo.PDFSurface("cairo.pdf", *rows[0])
surface.set_metadata(cairo.PDFMetadata.CREATE_DATE, "2024-03-01T00:00:00")
for n, (w, h) in enumerate(rows, 1):
    surface.set_size(w, h)
    ctx = cairo.Context(surface)
    ctx.set_line_width(1)
    ctx.rectangle(18, 18, w - 36, h - 36)
    ctx.stroke()
    ctx.set_line_width(2)
    ctx.move_to(36, h - h // 2); ctx.line_to(w - 36, h - h // 2); ctx.stroke()
    ctx.move_to(w // 3, 36); ctx.line_to(w // 3, h - 36); ctx.stroke()
    ctx.rectangle(36, h - 92, w - 72, 20)
    ctx.fill()
    ctx.select_font_face("DejaVu Sans")
    ctx.set_font_size(12)
    ctx.move_to(40, 60)
    ctx.show_text("Rules and frames of page %d" % n)
    ctx.show_page()
surface.finish()
EOF
  then made=$((made + 1)); else skip cairo.pdf "cairo failed"; fi
else skip cairo.pdf "python3-cairo missing"; fi

if command -v qpdf >/dev/null && [ -s ghostscript.pdf ]; then
  if qpdf --object-streams=generate ghostscript.pdf qpdf.pdf 2>/dev/null || [ $? -eq 3 ]; then
    made=$((made + 1))
  else skip qpdf.pdf "qpdf failed"; fi
else skip qpdf.pdf "qpdf or ghostscript.pdf missing"; fi

echo "$made"
