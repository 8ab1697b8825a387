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
# With TEXT_ONLY set, only the text output is made and judged (the other
# columns stay 0).
# The makers are those of tests/support/make-maker-pdfs.sh, pdfTeX by the
# files tests/data/pdf/tex-*.pdf and the pdfTeX PDFs under /usr/share/doc,
# "man" the manual pages of this machine named in MAN_PAGES (default
# below) set as man -t sets them: groff, then Ghostscript, and "eqn" the
# sweep's page of formulas (radicals, big parentheses and brackets, sums,
# integrals) set by groff's eqn and Ghostscript's prepress setting, which
# embeds its Symbol.
# "sweep" are the pages of tests/support/make-sweep-pdfs.py, one row each:
# formulas in embedded Type 1 programs with pieces of an embedded Symbol,
# ReportLab's superscripts and subscripts, an OCR'd scan's invisible text,
# spacing and scaling, a file with bookmarks read from page 2 to 4 (-pp:2-4,
# judged against those pages of the input), cairo's CID-keyed CFF fonts,
# whole CID-keyed CFF programs shown by CID and a heading set letter by
# letter; "widths" the sweep's pages of every font kind whose Widths say
# other than their programs, and ReportLab's TrueType ligatures, whose
# subset gives its last glyph the advance of the one before.
# Further columns judge the PDF output's pictures against the input's
# (pdftoppm at 60 pels an inch, tests/support/ink-match.py), and the PNG
# output's against pdftoppm's grey picture of the input at 150 (PNG_DPI):
# the largest distance of a page's ink ratio from 1, and the largest share
# of unmatched dark pels; then the files whose PDF/A-1b output PDFBox
# Preflight finds valid, and the recall of the AFP output read back as text.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
velmora=$(realpath "${1:?usage: pdf_makers.sh VELMORA [ROUNDS [FOLDER]]}")
rounds=${2:-3}
png_dpi=${PNG_DPI:-150}
folder=${3:-$(mktemp -d)}
mkdir -p "$folder"
"$here/tests/support/make-maker-pdfs.sh" "$folder" "$rounds" >/dev/null
mkdir -p "$folder/man"
for page in ${MAN_PAGES:-ls cp tar gzip grep sed find bash}; do
  source=$(man -w "$page" 2>/dev/null) || continue
  zcat -f "$source" | groff -k -Tps -man -t 2>/dev/null | ps2pdf - "$folder/man/$page.pdf" 2>/dev/null || true
done
mkdir -p "$folder/pdftex"
cp "$here"/tests/data/pdf/tex-*.pdf "$folder/pdftex/"
# pdfTeX's PDFs of the machine's documentation join them.
find /usr/share/doc -name '*.pdf' 2>/dev/null | sort | while read -r doc; do
  if pdfinfo "$doc" 2>/dev/null | grep -q '^Producer: *pdfTeX'; then
    cp "$doc" "$folder/pdftex/doc-$(basename "$doc")"
  fi
done
mkdir -p "$folder/sweep"
"$here/tests/support/make-sweep-pdfs.py" "$folder/sweep" >/dev/null || true
# Rewrites and variants of the makers' files: Ghostscript's text as
# outlines (-dNoOutputFonts), qpdf's AES-256 encryption with an empty user
# password, mutool's incremental update that replaces the first page's
# contents, pdftocairo's rewrite, and cairo's and wkhtmltopdf's pages of
# accented Latin, Greek and Cyrillic (DejaVu).
mkdir -p "$folder/variants"
(
  cd "$folder/variants" || exit 0
  [ -s ../filing.ps ] && ps2pdf -dNoOutputFonts ../filing.ps gs-outlines.pdf 2>/dev/null
  [ -s ../ghostscript.pdf ] && qpdf --encrypt "" owner 256 -- ../ghostscript.pdf qpdf-aes256.pdf 2>/dev/null
  [ -s ../ghostscript.pdf ] && pdftocairo -pdf ../ghostscript.pdf pdftocairo.pdf 2>/dev/null
  if [ -s ../fop.pdf ]; then
    cat > revise.js <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var page = doc.findPage(0);
page.get("Resources").get("Font").put("RevF", doc.addObject({Type: "Font", Subtype: "Type1",
  BaseFont: "Helvetica", Encoding: "WinAnsiEncoding"}));
page.put("Contents", doc.addStream("BT /RevF 16 Tf 72 700 Td (Revised page: the appended revision changed it) Tj ET", {}));
doc.save(scriptArgs[1], "incremental");
JS
    mutool run revise.js ../fop.pdf mutool-inc.pdf 2>/dev/null
  fi
  printf '%s\n' "Les élèves français ont reçu leurs diplômes à Besançon; ça a été une journée mémorable." \
    "Die Bürger Münchens äußern größte Zufriedenheit über die Straßenbahn; Österreich grüßt." \
    "Η γρήγορη καφέ αλεπού πηδά πάνω από τον τεμπέλη σκύλο στην Αθήνα και στη Θεσσαλονίκη." \
    "Съешь же ещё этих мягких французских булок да выпей чаю в Москве и Новосибирске." > letters.txt
  /usr/bin/python3 - <<'PY' 2>/dev/null
import cairo, textwrap
s = cairo.PDFSurface("cairo-intl.pdf", 595, 842)
c = cairo.Context(s)
c.select_font_face("DejaVu Serif")
c.set_font_size(11)
y = 60
for line in open("letters.txt", encoding="utf-8"):
    for part in textwrap.wrap(line.strip(), 80):
        c.move_to(50, y)
        c.show_text(part)
        y += 16
    y += 6
s.finish()
PY
  { echo '<html><head><meta charset="utf-8"><style>p{font-family:serif;font-size:14pt}</style></head><body>'
    sed -e 's/^/<p>/' -e 's/$/<\/p>/' letters.txt
    echo '</body></html>'; } > letters.html
  wkhtmltopdf -q letters.html wkhtml-intl.pdf >/dev/null 2>&1 || true
) || true
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
java=(java -XX:TieredStopAtLevel=1 -XX:CICompilerCount=1 -XX:+UseSerialGC -cp
  /usr/share/java/preflight.jar:/usr/share/java/pdfbox2.jar:/usr/share/java/fontbox2.jar:/usr/share/java/xmpbox.jar:/usr/share/java/commons-logging.jar:/usr/share/java/javax.activation.jar:/usr/share/java/jaxb-api.jar
  org.apache.pdfbox.preflight.Validator_A1b)

# The words of the reading ($2) against pdftotext's ($1): "pages equal found total".
words() {
  "$here/tests/support/pdf-words.py" "$1" "$2" |
    awk '{ p++; e += $3 == "equal"; f += $4; t += $5 } END { print p + 0, e + 0, f + 0, t + 0 }'
}

# The worst page of pictures ours-N against theirs-N (N as pdftoppm numbers
# them, ours in the order written) into the globals named $1 (ink) and $2 (unmatched).
pictures() {
  local -n worst_ink=$1 worst_lost=$2
  local theirs ours i=0 r l
  local -a mine=()
  mapfile -t mine < <(ls "$run"/ours-* 2>/dev/null | sort -V)
  for theirs in $(ls "$run"/theirs-*.p?m 2>/dev/null | sort -V); do
    ours=${mine[$i]:-}
    i=$((i + 1))
    if [ -z "$ours" ]; then worst_ink=1; worst_lost=1; continue; fi
    read -r r l <<< "$("$here/tests/support/ink-match.py" "$ours" "$theirs" | awk '{ print $2, $4 }')"
    read -r worst_ink worst_lost <<< "$(awk -v r="$r" -v l="$l" -v i="$worst_ink" -v w="$worst_lost" \
      'BEGIN { d = r - 1; d = d < 0 ? -d : d; print (d > i ? d : i), (l > w ? l : w) }')"
  done
}

judge() { # maker pdf... (RANGE, when set, the pages read: "2-4")
  local maker=$1
  shift
  local pages=0 equal=0 found=0 total=0 pequal=0 pfound=0 line p e f t ink=0 lost=0 ping=0 plost=0
  local valid=0 files=0 afound=0 atotal=0 pp=() span=()
  if [ -n "${RANGE:-}" ]; then pp=(-pp:"$RANGE"); span=(-f "${RANGE%-*}" -l "${RANGE#*-}"); fi
  for pdf in "$@"; do
    rm -rf "$run"/*
    mkdir "$run/out" "$run/outa" "$run/afp" "$run/back" "$run/png"
    cp "$pdf" "$run/in.pdf"
    printf "[Settings]\nResolution=%s\n" "$png_dpi" > "$run/png.ini"
    (cd "$run" && "$velmora" -pdfin -ASCII -q "${pp[@]}" in.pdf >/dev/null 2>&1) || true
    if [ -n "${TEXT_ONLY:-}" ]; then
      pdftotext -enc UTF-8 "${span[@]}" "$pdf" "$run/theirs.txt" 2>/dev/null || true
      [ -f "$run/in.txt" ] || : > "$run/in.txt"
      read -r p e f t <<< "$(words "$run/theirs.txt" "$run/in.txt")"
      pages=$((pages + p)); equal=$((equal + e)); found=$((found + f)); total=$((total + t))
      continue
    fi
    (cd "$run" && "$velmora" -pdfin -PDF -q "${pp[@]}" -op:out in.pdf >/dev/null 2>&1) || true
    (cd "$run" && "$velmora" -pdfin -PDFA:B -q "${pp[@]}" -op:outa in.pdf >/dev/null 2>&1) || true
    (cd "$run" && "$velmora" -pdfin -AFP -q "${pp[@]}" -op:afp in.pdf >/dev/null 2>&1) || true
    (cd "$run" && "$velmora" -if:"$run/png.ini" -pdfin -PNG -q "${pp[@]}" -op:png in.pdf >/dev/null 2>&1) || true
    if [ -s "$run/afp/in.afp" ]; then
      local rf=()
      [ -s "$run/afp/in.rgp" ] && rf=(-rf:afp/in.rgp)
      (cd "$run" && "$velmora" "${rf[@]}" -ASCII -q -op:back afp/in.afp >/dev/null 2>&1) || true
    fi
    pdftotext -enc UTF-8 "${span[@]}" "$pdf" "$run/theirs.txt" 2>/dev/null || true
    [ -f "$run/in.txt" ] || : > "$run/in.txt"
    [ -f "$run/back/in.txt" ] || : > "$run/back/in.txt"
    pdftotext -enc UTF-8 "$run/out/in.pdf" "$run/ours.txt" 2>/dev/null || : > "$run/ours.txt"
    read -r p e f t <<< "$(words "$run/theirs.txt" "$run/in.txt")"
    pages=$((pages + p)); equal=$((equal + e)); found=$((found + f)); total=$((total + t))
    read -r p e f t <<< "$(words "$run/theirs.txt" "$run/ours.txt")"
    pequal=$((pequal + e)); pfound=$((pfound + f))
    read -r p e f t <<< "$(words "$run/theirs.txt" "$run/back/in.txt")"
    afound=$((afound + f)); atotal=$((atotal + t))
    files=$((files + 1))
    [ -s "$run/outa/in.pdf" ] && "${java[@]}" "$run/outa/in.pdf" >/dev/null 2>&1 && valid=$((valid + 1))
    pdftoppm -r 60 "${span[@]}" "$pdf" "$run/theirs" 2>/dev/null || true
    [ -s "$run/out/in.pdf" ] && pdftoppm -r 60 "$run/out/in.pdf" "$run/ours" 2>/dev/null
    pictures ink lost
    rm -f "$run"/ours-* "$run"/theirs-*.ppm
    pdftoppm -gray -r "$png_dpi" "${span[@]}" "$pdf" "$run/theirs" 2>/dev/null || true
    for png in $(ls "$run"/png/*.png 2>/dev/null | sort -V); do
      pngtopnm "$png" > "$run/ours-$(basename "$png" .png).ppm" 2>/dev/null
    done
    pictures ping plost
    rm -f "$run"/theirs-* "$run"/ours-*
  done
  awk -v m="$maker" -v p=$pages -v e=$equal -v f=$found -v t=$total -v pe=$pequal -v pf=$pfound \
    -v i="$ink" -v l="$lost" -v gi="$ping" -v gl="$plost" -v v=$valid -v n=$files -v af=$afound -v at=$atotal 'BEGIN {
    printf "%-12s %6d %6d %7.1f%% %8.2f%% %6d %7.1f%% %8.2f%% %7.3f %7.3f%% %7.3f %7.3f%% %3d/%-3d %8.2f%%\n", m, p, e,
      p ? 100 * e / p : 0, t ? 100 * f / t : 100, pe, p ? 100 * pe / p : 0, t ? 100 * pf / t : 100, i, 100 * l,
      gi, 100 * gl, v, n, at ? 100 * af / at : 100 }'
  echo "$pages $equal $found $total $pequal $pfound $valid $files $afound $atotal" >> "$sum"
}

printf "%-12s %6s %6s %8s %9s %6s %8s %9s %7s %8s %7s %8s %7s %9s\n" maker pages equal "equal%" recall "PDF eq" \
  "PDF eq%" "PDF rec" "PDF i-1" "PDF unm" "PNG i-1" "PNG unm" "PDF/A" "AFP rec"
sum="$folder/pdf_makers.sum"
: > "$sum"
for maker in ghostscript reportlab cairo wkhtmltopdf fop qpdf; do
  [ -s "$folder/$maker.pdf" ] && judge "$maker" "$folder/$maker.pdf"
done
judge pdftex "$folder"/pdftex/*.pdf
ls "$folder"/man/*.pdf >/dev/null 2>&1 && judge man "$folder"/man/*.pdf
[ -s "$folder/sweep/eqn.pdf" ] && judge eqn "$folder/sweep/eqn.pdf"
for page in math super ocr spacing cidcff cidwhole letterspaced cff; do
  [ -s "$folder/sweep/$page.pdf" ] && judge "$page" "$folder/sweep/$page.pdf"
done
[ -s "$folder/sweep/outline.pdf" ] && RANGE=2-4 judge "outline -pp" "$folder/sweep/outline.pdf"
ls "$folder"/sweep/*-widths.pdf >/dev/null 2>&1 &&
  judge widths "$folder"/sweep/*-widths.pdf $(ls "$folder/sweep/ttligatures.pdf" 2>/dev/null)
for page in gs-outlines qpdf-aes256 mutool-inc pdftocairo cairo-intl wkhtml-intl; do
  [ -s "$folder/variants/$page.pdf" ] && judge "$page" "$folder/variants/$page.pdf"
done
awk '{ p += $1; e += $2; f += $3; t += $4; pe += $5; pf += $6; v += $7; n += $8; af += $9; at += $10 } END {
  printf "%-12s %6d %6d %7.1f%% %8.2f%% %6d %7.1f%% %8.2f%% %7s %8s %7s %8s %3d/%-3d %8.2f%%\n", "all", p, e,
    p ? 100 * e / p : 0, t ? 100 * f / t : 100, pe, p ? 100 * pe / p : 0, t ? 100 * pf / t : 100, "", "", "", "",
    v, n, at ? 100 * af / at : 100 }' "$sum"
rm -f "$sum"
