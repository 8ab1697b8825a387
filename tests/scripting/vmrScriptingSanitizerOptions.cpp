// The scripting tests load the Perl interpreter with dlopen and unload it
// again, many times in one process. The leak checker's record of the
// dynamic thread-local blocks of such a library keeps a stale block after
// it is unloaded, and scanning it at the process's end crashes the checker
// ("Tracer caught signal 11") before it has looked for leaks at all. Leaks
// are still checked; only those blocks are not followed.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
