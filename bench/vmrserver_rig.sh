# Sourced by the vmrserver benchmarks after they set root and program: a
# folder of the run's own, a free loopback port, Apache stopped and the
# folder removed on exit, and processes, the folder's vmrserver processes.
[ -x "$program" ] || { echo "no program $program (build the vmrserver target)" >&2; exit 2; }
folder="$(mktemp -d /tmp/vmrserver-bench.XXXXXX)"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cleanup() {
  "$root/tests/server/apache.sh" stop "$folder" >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap cleanup EXIT

processes() {
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$folder/vmrserver" ] && basename "$(dirname "$exe")"
  done | sort -n
}
