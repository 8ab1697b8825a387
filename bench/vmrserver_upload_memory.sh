#!/usr/bin/env bash
# bench/vmrserver_upload_memory.sh [PROGRAM] [MEGABYTES]
#
# The memory one upload costs the web service behind Apache's mod_fcgid,
# with the installed velmora.ini in its working folder: a single vmrserver
# process answers a small warm-up upload, then one upload of MEGABYTES
# (default 200), and the growth of its peak resident size (VmHWM) is
# printed. Each case runs in a process of its own:
#
#   pdf-buffer  a PDF of one text page and an unused stream that fills it up,
#               answered in memory as text;
#   pdf-file    the same PDF to a text file;
#   afp-file    FOP's 40-page statement repeated to the size, to text files;
#   afp-buffer  the same answered in memory as text (the answer's own bytes
#               count here too).
#
# The upload is streamed to its file while the body is read, so a request
# holds its fields and a window of the body, not the upload. PROGRAM defaults
# to the release build's build/vmrserver. Needs apache2,
# libapache2-mod-fcgid and curl (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/vmrserver}"
megabytes="${2:-200}"
export VMR_RIG_PROCESSES=1
source "$root/bench/vmrserver_rig.sh"

# The inputs, made at run time.
python3 - "$folder" "$megabytes" "$root/tests/data/afp/fop-statement40.afp" <<'PY'
import sys
folder, size, statement = sys.argv[1], int(sys.argv[2]) * 1000 * 1000, sys.argv[3]
# A PDF: catalog, pages, one page showing a line of Helvetica, and an object
# no page uses whose stream makes up the size.
text = b"BT /F1 24 Tf 72 720 Td (Large upload page) Tj ET"
filler = size - 1000
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    None,
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    None,
]
with open(folder + "/large.pdf", "wb") as out:
    out.write(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % number)
        if number == 4:
            out.write(b"<< /Length %d >>\nstream\n%s\nendstream\n" % (len(text), text))
        elif number == 6:
            out.write(b"<< /Length %d >>\nstream\n" % filler)
            block = b"0123456789abcdef" * 65536
            left = filler
            while left > 0:
                out.write(block[:min(left, len(block))])
                left -= min(left, len(block))
            out.write(b"\nendstream\n")
        else:
            out.write(body + b"\n")
        out.write(b"endobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    for offset in offsets:
        out.write(b"%010d 00000 n \n" % offset)
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref))
# The statement repeated: documents one after another.
data = open(statement, "rb").read()
with open(folder + "/large.afp", "wb") as out:
    for _ in range(size // len(data)):
        out.write(data)
PY
echo "inputs: large.pdf $(stat -c %s "$folder/large.pdf") bytes, large.afp $(stat -c %s "$folder/large.afp") bytes"

# The service as the README sets it up.
mkdir -p "$folder/out"
cp "$root/config/velmora.ini" "$folder/velmora.ini"
printf 'OutputFolder: %s/out\n' "$folder" > "$folder/vmrserver.prop"
if [ "$(id -u)" -eq 0 ]; then chmod 0777 "$folder/out"; fi

peak() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

run() {
  local name="$1" input="$2"
  shift 2
  "$root/tests/server/apache.sh" start "$folder" "$port" "$program" >/dev/null
  local url="http://127.0.0.1:$port/services/transform"
  local code
  code="$(curl -s -o "$folder/answer" -w '%{http_code}' -F "inputbuffer=@$root/tests/data/pdf/fop-letter.pdf" \
    -F outputformat=ascii "$url")"
  [ "$code" = 200 ] || { echo "$name: the warm-up answered $code" >&2; head -c 600 "$folder/answer" >&2; exit 1; }
  local pid
  pid="$(processes || true)"
  [ "$(echo "$pid" | wc -w)" = 1 ] || { echo "$name: not one vmrserver process: $pid" >&2; exit 1; }
  local before
  before="$(peak "$pid")"
  code="$(curl -s -D "$folder/head" -o "$folder/answer" -w '%{http_code}' -F "inputbuffer=@$input" "$@" "$url")"
  [ "$code" = 200 ] || { echo "$name: the upload answered $code" >&2; head -c 600 "$folder/answer" >&2; exit 1; }
  local after
  after="$(peak "$pid")"
  # What was converted: the answer's pages, or the document's length.
  local done
  if grep -qi '^Content-Type: application/json' "$folder/head"; then
    done="$(jq -r '[.Statistics.InputPageCount, .Statistics.FileCount] | "\(.[0]) pages in, \(.[1]) files"' "$folder/answer")"
  else
    done="$(stat -c %s "$folder/answer") bytes answered"
  fi
  echo "$name ($done): peak RSS $before kB before, $after kB after the upload: +$(( (after - before) / 1024 )) MB"
  "$root/tests/server/apache.sh" stop "$folder" >/dev/null
  rm -f "$folder"/out/*
}

run pdf-buffer "$folder/large.pdf" -F outputformat=ascii
run pdf-file "$folder/large.pdf" -F outputformat=ascii -F outputmode=file -F responseformat=json
run afp-file "$folder/large.afp" -F outputformat=ascii -F outputmode=file -F responseformat=json
run afp-buffer "$folder/large.afp" -F outputformat=ascii
