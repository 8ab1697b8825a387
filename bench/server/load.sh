#!/usr/bin/env bash
# bench/server/load.sh [PROGRAM] [REQUESTS] [JOBS]
#
# The web service under load behind Apache's mod_fcgid (up to 32 vmrserver
# processes) on a loopback port; each step prints its figures:
#  1. ab uploads the 5-page FOP statement REQUESTS times (default 10000), 32
#     at a time, each transformed to PDF: failed and non-2xx answers, requests
#     per second, the 99th percentile. Afterwards the service's temporary
#     folder and services/ hold what they held before, and every vmrserver
#     process has the descriptors and about the resident size it had after a
#     warm-up (a process that keeps a descriptor or grows per request shows).
#  2. JOBS (default 200) asynchronous transforms, 16 at a time, each posting
#     its status to a callback listener: answers, _done files, _working files
#     left, callbacks received.
#  3. SIGUSR1 to every vmrserver process while ab sends 1000 more uploads
#     (REQUESTS when fewer):
#     every request is answered with 2xx.
# Ends non-zero when a check fails. PROGRAM defaults to the release build's
# build/vmrserver (scripts/build.sh), else the test build's. Needs apache2,
# libapache2-mod-fcgid, apache2-utils, curl and python3.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
program="${1:-}"
if [ -z "$program" ]; then
  program="$root/build/vmrserver"
  [ -x "$program" ] || program="$root/build-test/vmrserver"
fi
requests="${2:-10000}"
jobs="${3:-200}"
source "$root/bench/vmrserver_rig.sh"
sanitized=""
grep -q __asan_init "$program" && sanitized=yes
listener=""
trap '[ -n "$listener" ] && kill "$listener" 2>/dev/null; cleanup' EXIT
failures=0
check() { # description, then the test's arguments
  local what="$1"
  shift
  if ! test "$@"; then
    echo "CHECK FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

statement="$root/tests/data/afp/fop-statement5.afp"
mkdir -p "$folder/out/async" "$folder/tmp" "$folder/in" "$folder/cb"
chmod -R 0777 "$folder/out" "$folder/tmp" "$folder/in"
printf '[Settings]\nOutputFilePath=%s/out/\nLogPath=%s/\nQuietMode=on\n' "$folder" "$folder" > "$folder/velmora.ini"
printf 'settings_IniFilePath=%s/\n' "$folder" > "$folder/mod_vmr.prop"
# The jobs name their inputs in in/ and their output folder below out/.
printf 'InputFolder: %s/in\nOutputFolder: %s/out\n' "$folder" "$folder" > "$folder/vmrserver.prop"
VMR_RIG_PROCESSES=32 VMR_RIG_TMPDIR="$folder/tmp" "$root/tests/server/apache.sh" start "$folder" "$port" "$program"
services="http://127.0.0.1:$port/services"

# The upload: one multipart form, the statement and the output format.
boundary="vmrLoadBoundary7f3a"
python3 - "$statement" "$folder/body" "$boundary" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
b = sys.argv[3].encode()
body = (b'--' + b + b'\r\nContent-Disposition: form-data; name="outputformat"\r\n\r\npdf\r\n' +
        b'--' + b + b'\r\nContent-Disposition: form-data; name="inputbuffer"; filename="stmt5.afp"\r\n' +
        b'Content-Type: application/octet-stream\r\n\r\n' + data + b'\r\n--' + b + b'--\r\n')
open(sys.argv[2], 'wb').write(body)
PY
type="multipart/form-data; boundary=$boundary"
code="$(curl -s -o "$folder/answer.pdf" -w '%{http_code}' -H "Content-Type: $type" --data-binary "@$folder/body" "$services/transform")"
[ "$code" = 200 ] || { echo "the upload answered $code: $(head -c 600 "$folder/answer.pdf")" >&2; exit 1; }
echo "one upload: $(stat -c %s "$statement") bytes in, $(stat -c %s "$folder/answer.pdf") bytes of PDF out"

# Descriptors and resident size of every vmrserver process, one line each.
snapshot() {
  for pid in $(processes); do
    echo "$pid $(ls "/proc/$pid/fd" 2>/dev/null | wc -l) $(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)"
  done
}
contents() { (cd "$folder" && find tmp services | sort); }
ab_figures() { # ab's output: failed, non-2xx, requests per second, 99th percentile
  local failed non2xx rps p99
  failed="$(awk '/^Failed requests:/ {print $3}' "$1")"
  non2xx="$(awk '/^Non-2xx responses:/ {print $3}' "$1")"
  rps="$(awk '/^Requests per second:/ {print $4}' "$1")"
  p99="$(awk '$1 == "99%" {print $2}' "$1")"
  echo "  $(awk '/^Complete requests:/ {print $3}' "$1") complete, ${failed:-?} failed, ${non2xx:-0} non-2xx," \
       "$rps requests per second, 99% within $p99 ms"
  check "no failed request" "${failed:-1}" = 0
  check "no non-2xx answer" "${non2xx:-0}" = 0
}

# 1. Synchronous uploads.
warm=$((requests < 1000 ? requests : 1000))
ab -q -n "$warm" -c 32 -p "$folder/body" -T "$type" "$services/transform" > /dev/null
sleep 1
snapshot > "$folder/before.txt"
contents > "$folder/contents-before.txt"
echo "$requests uploads to PDF, 32 at a time; $(wc -l < "$folder/before.txt") vmrserver processes after a warm-up of $warm:"
ab -n "$requests" -c 32 -p "$folder/body" -T "$type" "$services/transform" > "$folder/ab.txt" 2>&1 || true
ab_figures "$folder/ab.txt"
sleep 1
snapshot > "$folder/after.txt"
contents > "$folder/contents-after.txt"
check "temporary folder and services/ as before" -z "$(diff "$folder/contents-before.txt" "$folder/contents-after.txt")"
kept=0 grown=0 compared=0 rssBefore=0 rssAfter=0
while read -r pid fds rss; do
  line="$(grep "^$pid " "$folder/after.txt" || true)"
  [ -n "$line" ] || continue
  read -r _ fdsAfter rssNow <<< "$line"
  compared=$((compared + 1))
  rssBefore=$((rssBefore + rss))
  rssAfter=$((rssAfter + rssNow))
  [ "$fdsAfter" -le "$fds" ] || { kept=$((kept + 1)); echo "  pid $pid: $fds descriptors, now $fdsAfter"; }
  # Allocator pages come and go: growth beyond 5% and 2 MB counts.
  if [ "$rssNow" -gt $((rss + rss / 20 + 2048)) ]; then
    grown=$((grown + 1))
    [ -n "$sanitized" ] || echo "  pid $pid: RSS $rss kB, now $rssNow kB"
  fi
done < "$folder/before.txt"
echo "  $compared processes compared: descriptors kept by $kept, grown by $grown;" \
     "RSS $((rssBefore / 1024)) MB in all after the warm-up, $((rssAfter / 1024)) MB after the load;" \
     "$(wc -l < "$folder/after.txt") processes now"
check "every process has its descriptors" "$kept" = 0
if [ -n "$sanitized" ]; then
  echo "  (a sanitizer build: its allocator holds freed memory back, so the resident size is not checked)"
else
  check "no process grew" "$grown" = 0
fi

# 2. Asynchronous jobs with status callbacks.
python3 "$root/tests/server/httpfolder.py" "$folder/cb" "$folder/cb.log" > "$folder/cb-port" &
listener=$!
for _ in $(seq 100); do [ -s "$folder/cb-port" ] && break; sleep 0.1; done
callback="http://127.0.0.1:$(head -1 "$folder/cb-port")/status/200"
for n in $(seq "$jobs"); do cp "$statement" "$folder/in/L$n.afp"; done
chmod a+r "$folder"/in/*
start=$(date +%s.%N)
seq "$jobs" | xargs -P 16 -I{} curl -s -o /dev/null -w '%{http_code}\n' "$services/asyncTransform" -d jobid=L{} \
  -d "inputurls=$folder/in/L{}.afp" -d outputformat=pdf -d "outputfilepath=$folder/out/async/" \
  -d "statuscallback=$callback" > "$folder/started.txt"
answered=$(date +%s.%N)
count() { find "$folder/services/vmrserver" -name "$1" | wc -l; }
for _ in $(seq 600); do
  [ "$(count 'L*_done')" -ge "$jobs" ] && [ "$(grep -c '^POST /status/200 ' "$folder/cb.log" 2>/dev/null || true)" -ge "$jobs" ] && break
  [ "$(count 'L*_working')" = 0 ] && [ $(( $(count 'L*_done') + $(count 'L*_error') )) -ge "$jobs" ] &&
    [ "$(grep -c '^POST /status/200 ' "$folder/cb.log" 2>/dev/null || true)" -ge "$jobs" ] && break
  sleep 0.5
done
finished=$(date +%s.%N)
started=$(grep -c '^200$' "$folder/started.txt" || true)
done=$(count 'L*_done')
working=$(count 'L*_working')
callbacks=$(grep -c '^POST /status/200 ' "$folder/cb.log" || true)
echo "$jobs asynchronous jobs, 16 at a time: $started started" \
     "(all answered in $(python3 -c "print('%.1f' % ($answered - $start))") s), $done _done," \
     "$(count 'L*_error') _error, $working _working left, $callbacks callbacks;" \
     "all done in $(python3 -c "print('%.1f' % ($finished - $start))") s"
check "every job started" "$started" = "$jobs"
check "every job done" "$done" = "$jobs"
check "no job left at work" "$working" = 0
check "one callback a job" "$callbacks" = "$jobs"

# 3. SIGUSR1 to every process during load.
ab -n "$warm" -c 32 -p "$folder/body" -T "$type" "$services/transform" > "$folder/ab-usr1.txt" 2>&1 &
load=$!
sleep 2
pids="$(processes || true)"
for pid in $pids; do kill -USR1 "$pid" 2>/dev/null || true; done
signalled=$(echo $pids | wc -w)
wait "$load" || true
echo "SIGUSR1 to $signalled processes during $warm uploads:"
ab_figures "$folder/ab-usr1.txt"

[ "$failures" = 0 ] || { echo "$failures checks failed ($SECONDS s in all)" >&2; exit 1; }
echo "all checks passed ($SECONDS s in all)"
