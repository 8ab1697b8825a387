#!/usr/bin/env bash
# Rules and frames at the edges of A4, letter, legal, A3 landscape and
# tabloid pages (tests/support/make-rule-pdfs.sh), one file a maker, through
# PNG and PDF output, judged by their ink against pdftoppm's picture of the
# input (tests/support/ink-match.py): per maker the pages, the worst ink
# ratio's distance from 1 and the worst share of unmatched dark pels, for
# PNG at the resolution given and for PDF output drawn by pdftoppm.
# Usage: bench/pdf_rules.sh VELMORA [RESOLUTION [FOLDER]]
#   VELMORA     the installed program (install/bin/velmora)
#   RESOLUTION  of the pictures (default 72)
#   FOLDER      where the PDFs are made (default: a new temporary folder)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
velmora=$(realpath "${1:?usage: pdf_rules.sh VELMORA [RESOLUTION [FOLDER]]}")
resolution=${2:-72}
folder=${3:-$(mktemp -d)}
mkdir -p "$folder"
"$here/tests/support/make-rule-pdfs.sh" "$folder" >/dev/null
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
printf "[Settings]\nResolution=%s\nOutputFilePath=%s\n" "$resolution" "$run" > "$run/velmora.ini"

worst() { # lines of ink-match.py: the largest |ratio - 1| and share
  awk '{ d = $2 - 1; if (d < 0) d = -d; if (d > r) r = d; if ($4 > u) u = $4 }
       END { printf "%6.3f %8.4f%%", r + 0, 100 * u }'
}

printf "%-12s %5s %17s %17s\n" maker pages "PNG |ink-1| unm." "PDF |ink-1| unm."
for maker in ghostscript reportlab cairo qpdf; do
  pdf="$folder/$maker.pdf"
  [ -s "$pdf" ] || continue
  rm -rf "$run"/out "$run"/in.* && mkdir "$run/out"
  cp "$pdf" "$run/in.pdf"
  (cd "$run" && "$velmora" -if:"$run/velmora.ini" -pdfin -PNG -q in.pdf >/dev/null 2>&1) || true
  (cd "$run" && "$velmora" -pdfin -PDF -q -op:out in.pdf >/dev/null 2>&1) || true
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
  png="" out=""
  for ((n = 1; n <= pages; n++)); do
    pdftoppm -r "$resolution" -f $n -l $n "$pdf" > "$run/theirs.ppm"
    if [ -s "$run/in.1.$n.png" ]; then
      pngtopnm "$run/in.1.$n.png" > "$run/ours.ppm"
      png+=$("$here/tests/support/ink-match.py" "$run/ours.ppm" "$run/theirs.ppm")$'\n'
    else png+=$'ink 0 unmatched 1\n'; fi
    if [ -s "$run/out/in.pdf" ]; then
      pdftoppm -r "$resolution" -f $n -l $n "$run/out/in.pdf" > "$run/ours.ppm"
      out+=$("$here/tests/support/ink-match.py" "$run/ours.ppm" "$run/theirs.ppm")$'\n'
    else out+=$'ink 0 unmatched 1\n'; fi
  done
  printf "%-12s %5d %s %s\n" "$maker" "$pages" "$(printf "%s" "$png" | worst)" "$(printf "%s" "$out" | worst)"
done
