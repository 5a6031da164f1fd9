/* Defaults of the sanitizer runtimes, compiled into every program of the sanitizer and fuzzer
   builds (the environment's ASAN_OPTIONS still adds to them and wins where it says otherwise).

   intercept_tls_get_addr=0: the runtimes of GCC up to 13 and LLVM up to 16 take a block of
   dynamic thread-local storage that happens to start 16 bytes into a page for one with the
   header of glibc 2.18 and read the block's place and size from the 16 bytes before it, which
   since glibc 2.25 are the allocator's own chunk header. The leak checker then scans that made-up
   range at exit and dies ("Tracer caught signal 11"). The OpenGL driver's worker threads give
   such blocks in every GL program, so a test passed all its cases and still failed at exit now
   and then. Without the interceptor the blocks are still found: they are heap blocks reached
   from each thread's static TLS. */
const char* __asan_default_options(void);
const char* __asan_default_options(void) { return "intercept_tls_get_addr=0"; }
