#!/usr/bin/env bash
# bench/command_ratios.sh [VELMORA] [FOLDER]
#
# The installed program as a user runs it, beside the peer tools that read
# FOP's PDF of the same statement (bench/fop_statement.sh): every run pinned
# to one core (taskset, core VMR_BENCH_CPU, default 1), in an empty folder of
# its own with no fonts or INI sections of ours, timed on the wall clock, the
# program and its peer in turn (A B A B ...); the ratio of a pair is the
# peer's time over ours (how many times our rate is the peer's), and the
# figure is the median of VMR_BENCH_PAIRS (default 5) pairs. Each AFP path
# runs on both of FOP's statements: the project's own (a logo, a heading and
# a chart on the first page of every ten) and the second kind, a logo on
# every page:
#   AFP to text      5,000 pages  against pdftotext
#   AFP to PDF       5,000 pages  against pdftotext
#   AFP to G4 TIFF     500 pages, 150 dpi, against pdftoppm -r 150 -gray
#   AFP to PNG         500 pages, 150 dpi, against pdftoppm -r 150 -mono
#   PDF to text        the bash manual as man -t and ps2pdf set it (some 90
#                      pages), and a document of some 70 pages set by
#                      wkhtmltopdf, which places every glyph on its own
#                      (tests/support/make-maker-pdfs.sh), each against
#                      pdftotext reading the same file
# then the peak resident size (/usr/bin/time) of 50,000 pages (the
# statement's page groups ten times in one document) against 5,000, for
# text, PDF, AFP to a file and AFP to standard output, and of 2,000
# concatenated print files of 5 pages (the statement's first five pages with
# its resource group) against 200, for text, PDF and AFP; and, counted by
# callgrind (the count does not depend on the load), the instructions of AFP
# output of a FOP print file of 20 pages whose TrueType fonts are named and
# not carried (bench/fop_named_fonts.sh) against those of PDF output of the
# same file.
#
# VELMORA defaults to install/bin/velmora of this checkout (cmake --install
# build --prefix install); FOLDER (default /tmp/vmrBenchCommand) keeps the
# statements and the PDF inputs between runs. Needs fop, poppler-utils, perl,
# GNU time, man, groff, Ghostscript, wkhtmltopdf and valgrind. Prints each pair, then
# the table, and exits 1 when a figure misses its mark: text 9x, PDF 4.5x,
# G4 TIFF 4.5x (each on both statements), PDF input to text 1.2x on the
# manual and 0.8x on the wkhtmltopdf document, peak RSS within 1.3x, AFP
# output of the named fonts within twice PDF output's instructions.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
velmora="$(realpath "${1:-$root/install/bin/velmora}")"
folder="${2:-/tmp/vmrBenchCommand}"
cpu="${VMR_BENCH_CPU:-1}"
pairs="${VMR_BENCH_PAIRS:-5}"
[ -x "$velmora" ] || { echo "no program $velmora (cmake --install build --prefix install)" >&2; exit 2; }
mkdir -p "$folder"
folder="$(realpath "$folder")"
bash "$root/bench/fop_statement.sh" 5000 "$folder" pdf
bash "$root/bench/fop_statement.sh" 500 "$folder" pdf
bash "$root/bench/fop_statement.sh" 5000 "$folder" pdf logo
bash "$root/bench/fop_statement.sh" 500 "$folder" pdf logo

# The longer inputs, cut and joined from FOP's statements field by field.
derive() { # KIND SOURCE TARGET COUNT
  [ -s "$3" ] && [ "$3" -nt "$2" ] && return
  perl -e '
    my ($kind, $source, $target, $count) = @ARGV;
    open(my $in, "<:raw", $source) or die "$source: $!";
    local $/; my $d = <$in>; close $in;
    my (@fields, $at);
    for ($at = 0; $at + 6 <= length($d) && substr($d, $at, 1) eq "\x5A";) {
      my $length = unpack("n", substr($d, $at + 1, 2));
      push @fields, [$at, $at + $length + 1, unpack("H6", substr($d, $at + 3, 3))];
      $at += $length + 1;
    }
    my @bdt = grep { $_->[2] eq "d3a8a8" } @fields;
    my @edt = grep { $_->[2] eq "d3a9a8" } @fields;
    my $out;
    if ($kind eq "repeat") {
      # The document'"'"'s page groups COUNT times between its BDT and EDT.
      my ($from, $to) = ($bdt[0][1], $edt[-1][0]);
      $out = substr($d, 0, $from) . (substr($d, $from, $to - $from) x $count) . substr($d, $to);
    } else {
      # A print file of the first five pages: the resource group, the BDT,
      # the first page group with its tags, five pages, ENG and EDT.
      my @epg = grep { $_->[2] eq "d3a9af" } @fields;
      my @eng = grep { $_->[2] eq "d3a9ad" } @fields;
      my $one = substr($d, 0, $epg[4][1]) . substr($d, $eng[0][0], $eng[0][1] - $eng[0][0])
              . substr($d, $edt[-1][0], $edt[-1][1] - $edt[-1][0]);
      $out = $one x $count;
    }
    open(my $o, ">:raw", "$target.tmp") or die "$target: $!";
    print $o $out; close $o or die;
    rename("$target.tmp", $target) or die;
  ' "$1" "$2" "$3" "$4"
}
derive repeat "$folder/statement5000.afp" "$folder/statement50000.afp" 10
# A manual of many pages, its Times and Courier embedded by Ghostscript.
manual="$folder/bash-manual.pdf"
if [ ! -s "$manual" ]; then
  man -t bash >"$manual.ps" && ps2pdf "$manual.ps" "$manual.tmp" && mv "$manual.tmp" "$manual"
  rm -f "$manual.ps"
fi
manualPages=$(pdfinfo "$manual" | awk '/^Pages:/ { print $2 }')
# The wkhtmltopdf document: the makers' paragraphs 150 times over.
web="$folder/wkhtmltopdf.pdf"
if [ ! -s "$web" ]; then
  rm -rf "$folder/makers"
  bash "$root/tests/support/make-maker-pdfs.sh" "$folder/makers" 150 >/dev/null 2>&1 || true
  [ -s "$folder/makers/wkhtmltopdf.pdf" ] || { echo "wkhtmltopdf made no document" >&2; exit 2; }
  mv "$folder/makers/wkhtmltopdf.pdf" "$web"
  rm -rf "$folder/makers"
fi
webPages=$(pdfinfo "$web" | awk '/^Pages:/ { print $2 }')
derive printfiles "$folder/statement500.afp" "$folder/printfiles200.afp" 200
bash "$root/bench/fop_named_fonts.sh" 20 "$folder"
derive printfiles "$folder/statement500.afp" "$folder/printfiles2000.afp" 2000

work="$(mktemp -d /tmp/vmrCommandRatios.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Seconds on the wall clock of a command run in a fresh empty folder.
timed() {
  local run="$work/run"
  rm -rf "$run"
  mkdir "$run"
  local start end
  start=$(date +%s%N)
  (cd "$run" && taskset -c "$cpu" "$@" >/dev/null 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 2; }
  end=$(date +%s%N)
  rm -rf "$run"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}

declare -A figure
# NAME LABEL -- OUR COMMAND -- PEER COMMAND
paired() {
  local name="$1" label="$2"
  shift 3
  local ours=() peer=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  peer=("$@")
  local ratios=() i a b
  for ((i = 1; i <= pairs; i++)); do
    a=$(timed "${ours[@]}")
    b=$(timed "${peer[@]}")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", b / a }')")
    echo "  $label pair $i: velmora $a s, ${peer[0]} $b s, ratio ${ratios[-1]}"
  done
  figure[$name]=$(printf "%s\n" "${ratios[@]}" | sort -g | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }')
}

echo "velmora: $velmora ($("$velmora" -v 2>&1 | grep -m1 Velmora || true)); core $cpu; $pairs pairs; load $(cut -d' ' -f1-3 /proc/loadavg)"
for kind in "" logo; do
  on=${kind:+, logo on every page}
  paired "text$kind" "AFP to text, 5,000 pages$on" -- "$velmora" -ASCII -q "$folder/statement${kind}5000.afp" \
    -- pdftotext "$folder/statement${kind}5000.pdf" out.txt
  paired "pdf$kind" "AFP to PDF, 5,000 pages$on" -- "$velmora" -PDF -q "$folder/statement${kind}5000.afp" \
    -- pdftotext "$folder/statement${kind}5000.pdf" out.txt
  paired "tiff$kind" "AFP to G4 TIFF at 150 dpi, 500 pages$on" -- "$velmora" -TIFF -G4 -pr:150 -q "$folder/statement${kind}500.afp" \
    -- pdftoppm -r 150 -gray "$folder/statement${kind}500.pdf" page
  paired "png$kind" "AFP to PNG at 150 dpi, 500 pages$on" -- "$velmora" -PNG -pr:150 -q "$folder/statement${kind}500.afp" \
    -- pdftoppm -r 150 -mono "$folder/statement${kind}500.pdf" page
done
paired pdfin "PDF to text, the bash manual, $manualPages pages" -- "$velmora" -pdfin -ASCII -q "$manual" \
  -- pdftotext "$manual" out.txt
paired pdfinweb "PDF to text, the wkhtmltopdf document, $webPages pages" -- "$velmora" -pdfin -ASCII -q "$web" \
  -- pdftotext "$web" out.txt

# Peak resident size in KB of one run, its output to a file in a fresh
# folder or, with "so" first, to standard output.
peak() {
  local run="$work/run" redirect=/dev/null
  rm -rf "$run"
  mkdir "$run"
  (cd "$run" && taskset -c "$cpu" /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>"$work/stderr") ||
    { cat "$work/stderr" >&2; exit 2; }
  rm -rf "$run"
  cat "$work/peak"
}
declare -A kb
for format in ASCII PDF AFP; do
  for input in statement5000 statement50000 printfiles200 printfiles2000; do
    kb[$format.$input]=$(peak "$velmora" "-$format" -q "$folder/$input.afp")
  done
done
for input in statement5000 statement50000; do
  kb[AFPSO.$input]=$(peak "$velmora" -AFP -q -so "$folder/$input.afp")
done

# Instructions of one run, counted by callgrind, in a fresh empty folder.
instructions() {
  local run="$work/run"
  rm -rf "$run"
  mkdir "$run"
  (cd "$run" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" >/dev/null 2>"$work/stderr") ||
    { cat "$work/stderr" >&2; exit 2; }
  rm -rf "$run"
  awk '/Collected :/ { print $NF }' "$work/stderr"
}
namedAfp=$(instructions "$velmora" -AFP -q "$folder/named20.afp")
namedPdf=$(instructions "$velmora" -PDF -q "$folder/named20.afp")
echo "  named fonts, 20 pages: AFP output $namedAfp instructions, PDF output $namedPdf"

status=0
# Prints "yes" or "NO"; a miss is kept in a file, as the mark is printed
# from a command substitution's subshell.
mark() { # FIGURE OP LIMIT
  if awk -v f="$1" -v l="$3" -v op="$2" 'BEGIN { exit !(op == ">=" ? f >= l : f <= l) }'; then echo yes; else echo NO; : >"$work/missed"; fi
}
echo
echo "| path | figure | mark | met |"
echo "|---|---|---|---|"
for kind in "" logo; do
  on=${kind:+, logo on every page}
  echo "| AFP to text, 5,000 pages$on, against pdftotext | ${figure[text$kind]}x | 9x | $(mark "${figure[text$kind]}" ">=" 9) |"
  echo "| AFP to PDF, 5,000 pages$on, against pdftotext | ${figure[pdf$kind]}x | 4.5x | $(mark "${figure[pdf$kind]}" ">=" 4.5) |"
  echo "| AFP to G4 TIFF at 150 dpi, 500 pages$on, against pdftoppm -r 150 -gray | ${figure[tiff$kind]}x | 4.5x | $(mark "${figure[tiff$kind]}" ">=" 4.5) |"
  echo "| AFP to PNG at 150 dpi, 500 pages$on, against pdftoppm -r 150 -mono | ${figure[png$kind]}x | - | - |"
done
echo "| PDF to text, the bash manual ($manualPages pages), against pdftotext | ${figure[pdfin]}x | 1.2x | $(mark "${figure[pdfin]}" ">=" 1.2) |"
echo "| PDF to text, the wkhtmltopdf document ($webPages pages), against pdftotext | ${figure[pdfinweb]}x | 0.8x | $(mark "${figure[pdfinweb]}" ">=" 0.8) |"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
row() { # LABEL SMALL LARGE
  local r
  r=$(ratio "$2" "$3")
  echo "| $1 | $(($2 / 1024)) MB, $(($3 / 1024)) MB: ${r}x | 1.3x | $(mark "$r" "<=" 1.3) |"
}
row "peak RSS, text, 5,000 and 50,000 pages" "${kb[ASCII.statement5000]}" "${kb[ASCII.statement50000]}"
row "peak RSS, PDF, 5,000 and 50,000 pages" "${kb[PDF.statement5000]}" "${kb[PDF.statement50000]}"
row "peak RSS, AFP to a file, 5,000 and 50,000 pages" "${kb[AFP.statement5000]}" "${kb[AFP.statement50000]}"
row "peak RSS, AFP to standard output, 5,000 and 50,000 pages" "${kb[AFPSO.statement5000]}" "${kb[AFPSO.statement50000]}"
row "peak RSS, text, 200 and 2,000 print files" "${kb[ASCII.printfiles200]}" "${kb[ASCII.printfiles2000]}"
row "peak RSS, PDF, 200 and 2,000 print files" "${kb[PDF.printfiles200]}" "${kb[PDF.printfiles2000]}"
row "peak RSS, AFP, 200 and 2,000 print files" "${kb[AFP.printfiles200]}" "${kb[AFP.printfiles2000]}"
namedRatio=$(awk -v a="$namedAfp" -v p="$namedPdf" 'BEGIN { printf "%.2f", a / p }')
echo "| instructions, AFP output of 20 pages of named fonts against PDF output | $(awk -v a="$namedAfp" -v p="$namedPdf" 'BEGIN { printf "%.2f G, %.2f G", a / 1e9, p / 1e9 }'): ${namedRatio}x | 2x | $(mark "$namedRatio" "<=" 2) |"
[ -e "$work/missed" ] && status=1
exit $status
