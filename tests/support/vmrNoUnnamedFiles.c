/* Preloaded into a program under test: a file system without files that
 * have no name. Every open with O_TMPFILE fails with EOPNOTSUPP, as on a
 * file system that does not offer it; every other open goes on as asked. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

/* Defines four open calls itself, so that the dynamic linker binds the program to them ahead of
   the C library's. Each wrapper picks up the optional mode, refuses the call with -1 and errno if
   the full O_TMPFILE pattern is set, and otherwise hands the arguments to the next definition of
   the same name. Nothing is kept between calls: the real function is looked up anew each time. */
typedef int (*vmrOpen)(const char*, int, ...);
typedef int (*vmrOpenAt)(int, const char*, int, ...);

static mode_t modeOf(int flags, va_list args)
{
    /* The mode is passed by contract only with O_CREAT or O_TMPFILE, and reading an argument that
       was not passed is undefined. O_TMPFILE includes the O_DIRECTORY bit, so it is compared
       whole: a plain O_DIRECTORY open shares that bit, yet gives 0 here. */
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

/* RTLD_NEXT starts the search behind this library; calling the function by its own name would come
   back here without end. A caller that gave no mode has 0 passed on, which the real call ignores. */
#define VMR_OPEN(name)                                                                                       \
    int name(const char* path, int flags, ...)                                                               \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        const mode_t mode = modeOf(flags, args);                                                             \
        va_end(args);                                                                                        \
        if ((flags & O_TMPFILE) == O_TMPFILE) {                                                              \
            errno = EOPNOTSUPP;                                                                              \
            return -1;                                                                                       \
        }                                                                                                    \
        vmrOpen real = (vmrOpen)dlsym(RTLD_NEXT, #name);                                                     \
        return real(path, flags, mode);                                                                      \
    }

/* The directory descriptor goes through untouched, so relative paths still resolve against it. */
#define VMR_OPENAT(name)                                                                                     \
    int name(int dir, const char* path, int flags, ...)                                                      \
    {                                                                                                        \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        const mode_t mode = modeOf(flags, args);                                                             \
        va_end(args);                                                                                        \
        if ((flags & O_TMPFILE) == O_TMPFILE) {                                                              \
            errno = EOPNOTSUPP;                                                                              \
            return -1;                                                                                       \
        }                                                                                                    \
        vmrOpenAt real = (vmrOpenAt)dlsym(RTLD_NEXT, #name);                                                 \
        return real(dir, path, flags, mode);                                                                 \
    }

/* The 64 names are separate symbols, called by programs built for large files, so each needs a
   wrapper of its own. */
VMR_OPEN(open)
VMR_OPEN(open64)
VMR_OPENAT(openat)
VMR_OPENAT(openat64)
