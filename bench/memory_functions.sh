#!/usr/bin/env bash
# bench/memory_functions.sh [PREFIX] [FOLDER]
#
# What the memory functions cost beyond their answer: a C caller compiled
# against the installed library (PREFIX, default install/ of this checkout:
# cmake --install build --prefix install) converts FOP's 5,000-page statement
# (bench/fop_statement.sh, kept in FOLDER, default /tmp/vmrBenchCommand) with
# velmora_Mem to PDF, text and AFP (and 500 pages of it to TIFF), in an empty folder with the installed
# velmora.ini, on one core (VMR_BENCH_CPU, default 1). Each format runs in a
# process of its own: a warm-up run of the 40-page statement, then the
# statement; the growth of the process's peak resident size (VmHWM) over the
# call is printed beside the answer's size, as a multiple of it. Exits 1 when
# a growth is above 3 times the answer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(cd "${1:-$root/install}" && pwd)"
folder="${2:-/tmp/vmrBenchCommand}"
cpu="${VMR_BENCH_CPU:-1}"
"$root/bench/fop_statement.sh" 5000 "$folder" >/dev/null
"$root/bench/fop_statement.sh" 500 "$folder" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat > "$work/growth.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <velmora.h>

static long peakKilobytes(void)
{
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (status != NULL && fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, "VmHWM:", 6) == 0)
            kb = atol(line + 6);
    if (status != NULL)
        fclose(status);
    return kb;
}

static unsigned char* load(const char* path, long* size)
{
    FILE* in = fopen(path, "rb");
    if (in == NULL || fseek(in, 0, SEEK_END) != 0 || (*size = ftell(in)) <= 0 || fseek(in, 0, SEEK_SET) != 0)
        exit(2);
    unsigned char* bytes = malloc((size_t)*size);
    if (bytes == NULL || fread(bytes, 1, (size_t)*size, in) != (size_t)*size)
        exit(2);
    fclose(in);
    return bytes;
}

/* growth INIFOLDER FORMAT WARMUP INPUT */
int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    vmrPropertyList quiet = {"QuietMode", "on", NULL};
    vmrPropertyList format = {"OutputFormat", argv[2], &quiet};
    vmrPropertyList ini = {"IniFilePath", argv[1], &format};
    long warmupSize = 0, size = 0;
    unsigned char* warmup = load(argv[3], &warmupSize);
    unsigned char* input = load(argv[4], &size);
    unsigned char* answer = NULL;
    long length = 0;
    if (velmora_Mem(&ini, warmup, warmupSize, &answer, &length) < 0)
        return 1;
    free(answer);
    long before = peakKilobytes();
    if (velmora_Mem(&ini, input, size, &answer, &length) < 0)
        return 1;
    long after = peakKilobytes();
    printf("%-5s %ld bytes in, %ld bytes answered: peak RSS +%ld kB, %.2f times the answer\n", argv[2], size, length,
           after - before, (after - before) * 1024.0 / (double)length);
    free(answer);
    return (after - before) * 1024.0 > 3.0 * (double)length ? 3 : 0;
}
C
cc -std=c99 -O2 "$work/growth.c" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs vmrsdk50) \
  -Wl,-rpath,"$prefix/lib" -o "$work/growth"
mkdir "$work/run"
cd "$work/run"
status=0
for format in PDF ASCII AFP; do
  taskset -c "$cpu" "$work/growth" "$prefix/bin" "$format" "$root/tests/data/afp/fop-statement40.afp" \
    "$folder/statement5000.afp" || status=1
done
# TIFF draws every page: 500 pages of the statement.
taskset -c "$cpu" "$work/growth" "$prefix/bin" TIFF "$root/tests/data/afp/fop-statement40.afp" \
  "$folder/statement500.afp" || status=1
exit $status
