#!/usr/bin/env bash
# Compiles library sources one by one, syntax only, as the test build
# compiles them (build-test/ must be configured: scripts/configure-test.sh).
# The build batches sources into unity files, where a file that forgets an
# include still compiles behind one that has it; alone, it fails here.
#   scripts/compile-alone.sh FILE...      the files named
#   scripts/compile-alone.sh --since REV  the library sources changed since REV
#   scripts/compile-alone.sh --all        every library source
# Prints each source that fails with its first errors; exits 1 when any does.
set -uo pipefail
cd "$(dirname "$0")/.."
library='^(core|deplibs|drawing-additions|ips|pdfengine|scripting)/.*\.cpp$'
case "${1:-}" in
  --since) mapfile -t files < <(git diff --name-only --diff-filter=AM "$2" -- | grep -E "$library") ;;
  --all) mapfile -t files < <(git ls-files | grep -E "$library") ;;
  *) files=("$@") ;;
esac
[ ${#files[@]} -gt 0 ] || { echo "compile-alone: no sources"; exit 0; }
command=$(ninja -C build-test -t commands vmr_objects 2>/dev/null | grep -m1 ' -c ')
[ -n "$command" ] || { echo "compile-alone: configure build-test first (scripts/configure-test.sh)"; exit 2; }
# The library's include folders, definitions and language level; poppler's
# and Perl's headers for the sources that take them.
read -r -a flags < <(printf '%s\n' "$command" | tr ' ' '\n' |
  awk '/^-(I|D|std=)/ {printf "%s ", $0} /^-isystem$/ {getline d; printf "-isystem%s ", d}' | sed 's/\\"/"/g')
flags+=($(pkg-config --cflags-only-I poppler 2>/dev/null) "-I$(perl -MConfig -e 'print $Config{archlibexp}')/CORE"
        -DVMR_LIBRARY_SONAME='"libvmrsdk50.so"')
failed=0
check() {
  local out
  if ! out=$(clang++ "${flags[@]}" -fsyntax-only -w "$1" 2>&1); then
    printf 'fails alone: %s\n%s\n' "$1" "$(printf '%s\n' "$out" | grep -m3 'error')"
    return 1
  fi
}
for f in "${files[@]}"; do
  check "$f" || failed=1
done
[ $failed -eq 0 ] && echo "compile-alone: ${#files[@]} source(s) compile on their own"
exit $failed
