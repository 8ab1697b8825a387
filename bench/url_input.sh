#!/usr/bin/env bash
# bench/url_input.sh [VMRSERVER]
#
# Input addresses against local files, through vmrserver behind the Apache
# rig (tests/server/apache.sh): a 500-page FOP statement converted to PDF
# from its path and from the rig's /data address (seconds each, and the
# requests the address cost, from the access log); then 20 HTML pages
# through wkhtmltopdf as the HTML converter layer runs it (seconds each).
# VMRSERVER defaults to the Release build's program (scripts/build.sh), else
# the test build's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-}"
if [ -z "$program" ]; then
  program="$root/build/vmrserver"
  [ -x "$program" ] || program="$root/build-test/vmrserver"
fi
work="$(mktemp -d /tmp/vmrUrlBench.XXXXXX)"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cleanup() { "$root/tests/server/apache.sh" stop "$work" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

# The statement: 500 pages, five booking lines each.
python3 - "$work/statement.fo" <<'PY'
import sys
pages = []
for p in range(1, 501):
    brk = ' break-before="page"' if p > 1 else ''
    lines = ''.join('<fo:block font-family="Times" font-size="9pt">Booking %d.%d: amount %d.%02d EUR.</fo:block>'
                    % (p, l, p * 17 + l, (p * l) % 100) for l in range(1, 6))
    pages.append('<fo:block%s font-family="Helvetica" font-size="11pt">Account page %d.</fo:block>%s' % (brk, p, lines))
open(sys.argv[1], 'w').write('''<?xml version="1.0" encoding="UTF-8"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format"><fo:layout-master-set>
<fo:simple-page-master master-name="A4" page-height="29.7cm" page-width="21cm" margin="2cm">
<fo:region-body/></fo:simple-page-master></fo:layout-master-set>
<fo:page-sequence master-reference="A4"><fo:flow flow-name="xsl-region-body">%s</fo:flow></fo:page-sequence></fo:root>
''' % ''.join(pages))
PY
fop -q -fo "$work/statement.fo" -afp "$work/statement.afp" >/dev/null 2>&1
size=$(stat -c %s "$work/statement.afp")

mkdir -p "$work/out/local" "$work/out/remote"
chmod -R 0777 "$work/out"
printf '[Settings]\nOutputFilePath=%s/out/\nLogPath=%s/\nQuietMode=on\n' "$work" "$work" > "$work/velmora.ini"
printf 'settings_IniFilePath=%s/\n' "$work" > "$work/mod_vmr.prop"
# The local run names its input in data/; both write below out/.
printf 'InputFolder: %s/data\nOutputFolder: %s/out\n' "$work" "$work" > "$work/vmrserver.prop"
"$root/tests/server/apache.sh" start "$work" "$port" "$program" >/dev/null
cp "$work/statement.afp" "$work/data/statement.afp"
chmod a+r "$work/data/statement.afp"

convert() { # input folder
  local start end
  start=$(date +%s.%N)
  curl -s -o "$work/answer.json" -w '%{http_code}' "http://127.0.0.1:$port/services/transform" \
    -d outputformat=pdf -d outputmode=file -d responseformat=json -d "inputurls=$1" -d "outputfilepath=$2" \
    | grep -q 200 || { echo "conversion of $1 failed: $(cat "$work/answer.json")" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
local_s=$(convert "$work/data/statement.afp" "$work/out/local/")
remote_s=$(convert "http://127.0.0.1:$port/data/statement.afp" "$work/out/remote/")
requests=$(grep -c ' /data/statement.afp' "$work/logs/access.log" || true)
same=$([ "$(pdftotext "$work"/out/local/*.pdf - | md5sum)" = "$(pdftotext "$work"/out/remote/*.pdf - | md5sum)" ] &&
  echo yes || echo no)
echo "500-page statement, $size bytes: local path ${local_s} s, address ${remote_s} s," \
     "$requests requests (windows of 12,288 bytes: $(( (size + 12287) / 12288 )) + 1 header request), same text: $same"

# 20 HTML pages through the converter program.
mkdir -p "$work/html" "$work/runtime"
chmod 0700 "$work/runtime"
total=0
for i in $(seq 20); do
  printf '<html><body><h1>Page %d</h1><p>%s</p></body></html>\n' "$i" "$(printf 'Text of the page. %.0s' $(seq 200))" \
    > "$work/html/p$i.html"
  start=$(date +%s.%N)
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" wkhtmltopdf --log-level warn \
    "$work/html/p$i.html" "$work/html/p$i.pdf" >/dev/null 2>&1
  end=$(date +%s.%N)
  total=$(echo "$total + $end - $start" | bc)
done
echo "20 HTML pages to PDF: $(echo "scale=3; $total / 20" | bc) s each"
