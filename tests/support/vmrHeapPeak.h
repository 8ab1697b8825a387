#ifndef VMRHEAPPEAK_H
#define VMRHEAPPEAK_H

// The live heap of the process and its peak while a piece of work runs, for
// tests that hold memory flat over the length of an input. The address
// sanitizer keeps freed blocks resident for a while (its quarantine), so the
// resident size would grow with every page freed; its own count of live
// blocks does not.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

// The sanitizer's count where its runtime is linked (test sources may be
// compiled without instrumentation while the programs carry the runtime).
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

inline size_t vmrHeapInUse()
{
    if (&__sanitizer_get_current_allocated_bytes != nullptr)
        return __sanitizer_get_current_allocated_bytes();
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The most the live heap grew above its size before work began, sampled
// every millisecond while work runs.
template <class F> size_t vmrPeakHeapGrowth(F work)
{
    const size_t before = vmrHeapInUse();
    std::atomic<bool> done{false};
    std::atomic<size_t> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            size_t now = vmrHeapInUse();
            if (now > peak.load())
                peak.store(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    done.store(true);
    sampler.join();
    const size_t last = std::max(peak.load(), vmrHeapInUse());
    return last > before ? last - before : 0;
}

#endif
