#!/usr/bin/env bash
# bench/vmrserver_transform.sh [PROGRAM] [UPLOADS] [FORMAT]
#
# Synchronous transforms through the web service behind Apache's mod_fcgid
# on a loopback port: FOP writes a 500-page statement (the 5-page test
# statement's pages repeated), and curl uploads it UPLOADS times (default
# 100), one after the other, asking for FORMAT (default pdf). Prints the
# seconds per transform and the peak resident size (VmHWM) of every
# vmrserver process. PROGRAM defaults to the release build's build/vmrserver.
# Needs fop, apache2, libapache2-mod-fcgid and curl (scripts/install-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/vmrserver}"
uploads="${2:-100}"
format="${3:-pdf}"
source "$root/bench/vmrserver_rig.sh"

# The statement: one page sequence of 500 pages.
python3 - "$root/tests/data/afp/fop-statement5.fo" "$folder/stmt500.fo" <<'PY'
import sys
fo = open(sys.argv[1]).read()
pages = ''.join('      <fo:block break-before="page">Page %d of the statement.</fo:block>\n' % n for n in range(6, 501))
fo = fo.replace(' id="last">Fifth page.</fo:block>', '>Fifth page.</fo:block>\n' + pages.rstrip('\n'))
fo = fo.replace('<fo:block break-before="page">Page 500', '<fo:block break-before="page" id="last">Page 500')
open(sys.argv[2], 'w').write(fo)
PY
fop -q -fo "$folder/stmt500.fo" -afp "$folder/stmt500.afp" >/dev/null 2>&1
echo "input: $(stat -c %s "$folder/stmt500.afp") bytes, 500 pages"

# The library's settings: its INI file in the service's folder, named by
# the module file the service reads for every transform.
mkdir -p "$folder/out" "$folder/ini"
printf '[Settings]\nOutputFilePath=%s/out/\nLogPath=%s/\nQuietMode=on\n' "$folder" "$folder" > "$folder/ini/velmora.ini"
printf 'settings_IniFilePath=%s/ini/\n' "$folder" > "$folder/mod_vmr.prop"
"$root/tests/server/apache.sh" start "$folder" "$port" "$program"
url="http://127.0.0.1:$port/services/transform"


# One warm-up, checked.
code="$(curl -s -o "$folder/answer" -w '%{http_code}' -F "inputbuffer=@$folder/stmt500.afp" -F "outputformat=$format" "$url")"
[ "$code" = 200 ] || { echo "warm-up answered $code:" >&2; head -c 600 "$folder/answer" >&2; exit 1; }
echo "answer: $(stat -c %s "$folder/answer") bytes"
start=$(date +%s.%N)
for _ in $(seq "$uploads"); do
  curl -s -o /dev/null -F "inputbuffer=@$folder/stmt500.afp" -F "outputformat=$format" "$url"
done
end=$(date +%s.%N)
python3 -c "print('seconds per transform: %.3f' % ((float('$end') - float('$start')) / $uploads))"
for pid in $(processes); do
  echo "  vmrserver pid $pid: peak RSS $(awk '/^VmHWM/ {print $2}' "/proc/$pid/status") kB"
done
