// The memory policy of the programs that run conversions (the velmora
// command, the web service, the benchmarks that stand for them): a page
// image, its encoded form and the renderer's bitmap are allocated and freed
// once a page. Left to its defaults, the C library hands those blocks back
// to the system after every page and takes fresh ones for the next, and
// every fresh 4 KiB page of memory costs a page fault: on virtual machines
// that is most of the time a page takes. Blocks up to 32 MiB stay in the
// heap, and up to 64 MiB of freed heap is kept for the next page. Peak
// memory does not change; only what is handed back between pages. A
// library does not set this for the program that loads it: the programs
// call it first thing.
#ifndef VELMORA_PAGE_MEMORY_H
#define VELMORA_PAGE_MEMORY_H

#if defined(__GLIBC__) || defined(__linux__)
#include <malloc.h>
#endif

inline void vmrKeepPageMemory()
{
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

#endif
