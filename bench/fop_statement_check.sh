#!/usr/bin/env bash
# The end check of the statement benchmark:
#   bench/fop_statement_check.sh PAGES VELMORA [FOLDER] [PDFA]
# makes FOP's statement of PAGES pages (bench/fop_statement.sh, with FOP's own
# PDF of the same document), converts its AFP with the velmora program given
# (ImmediatePageWrite and Flush on; with a fourth argument "PDFA" as PDF/A-1b),
# and checks that our PDF passes qpdf --check and that pdftotext reads the
# same words from each of its pages as from the same page of FOP's PDF.
# Exit status 0 when both hold; the figures and the first differences go to
# standard output.
set -euo pipefail
pages=${1:?pages}
velmora=$(realpath "${2:?velmora program}")
folder=${3:-/tmp/vmrBenchFopStatement}
here="$(cd "$(dirname "$0")" && pwd)"
bash "$here/fop_statement.sh" "$pages" "$folder" pdf

work=$(mktemp -d /tmp/vmrStatementCheck.XXXXXX)
trap 'rm -rf "$work"' EXIT
format=-PDF
if [ "${4:-}" = PDFA ]; then
  format=-PDFA:B
  mkdir -p "$work/fonts"
  cp /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf "$work/fonts/Helvetica.ttf"
  cp /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf "$work/fonts/Helvetica-Bold.ttf"
fi
cat > "$work/velmora.ini" <<EOF
[Settings]
QuietMode=on
ImmediatePageWrite=on
Flush=on
TempPath=$work/
OutputFilePath=$work/
LogPath=$work/
ExtFontPath=$work/fonts/
EOF
cp "$folder/statement$pages.afp" "$work/"
start=$(date +%s.%N)
/usr/bin/time -f "%U %S %M" -o "$work/time" "$velmora" "$format" -ip:"$work" "$work/statement$pages.afp" >"$work/console" 2>&1 ||
  { cat "$work/console"; exit 1; }
end=$(date +%s.%N)
ours="$work/statement$pages.pdf"
read -r user sys peak <"$work/time"
echo "velmora $format $pages pages: $(awk -v u="$user" -v s="$sys" -v p="$pages" 'BEGIN { printf "%.0f pages/s CPU (%.2f s)", p / (u + s), u + s }'), $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f s wall", b - a }'), peak RSS $((peak / 1024)) MB, load $(cut -d' ' -f1 /proc/loadavg)"

status=0
if qpdf --check "$ours" >"$work/qpdf" 2>&1; then
  echo "qpdf --check: $(grep -c . "$work/qpdf") lines, no errors"
else
  echo "qpdf --check failed:"; head -20 "$work/qpdf"; status=1
fi
# Words page by page: one line "page word" per word.
words() { pdftotext "$1" - | awk 'BEGIN { p = 1 } { n = split($0, parts, "\f"); for (i = 1; i <= n; i++) { if (i > 1) p++; m = split(parts[i], w, /[ \t]+/); for (j = 1; j <= m; j++) if (w[j] != "") print p, w[j] } }'; }
words "$ours" >"$work/ours.words"
words "$folder/statement$pages.pdf" >"$work/fop.words"
ourPages=$(pdfinfo "$ours" | awk '/^Pages:/ { print $2 }')
fopPages=$(pdfinfo "$folder/statement$pages.pdf" | awk '/^Pages:/ { print $2 }')
if [ "$ourPages" = "$fopPages" ] && cmp -s "$work/ours.words" "$work/fop.words"; then
  echo "pdftotext: $ourPages pages, $(wc -l <"$work/ours.words") words, the same as FOP's PDF page by page"
else
  echo "pdftotext differs: our $ourPages pages, FOP's $fopPages"; diff "$work/fop.words" "$work/ours.words" | head -20
  status=1
fi
exit $status
