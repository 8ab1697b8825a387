#!/usr/bin/env bash
# fuzz/run.sh NAME SECONDS [libFuzzer options...]
#
# Runs one harness for SECONDS from its seeds (fuzz/corpus/NAME/), with its
# dictionary (fuzz/dict/NAME.dict) when there is one; SECONDS 0 replays the
# seeds and stops. New inputs that widen
# the coverage collect in build-test/fuzz/corpus/NAME/ (the seeds stay small);
# a crash, leak, sanitizer report or timeout ends the run with a non-zero
# exit, prints the input that caused it, and leaves it in
# build-test/fuzz/artifacts/NAME/. VMR_FUZZ_JOBS=N runs N processes in parallel.
# Set VMR_FUZZ_NO_BUILD=1 when the harnesses are built already.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:?usage: fuzz/run.sh NAME SECONDS [libFuzzer options...]}"
seconds="${2:?usage: fuzz/run.sh NAME SECONDS [libFuzzer options...]}"
shift 2
[ "${VMR_FUZZ_NO_BUILD:-0}" = 1 ] || "$root/fuzz/build.sh" >/dev/null
binary="$root/build-test/fuzz/fuzz_$name"
seeds="$root/fuzz/corpus/$name"
[ -x "$binary" ] || { echo "no harness $name (fuzz/fuzzers.cmake)" >&2; exit 2; }
[ -d "$seeds" ] || { echo "no seeds for $name: fuzz/corpus/$name/" >&2; exit 2; }
work="$root/build-test/fuzz/corpus/$name"
artifacts="$root/build-test/fuzz/artifacts/$name"
scratch="$root/build-test/fuzz/run/$name"
mkdir -p "$work" "$artifacts" "$scratch"
options=(-max_total_time="$seconds" -timeout="${VMR_FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048
         -max_len="${VMR_FUZZ_MAX_LEN:-65536}" -artifact_prefix="$artifacts/" -print_final_stats=1)
[ -f "$root/fuzz/dict/$name.dict" ] && options+=(-dict="$root/fuzz/dict/$name.dict")
[ "$seconds" -gt 0 ] || options+=(-runs=0)
jobs="${VMR_FUZZ_JOBS:-1}"
[ "$jobs" -gt 1 ] && options+=(-jobs="$jobs" -workers="$jobs")
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
before=$(ls "$artifacts" | wc -l)
status=0
# The harness runs in a folder of its own, so whatever an input makes the
# library write stays there.
(cd "$scratch" && "$binary" "${options[@]}" "$@" "$work" "$seeds") || status=$?
after=$(ls "$artifacts" | wc -l)
if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
  echo "FUZZ FAILURE in $name (exit $status). Reproducer(s):"
  # A harness that refused every input leaves no reproducer: its report
  # above names the message.
  [ "$after" -ne "$before" ] || echo "(none: the harness's own report above says what failed)"
  for f in $(ls -t "$artifacts" | head -n $((after - before < 3 ? after - before : 3))); do
    echo "--- $artifacts/$f (run: build-test/fuzz/fuzz_$name $artifacts/$f)"
    od -A x -t x1z -v "$artifacts/$f" | head -n 40
  done
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
