#!/usr/bin/env bash
# bench/cost_bombs.sh PREFIX [RUNS]
#
# Small inputs that once cost gigabytes, minutes or a log of millions of
# lines, through the installed program (PREFIX/bin/velmora, run from an
# empty folder with the installed settings) and through the installed
# service behind Apache's mod_fcgid (tests/server/apache.sh, a free loopback
# port, the installed velmora.ini in its working folder):
#
#   form-R    a text field of a form with NeedAppearances true, multi-line,
#             its value a UTF-16 hex string with a stray non-hex byte after
#             the byte-order mark, named in the form's /Fields;
#   form-r    the same widget missing from /Fields (its reference there is
#             written "10 0 r");
#   string    one string operand of 512 MB inflated from about 522 KB;
#   pages     2,000 pages sharing one content stream of 450,000 "q Q".
#
# Each goes to text, PDF and PNG, RUNS times (default 5): the median of the
# wall seconds, the highest peak resident size (GNU time's %M in the
# program; behind Apache the serving processes' resident size sampled every
# 50 ms), the exit status or HTTP status, the first numbered message or
# what was written, and behind Apache the growth of Apache's error log and
# the serving processes' resident size after the request against theirs
# after a warm-up request. Then the program's signal rows: "timeout 5" on a
# page stuck in the PDF engine (seconds, files left in the output folder,
# hidden or not) and a "nohup" run sent a hangup while it writes (exit
# status, pages of its file). The program's rows give the processor
# seconds (user and system, median) beside the wall seconds: on a busy
# machine the wall time says more about the machine than about the run.
# VMR_BOMB_INPUTS (default "form-R form-r string pages") and
# VMR_BOMB_PARTS (default "program signals apache") choose what runs.
# Needs apache2, libapache2-mod-fcgid, curl, python3, pdfinfo
# (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(realpath "${1:?usage: cost_bombs.sh PREFIX [RUNS]}")"
runs="${2:-5}"
velmora="$prefix/bin/velmora"
program="$prefix/bin/vmrserver"
source "$root/bench/vmrserver_rig.sh"
inputs="$folder/inputs"
mkdir -p "$inputs"

python3 - "$inputs" <<'PY'
import sys, zlib
folder = sys.argv[1]

def pdf(objects):
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)

def stream(data, entries=b""):
    return b"<< /Length %d %s>>\nstream\n%s\nendstream" % (len(data), entries, data)

def deflated(head, unit, count, tail, level=9):
    z = zlib.compressobj(level)
    parts = [z.compress(head)]
    block = unit * (16 << 20)
    while count > 0:
        n = min(count, 16 << 20)
        parts.append(z.compress(block if n == 16 << 20 else unit * n))
        count -= n
    parts.append(z.compress(tail))
    parts.append(z.flush())
    return stream(b"".join(parts), b"/Filter /FlateDecode ")

helvetica = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"

# The form: objects 1 to 9, the widget 10.
for name, reference in (("form-R", b"R"), ("form-r", b"r")):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 " + reference +
        b"] /NeedAppearances true /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        stream(b"BT /F1 12 Tf 72 72 Td (Beside the form.) Tj ET"),
        helvetica,
    ] + [b"null"] * 4 + [
        b"<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (name) /Ff 4096 /V <FEFFx00480069> "
        b"/Rect [50 600 300 700] >>"]
    open(folder + "/%s.pdf" % name, "wb").write(pdf(objects))

page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"
open(folder + "/string.pdf", "wb").write(pdf([
    b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
    deflated(b"BT /F1 12 Tf 72 700 Td (", b"x", 512 << 20, b") Tj ET"), helvetica]))

pages = 2000
objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
           b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (4 + i) for i in range(pages)) +
           b"] /Count %d >>" % pages,
           stream(b"q Q\n" * 450000)]
objects += [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>"] * pages
open(folder + "/pages.pdf", "wb").write(pdf(objects))

# A page the engine reads without coming back: 2 GB of blanks.
open(folder + "/stuck.pdf", "wb").write(pdf([
    b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
    deflated(b"", b" ", 2048 << 20, b""), helvetica]))
PY
for _ in $(seq 50); do cat "$root/tests/data/afp/fop-statement40.afp"; done > "$inputs/mid.afp"
for f in form-R form-r string pages stuck; do
  printf "%s.pdf %s bytes; " "$f" "$(stat -c %s "$inputs/$f.pdf")"
done
echo

bombs="${VMR_BOMB_INPUTS:-form-R form-r string pages}"
parts="${VMR_BOMB_PARTS:-program signals apache}"
part() { [[ " $parts " == *" $1 "* ]]; }
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
# The first numbered message of a file, or nothing.
numbered() { grep -a -o -m1 '[EW][0-9][0-9][0-9]: [^"\\]*' "$1" | head -c 110 || true; }

work="$folder/program"
if part program; then
echo "== the program, from an empty folder ($runs runs each; seconds: median, peak: highest)"
printf "%-8s %-6s %7s %7s %8s %5s  %s\n" input output seconds cpu-s peak-MB exit "message or output"
for input in $bombs; do
  for output in ASCII PDF PNG; do
    times=()
    cpu=()
    peak=0
    for _ in $(seq "$runs"); do
      rm -rf "$work"
      mkdir -p "$work/out"
      cp "$inputs/$input.pdf" "$work/in.pdf"
      set +e
      (cd "$work" && /usr/bin/time -f '%e %M %U %S' -o time.txt "$velmora" -q -op:out "-$output" \
        $([ "$output" = ASCII ] && echo -so) in.pdf >out.txt 2>err.txt)
      status=$?
      set -e
      read -r seconds kilobytes user system < <(tail -n 1 "$work/time.txt")
      times+=("$seconds")
      cpu+=("$(echo "$user + $system" | bc)")
      [ "$kilobytes" -gt "$peak" ] && peak=$kilobytes
    done
    message="$(numbered "$work/err.txt")"
    written="$(ls -A "$work/out" | tr '\n' ' ')"
    [ "$output" = ASCII ] && written="$(stat -c %s "$work/out.txt") bytes of text"
    printf "%-8s %-6s %7s %7s %8d %5d  %s\n" "$input" "$output" "$(printf '%s\n' "${times[@]}" | median)" \
      "$(printf '%s\n' "${cpu[@]}" | median)" $((peak / 1024)) "$status" "${message:-wrote $written}"
  done
done
fi

if part signals; then
echo "== the program's signal rows"
times=()
left=""
for _ in $(seq "$runs"); do
  rm -rf "$work"
  mkdir -p "$work/out"
  cp "$inputs/stuck.pdf" "$work/"
  start=$(date +%s%N)
  set +e
  (cd "$work" && timeout 5 "$velmora" -q -op:out -PDF stuck.pdf 2>err.txt)
  status=$?
  set -e
  times+=("$(( ($(date +%s%N) - start) / 1000000 ))")
  left+="$(ls -A "$work/out" | wc -l) "
done
printf "timeout 5 on a stuck page: %s ms (median), exit %d, %s; files left in the folder per run: %s\n" \
  "$(printf '%s\n' "${times[@]}" | median)" "$status" "$(numbered "$work/err.txt")" "$left"
rm -rf "$work"
mkdir -p "$work/out"
cp "$inputs/mid.afp" "$work/"
set +e
(cd "$work" || exit 99
 nohup "$velmora" -q -op:out -PDF mid.afp >/dev/null 2>err.txt & pid=$!
 for _ in $(seq 2000); do ls -A out | grep -q . && break; sleep 0.01; done
 kill -HUP $pid && echo "hangup sent while writing $(ls -A out)"
 wait $pid)
status=$?
set -e
printf "nohup and a hangup: exit %d, files %s, %s pages\n" "$status" "$(ls -A "$work/out" | tr '\n' ' ')" \
  "$(pdfinfo "$work/out/mid.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')"

fi

part apache || exit 0
echo "== behind Apache (mod_fcgid, $runs requests each; seconds: median, peak: highest sampled)"
mkdir -p "$folder/out" "$folder/data"
cp "$prefix/bin/velmora.ini" "$folder/velmora.ini"
printf 'OutputFolder: %s/out\n' "$folder" > "$folder/vmrserver.prop"
if [ "$(id -u)" -eq 0 ]; then chmod 0777 "$folder/out"; fi
VMR_RIG_PROCESSES=1 "$root/tests/server/apache.sh" start "$folder" "$port" "$program" >/dev/null
url="http://127.0.0.1:$port/services/transform"
resident() {
  local total=0 pid
  for pid in $(pgrep -f "^$folder/vmrserver" || true); do
    # A process that is ending has no VmRSS line any more.
    rss="$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)"
    total=$((total + ${rss:-0}))
  done
  echo "$total"
}
warm() {
  curl -s -o /dev/null -F "inputbuffer=@$root/tests/data/pdf/fop-letter.pdf" -F outputformat=ascii "$url"
  resident
}
printf "%-8s %-6s %7s %8s %4s %9s %11s  %s\n" input output seconds peak-MB http log-bytes after-MB "message or answer"
for input in $bombs; do
  for output in ascii pdf png; do
    times=()
    peak=0
    grown=0
    above=-999999
    for _ in $(seq "$runs"); do
      start_rss=$(warm)
      log_before=$(stat -c %s "$folder/logs/error.log")
      curl -s -m 300 -o "$folder/answer" -w '%{http_code} %{time_total}' -F "inputbuffer=@$inputs/$input.pdf;filename=in.pdf" \
        -F responseformat=json -F "outputformat=$output" "$url" >"$folder/curl.txt" &
      client=$!
      while kill -0 $client 2>/dev/null; do
        now=$(resident)
        [ "$now" -gt "$peak" ] && peak=$now
        sleep 0.05
      done
      wait $client || true
      read -r http seconds < "$folder/curl.txt" || true
      times+=("$seconds")
      growth=$(( $(stat -c %s "$folder/logs/error.log") - log_before ))
      [ "$growth" -gt "$grown" ] && grown=$growth
      # A process that met a limit ends after its answer and a fresh one
      # takes the next request: wait for it to go.
      sleep 1
      after=$(resident)
      [ $((after - start_rss)) -gt "$above" ] && above=$((after - start_rss))
    done
    message="$(numbered "$folder/answer")"
    printf "%-8s %-6s %7.2f %8d %4s %9d %+11d  %s\n" "$input" "$output" "$(printf '%s\n' "${times[@]}" | median)" \
      $((peak / 1024)) "$http" "$grown" $((above / 1024)) "${message:-$(stat -c %s "$folder/answer") bytes answered}"
  done
done
