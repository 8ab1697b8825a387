#ifndef VMRBENCHMEMORY_H
#define VMRBENCHMEMORY_H

// Resident memory of the benchmark process, for counters that measure what
// a run adds: reset the peak, take the present size, run, read the peak.

#include <cstdio>
#include <cstdlib>
#include <cstring>

// One "Vm...:" line of /proc/self/status in KiB ("VmHWM" the peak, "VmRSS"
// the present size), -1 when unknown.
inline long vmrStatusKiB(const char* key)
{
    long value = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
                value = std::strtol(line + n + 1, nullptr, 10);
                break;
            }
        std::fclose(f);
    }
    return value;
}

// Sets the peak resident size back to the present one (Linux 4.0 and
// later); false when the process may not.
inline bool vmrResetPeakResident()
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr)
        return false;
    bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

#endif
