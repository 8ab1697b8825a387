#!/usr/bin/env bash
# Reads PDFs of several makers with velmora and judges each page's words
# against pdftotext's words of the same page (tests/support/pdf-words.py
# says how words are compared). Prints one line per maker: its pages, the
# pages whose words are the same (as a multiset, in any order), and the
# recall (pdftotext's words that our text also holds); then the same two
# figures of our PDF output of the file, as pdftotext reads it.
# Usage: bench/pdf_makers.sh VELMORA [ROUNDS [FOLDER]]
#   VELMORA  the installed program (install/bin/velmora)
#   ROUNDS   how many times each maker's document repeats its text (default 3)
#   FOLDER   where the PDFs are made (default: a new temporary folder)
# The makers are those of tests/support/make-maker-pdfs.sh, pdfTeX by the
# files tests/data/pdf/tex-*.pdf and the pdfTeX PDFs under /usr/share/doc,
# "man" the manual pages of this machine named in MAN_PAGES (default
# below) set as man -t sets them: groff, then Ghostscript, and "eqn" a page
# of formulas (radicals, big parentheses and brackets, sums, integrals) set
# by groff's eqn and Ghostscript's prepress setting, which embeds its Symbol.
# The last two columns judge the PDF output's pictures against the input's
# (pdftoppm at 60 pels an inch, tests/support/ink-match.py): the largest
# distance of a page's ink ratio from 1, and the largest share of unmatched
# dark pels.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
velmora=$(realpath "${1:?usage: pdf_makers.sh VELMORA [ROUNDS [FOLDER]]}")
rounds=${2:-3}
folder=${3:-$(mktemp -d)}
mkdir -p "$folder"
"$here/tests/support/make-maker-pdfs.sh" "$folder" "$rounds" >/dev/null
mkdir -p "$folder/man"
for page in ${MAN_PAGES:-ls cp tar gzip grep sed find bash}; do
  source=$(man -w "$page" 2>/dev/null) || continue
  zcat -f "$source" | groff -k -Tps -man -t 2>/dev/null | ps2pdf - "$folder/man/$page.pdf" 2>/dev/null || true
done
mkdir -p "$folder/eqn"
printf '%s\n' 'x = sqrt {a sup 2 + b sup 2} over {left ( c + d right )}' 'sqrt {x + y} + left ( {a over b} right )' \
  'sum from i=1 to n x sub i = int from 0 to 1 f(x) dx' 'left [ matrix { ccol { a above c } ccol { b above d } } right ]' |
  while read -r f; do printf '.EQ\n%s\n.EN\n.sp\nas set.\n' "$f"; done |
  groff -e -Tps 2>/dev/null | ps2pdf -dPDFSETTINGS=/prepress - "$folder/eqn/formulas.pdf" 2>/dev/null || true
mkdir -p "$folder/pdftex"
cp "$here"/tests/data/pdf/tex-*.pdf "$folder/pdftex/"
# pdfTeX's PDFs of the machine's documentation join them.
find /usr/share/doc -name '*.pdf' 2>/dev/null | sort | while read -r doc; do
  if pdfinfo "$doc" 2>/dev/null | grep -q '^Producer: *pdfTeX'; then
    cp "$doc" "$folder/pdftex/doc-$(basename "$doc")"
  fi
done
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT

judge() { # maker pdf...
  local maker=$1
  shift
  local pages=0 equal=0 found=0 total=0 pequal=0 pfound=0 line p e f t ink=0 lost=0
  for pdf in "$@"; do
    rm -rf "$run"/*
    mkdir "$run/out"
    cp "$pdf" "$run/in.pdf"
    (cd "$run" && "$velmora" -pdfin -ASCII -q in.pdf >/dev/null 2>&1) || true
    (cd "$run" && "$velmora" -pdfin -PDF -q -op:out in.pdf >/dev/null 2>&1) || true
    pdftotext -enc UTF-8 "$pdf" "$run/theirs.txt" 2>/dev/null || true
    [ -f "$run/in.txt" ] || : > "$run/in.txt"
    pdftotext -enc UTF-8 "$run/out/in.pdf" "$run/ours.txt" 2>/dev/null || : > "$run/ours.txt"
    line=$("$here/tests/support/pdf-words.py" "$run/theirs.txt" "$run/in.txt" |
      awk '{ p++; e += $3 == "equal"; f += $4; t += $5 } END { print p + 0, e + 0, f + 0, t + 0 }')
    read -r p e f t <<< "$line"
    pages=$((pages + p)); equal=$((equal + e)); found=$((found + f)); total=$((total + t))
    line=$("$here/tests/support/pdf-words.py" "$run/theirs.txt" "$run/ours.txt" |
      awk '{ e += $3 == "equal"; f += $4 } END { print e + 0, f + 0 }')
    read -r e f <<< "$line"
    pequal=$((pequal + e)); pfound=$((pfound + f))
    pdftoppm -r 60 "$pdf" "$run/theirs" 2>/dev/null || true
    [ -s "$run/out/in.pdf" ] && pdftoppm -r 60 "$run/out/in.pdf" "$run/ours" 2>/dev/null
    for theirs in "$run"/theirs-*.ppm; do
      [ -f "$theirs" ] || continue
      ours=${theirs/theirs-/ours-}
      [ -f "$ours" ] || { ink=1; lost=1; continue; }
      read -r ink lost <<< "$("$here/tests/support/ink-match.py" "$ours" "$theirs" |
        awk -v i="$ink" -v l="$lost" '{ d = $2 - 1; d = d < 0 ? -d : d; print (d > i ? d : i), ($4 > l ? $4 : l) }')"
    done
    rm -f "$run"/theirs-*.ppm "$run"/ours-*.ppm
  done
  awk -v m="$maker" -v p=$pages -v e=$equal -v f=$found -v t=$total -v pe=$pequal -v pf=$pfound \
    -v i="$ink" -v l="$lost" 'BEGIN {
    printf "%-12s %6d %6d %7.1f%% %8.2f%% %6d %7.1f%% %8.2f%% %7.3f %7.3f%%\n", m, p, e, p ? 100 * e / p : 0,
      t ? 100 * f / t : 100, pe, p ? 100 * pe / p : 0, t ? 100 * pf / t : 100, i, 100 * l }'
  echo "$pages $equal $found $total $pequal $pfound" >> "$sum"
}

printf "%-12s %6s %6s %8s %9s %6s %8s %9s %7s %8s\n" maker pages equal "equal%" recall "PDF eq" "PDF eq%" "PDF rec" \
  "ink-1" unmatch
sum="$folder/pdf_makers.sum"
: > "$sum"
for maker in ghostscript reportlab cairo wkhtmltopdf fop qpdf; do
  [ -s "$folder/$maker.pdf" ] && judge "$maker" "$folder/$maker.pdf"
done
judge pdftex "$folder"/pdftex/*.pdf
ls "$folder"/man/*.pdf >/dev/null 2>&1 && judge man "$folder"/man/*.pdf
ls "$folder"/eqn/*.pdf >/dev/null 2>&1 && judge eqn "$folder"/eqn/*.pdf
awk '{ p += $1; e += $2; f += $3; t += $4; pe += $5; pf += $6 } END {
  printf "%-12s %6d %6d %7.1f%% %8.2f%% %6d %7.1f%% %8.2f%%\n", "all", p, e, p ? 100 * e / p : 0,
    t ? 100 * f / t : 100, pe, p ? 100 * pe / p : 0, t ? 100 * pf / t : 100 }' "$sum"
rm -f "$sum"
