#!/usr/bin/env bash
# bench/vmrserver_patterns.sh [PROGRAM] [JOBS] [PATTERN]
#
# JOBS (default 60) uploads at once to the web service behind Apache's
# mod_fcgid (32 processes), each a PDF of its own text, converted to text
# files with the file-name pattern PATTERN (default one the library refuses,
# "x%n"), then as many without a pattern. Prints the answers' HTTP codes by
# count, the files written and how many of them hold the text of another
# upload than their answer names; every answer must be 422, or name a file
# of its own text. PROGRAM defaults to the release build's build/vmrserver.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/vmrserver}"
jobs="${2:-60}"
pattern="${3:-\"x%n\"}"
export VMR_RIG_PROCESSES=32
source "$root/bench/vmrserver_rig.sh"

mkdir -p "$folder/in" "$folder/answers"
python3 - "$folder/in" "$jobs" <<'PY'
import sys
folder, jobs = sys.argv[1], int(sys.argv[2])
for n in range(1, jobs + 1):
    text = b"BT /F1 24 Tf 72 720 Td (Upload number %d of the run) Tj ET" % n
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text),
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    pdf = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open("%s/u%d.pdf" % (folder, n), "wb").write(pdf)
PY

mkdir -p "$folder/out"
cp "$root/config/velmora.ini" "$folder/velmora.ini"
printf 'OutputFolder: %s/out\n' "$folder" > "$folder/vmrserver.prop"
if [ "$(id -u)" -eq 0 ]; then chmod 0777 "$folder/out"; fi
"$root/tests/server/apache.sh" start "$folder" "$port" "$program" >/dev/null
url="http://127.0.0.1:$port/services/transform"

round() {
  local name="$1"
  shift
  rm -f "$folder"/out/* "$folder"/answers/*
  for n in $(seq "$jobs"); do
    curl -s -o "$folder/answers/$n.json" -w '%{http_code}\n' -F "inputbuffer=@$folder/in/u$n.pdf" \
      -F outputformat=ascii -F outputmode=file -F responseformat=json "$@" "$url" > "$folder/answers/$n.code" &
  done
  wait
  local wrong=0
  for n in $(seq "$jobs"); do
    [ "$(cat "$folder/answers/$n.code")" = 200 ] || continue
    local file
    file="$(jq -r .Filename "$folder/answers/$n.json")"
    grep -q "Upload number $n of the run" "$file" 2>/dev/null || wrong=$((wrong + 1))
  done
  echo "$name: answers $(cat "$folder"/answers/*.code | sort | uniq -c | awk '{printf "%s x %s, ", $1, $2}')files" \
    "$(ls "$folder/out" | wc -l), answers naming a file without their own text: $wrong"
}

round "pattern $pattern" -F "vmr_FilenamePattern=$pattern"
round "no pattern"
