#!/usr/bin/env bash
# Makes a FOP print file whose fonts are named and not carried:
#   bench/fop_named_fonts.sh PAGES FOLDER
# writes FOLDER/namedPAGES.fo and, through Apache FOP with the TrueType
# fonts referenced (a Map Data Resource names each font by its full name;
# no font travels with the file), FOLDER/namedPAGES.afp. Every page has 40
# lines in Liberation Sans (regular, bold, italic), Liberation Serif and
# DejaVu Sans, in turn: French, German, Czech, Polish, Greek and Russian
# words, signs beyond code page 500 (the euro, dashes, quotes) and a line
# of plain ASCII. A file already made for PAGES is kept.
set -euo pipefail
pages=${1:?pages}
folder=${2:?folder}
mkdir -p "$folder"
name="named$pages"
fo="$folder/$name.fo"
afp="$folder/$name.afp"
conf="$folder/named.xconf"
[ -s "$afp" ] && [ -s "$fo" ] && exit 0

fonts=/usr/share/fonts/truetype
cat >"$conf.tmp" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<fop version="1.0">
  <renderers>
    <renderer mime="application/x-afp">
      <fonts>
        <referenced-fonts><match font-family=".*"/></referenced-fonts>
        <font name="LiberationSans" embed-url="file://$fonts/liberation/LiberationSans-Regular.ttf"><afp-font type="truetype"/>
          <font-triplet name="Liberation Sans" style="normal" weight="normal"/>
          <font-triplet name="any" style="normal" weight="normal"/></font>
        <font name="LiberationSansBold" embed-url="file://$fonts/liberation/LiberationSans-Bold.ttf"><afp-font type="truetype"/>
          <font-triplet name="Liberation Sans" style="normal" weight="bold"/>
          <font-triplet name="any" style="normal" weight="bold"/></font>
        <font name="LiberationSansItalic" embed-url="file://$fonts/liberation/LiberationSans-Italic.ttf"><afp-font type="truetype"/>
          <font-triplet name="Liberation Sans" style="italic" weight="normal"/>
          <font-triplet name="any" style="italic" weight="normal"/></font>
        <font name="LiberationSerif" embed-url="file://$fonts/liberation/LiberationSerif-Regular.ttf"><afp-font type="truetype"/>
          <font-triplet name="Liberation Serif" style="normal" weight="normal"/></font>
        <font name="DejaVuSans" embed-url="file://$fonts/dejavu/DejaVuSans.ttf"><afp-font type="truetype"/>
          <font-triplet name="DejaVu Sans" style="normal" weight="normal"/></font>
      </fonts>
    </renderer>
  </renderers>
</fop>
EOF
mv "$conf.tmp" "$conf"

awk -v pages="$pages" 'BEGIN {
  line[0] = "Français: élève, où, garçon, cœur, Noël, à bientôt, Œuvre"
  line[1] = "Deutsch: Müller, Größe, Äpfel, Öl, Übung, Straße"
  line[2] = "Čeština: příliš žluťoučký kůň úpěl ďábelské ódy"
  line[3] = "Polski: Łódź, zażółć gęślą jaźń, ŚĆŹŻŃ"
  line[4] = "Ελληνικά: Ωμέγα, αλφάβητο, Σωκράτης"
  line[5] = "Русский: Съешь же ещё этих мягких булок"
  line[6] = "Signs: € ™ ½ – — “q” ‘q’ … ©"
  line[7] = "Booking 4711 to account 0815-123 amount 12.50 EUR"
  split("Liberation Sans|Liberation Sans|Liberation Sans|Liberation Serif|DejaVu Sans", family, "|")
  split("normal|bold|normal|normal|normal", weight, "|")
  split("normal|normal|italic|normal|normal", style, "|")
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
  print "<fo:simple-page-master master-name=\"A4\" page-height=\"29.7cm\" page-width=\"21cm\" margin=\"1.5cm\"><fo:region-body/></fo:simple-page-master>"
  print "</fo:layout-master-set><fo:page-sequence master-reference=\"A4\"><fo:flow flow-name=\"xsl-region-body\" font-size=\"10pt\">"
  for (p = 0; p < pages; p++)
    for (i = 0; i < 40; i++) {
      f = (p + i) % 5 + 1
      printf "<fo:block%s font-family=\"%s\" font-weight=\"%s\" font-style=\"%s\">%s</fo:block>\n", \
        (i == 0 && p > 0) ? " break-before=\"page\"" : "", family[f], weight[f], style[f], line[i % 8]
    }
  print "</fo:flow></fo:page-sequence></fo:root>"
}' >"$fo.tmp"
mv "$fo.tmp" "$fo"
(cd "$folder" && fop -q -c "$conf" -fo "$fo" -afp "$afp.tmp" >/dev/null 2>&1)
mv "$afp.tmp" "$afp"
