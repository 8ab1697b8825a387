#!/usr/bin/env bash
# bench/vmrserver_ab.sh [PROGRAM] [REQUESTS] [CONCURRENCY]
#
# Load of the web service behind Apache's mod_fcgid on a loopback port:
# ab sends REQUESTS (default 10000) requests, CONCURRENCY (default 32) at a
# time, to /services/version. Prints ab's failed requests and requests per
# second, and the resident size and open descriptors of every vmrserver
# process before and after the load (after a warm-up of 500 requests): a
# process that grows per request shows here. PROGRAM defaults to the
# release build's build/vmrserver. Needs apache2, libapache2-mod-fcgid,
# apache2-utils and curl (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/vmrserver}"
requests="${2:-10000}"
concurrency="${3:-32}"
source "$root/bench/vmrserver_rig.sh"
"$root/tests/server/apache.sh" start "$folder" "$port" "$program"
url="http://127.0.0.1:$port/services/version"

report() {
  for pid in $(processes); do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    fds=$(ls "/proc/$pid/fd" | wc -l)
    echo "  pid $pid: RSS $rss kB, $fds open descriptors"
  done
}

ab -q -n 500 -c "$concurrency" "$url" >/dev/null
echo "after warm-up:"
report
result="$(ab -n "$requests" -c "$concurrency" "$url" 2>/dev/null)"
echo "after $requests requests, $concurrency at a time:"
report
echo "$result" | grep -E "^(Complete requests|Failed requests|Non-2xx responses|Requests per second):"
failed="$(echo "$result" | awk '/^Failed requests:/ {print $3}')"
[ "$failed" = 0 ]
