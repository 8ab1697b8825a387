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

// The sanitizer's hooks on every allocation and release, where its runtime
// is linked: with them the peak is exact, where sampling would miss a block
// that lives a moment (the old and the new block of a buffer that moves).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*)) __attribute__((weak));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));

struct vmrHeapCount {
    std::atomic<bool> on{false};
    std::atomic<long long> live{0};
    std::atomic<long long> peak{0};

    static vmrHeapCount& get()
    {
        static vmrHeapCount count;
        return count;
    }
    static void allocated(const volatile void*, size_t size)
    {
        vmrHeapCount& c = get();
        if (!c.on.load(std::memory_order_relaxed))
            return;
        long long now = c.live.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
        long long seen = c.peak.load();
        while (now > seen && !c.peak.compare_exchange_weak(seen, now)) {
        }
    }
    static void released(const volatile void* p)
    {
        vmrHeapCount& c = get();
        if (p != nullptr && c.on.load(std::memory_order_relaxed))
            c.live.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
    }
};

// The most the live heap grew above its size before work began, counted
// block by block where the sanitizer allows it, else sampled.
template <class F> size_t vmrExactPeakHeapGrowth(F work)
{
    if (&__sanitizer_install_malloc_and_free_hooks == nullptr || &__sanitizer_get_allocated_size == nullptr)
        return vmrPeakHeapGrowth(work);
    vmrHeapCount& c = vmrHeapCount::get();
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&vmrHeapCount::allocated, &vmrHeapCount::released) != 0;
    if (!installed)
        return vmrPeakHeapGrowth(work);
    c.live.store(0);
    c.peak.store(0);
    c.on.store(true);
    work();
    c.on.store(false);
    return static_cast<size_t>(c.peak.load());
}

#endif
