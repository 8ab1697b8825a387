#!/usr/bin/env bash
# Text in the font programs a PDF embeds (Ghostscript's CFF fonts of a
# manual page, its qpdf rewrite, pdfTeX's Type 1 Computer Modern, cairo's
# TrueType), through PNG and TIFF output, judged by its ink against
# pdftoppm's picture of the input (tests/support/ink-match.py, grey: our
# output is grey without -c): per file and format our dark pels over the
# peer's and the share of dark pels with no dark pel of the other within two
# pels.
# Usage: bench/pdf_fonts.sh VELMORA [RESOLUTION [FOLDER]]
#   VELMORA     the installed program (install/bin/velmora)
#   RESOLUTION  of the pictures (default 240)
#   FOLDER      where the PDFs are made (default: a new temporary folder); a
#               folder that holds them from an earlier run is taken as it is
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
velmora=$(realpath "${1:?usage: pdf_fonts.sh VELMORA [RESOLUTION [FOLDER]]}")
resolution=${2:-240}
folder=${3:-$(mktemp -d)}
mkdir -p "$folder"
[ -s "$folder/ghostscript.pdf" ] || "$here/tests/support/make-maker-pdfs.sh" "$folder" >/dev/null 2>&1 || true
cp "$here/tests/data/pdf/tex-report.pdf" "$folder/pdftex.pdf"
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
printf "[Settings]\nResolution=%s\nOutputFilePath=%s\n" "$resolution" "$run" > "$run/velmora.ini"

printf "%-12s %-5s %s\n" file format "ink-match.py (ours against pdftoppm -gray)"
for name in ghostscript qpdf pdftex cairo; do
  pdf="$folder/$name.pdf"
  [ -s "$pdf" ] || continue
  cp "$pdf" "$run/in.pdf"
  pdftoppm -gray -r "$resolution" -f 1 -l 1 "$pdf" > "$run/theirs.pgm"
  rm -f "$run"/in.1.1.png "$run"/in.tif
  (cd "$run" && "$velmora" -if:"$run/velmora.ini" -pdfin -PNG -q in.pdf >/dev/null 2>&1) || true
  if [ -s "$run/in.1.1.png" ]; then
    pngtopnm "$run/in.1.1.png" > "$run/ours.pnm"
    printf "%-12s %-5s %s\n" "$name" PNG "$("$here/tests/support/ink-match.py" "$run/ours.pnm" "$run/theirs.pgm")"
  else printf "%-12s %-5s no output\n" "$name" PNG; fi
  (cd "$run" && "$velmora" -if:"$run/velmora.ini" -pdfin -TIFF -q in.pdf >/dev/null 2>&1) || true
  if [ -s "$run/in.tif" ]; then
    tifftopnm "$run/in.tif" > "$run/ours.pnm" 2>/dev/null
    printf "%-12s %-5s %s\n" "$name" TIFF "$("$here/tests/support/ink-match.py" "$run/ours.pnm" "$run/theirs.pgm")"
  else printf "%-12s %-5s no output\n" "$name" TIFF; fi
done
