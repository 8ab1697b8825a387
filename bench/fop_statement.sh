#!/usr/bin/env bash
# Makes the FOP-made account statement of the whole-conversion benchmarks:
#   bench/fop_statement.sh PAGES FOLDER [pdf] [logo]
# writes FOLDER/statementPAGES.fo and, through Apache FOP, statementPAGES.afp
# (and with "pdf" FOP's own statementPAGES.pdf of the same document, the text
# oracle of the PDF output). PAGES is a multiple of 10: one customer's
# statement of ten pages per page sequence. Every page has 45 lines of
# Helvetica text with a rule under every fifth line; the first page of each
# statement adds a PNG logo, a bold heading and an SVG bar chart (a frame, bars
# and a polyline). Each statement is indexed: its page group carries the
# customer and statement number as Tag Logical Elements. Files already made for
# PAGES are kept (made again when they come from before the index). With
# "logo" (pass "" for no PDF) the statement is the second kind,
# statementlogoPAGES.*: the same pages, each with the logo above its text.
set -euo pipefail
pages=${1:?pages}
folder=${2:?folder}
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$folder"
logo=0
name="statement$pages"
if [ "${4:-}" = logo ]; then
  logo=1
  name="statementlogo$pages"
fi
fo="$folder/$name.fo"
afp="$folder/$name.afp"
pdf="$folder/$name.pdf"
cp "$here/../tests/data/images/logo.png" "$folder/logo.png"

if [ ! -s "$fo" ] || ! head -c 4096 "$fo" | grep -q tag-logical-element; then
  awk -v pages="$pages" -v logo="$logo" '
  function chart(s,   i, h, pts) {
    print "<fo:block space-before=\"6pt\"><fo:instream-foreign-object>"
    print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"90\" viewBox=\"0 0 240 90\">"
    print "<rect x=\"1\" y=\"1\" width=\"238\" height=\"88\" fill=\"none\" stroke=\"black\" stroke-width=\"1\"/>"
    pts = ""
    for (i = 0; i < 12; i++) {
      h = 10 + (s * 7 + i * 13) % 60
      printf "<rect x=\"%d\" y=\"%d\" width=\"12\" height=\"%d\" fill=\"#99BBDD\"/>\n", 10 + i * 19, 85 - h, h
      pts = pts sprintf("%d,%d ", 16 + i * 19, 80 - h)
    }
    printf "<polyline points=\"%s\" fill=\"none\" stroke=\"blue\" stroke-width=\"2\"/>\n", pts
    print "</svg></fo:instream-foreign-object></fo:block>"
  }
  BEGIN {
    print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    print "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\" xmlns:afp=\"http://xmlgraphics.apache.org/fop/extensions/afp\">"
    print "<fo:layout-master-set><fo:simple-page-master master-name=\"A4\" page-height=\"29.7cm\" page-width=\"21cm\" margin=\"1.5cm\">"
    print "<fo:region-body margin-bottom=\"1cm\"/><fo:region-after extent=\"0.8cm\"/></fo:simple-page-master></fo:layout-master-set>"
    for (s = 1; s <= pages / 10; s++) {
      print "<fo:page-sequence master-reference=\"A4\">"
      printf "<afp:tag-logical-element name=\"Customer\" value=\"%05d\"/><afp:tag-logical-element name=\"Statement\" value=\"%d\"/>\n", (s * 7919) % 100000, s
      printf "<fo:static-content flow-name=\"xsl-region-after\"><fo:block font-family=\"Helvetica\" font-size=\"8pt\" text-align=\"end\">Statement %d page <fo:page-number/></fo:block></fo:static-content>\n", s
      print "<fo:flow flow-name=\"xsl-region-body\" font-family=\"Helvetica\" font-size=\"9pt\">"
      for (p = 1; p <= 10; p++) {
        if (p == 1 || logo) {
          brk = (p > 1) ? " break-before=\"page\"" : ""
          printf "<fo:block%s><fo:external-graphic src=\"logo.png\" content-width=\"2cm\"/></fo:block>\n", brk
        }
        if (p == 1) {
          printf "<fo:block font-weight=\"bold\" font-size=\"12pt\">Account statement %d for customer %05d</fo:block>\n", s, (s * 7919) % 100000
          chart(s)
        }
        for (l = 1; l <= 45; l++) {
          n = ((s - 1) * 10 + p - 1) * 45 + l
          brk = (p > 1 && l == 1 && !logo) ? " break-before=\"page\"" : ""
          rule = (l % 5 == 0) ? " border-bottom=\"0.5pt solid black\"" : ""
          printf "<fo:block%s%s>%02d.11.2026 Booking %d to account %04d-%03d reference %X amount %d.%02d EUR</fo:block>\n", brk, rule, 1 + (n % 28), n, n % 9973, n % 997, (n * 7919) % 65536, (n * 37) % 10000, n % 100
        }
      }
      print "</fo:flow></fo:page-sequence>"
    }
    print "</fo:root>"
  }' > "$fo.tmp"
  mv "$fo.tmp" "$fo"
  rm -f "$afp" "$pdf"
fi
cd "$folder"
if [ ! -s "$afp" ]; then
  fop -q -fo "$name.fo" -afp "$name.afp.tmp" >/dev/null 2>&1
  mv "$name.afp.tmp" "$name.afp"
fi
if [ "${3:-}" = pdf ] && [ ! -s "$pdf" ]; then
  fop -q -fo "$name.fo" -pdf "$name.pdf.tmp" >/dev/null 2>&1
  mv "$name.pdf.tmp" "$name.pdf"
fi
