/* A GL call counter for the render benchmark, loaded with LD_PRELOAD: every function the GL
   library exports is stood in for by an entry point that counts the call and jumps on to the
   library's own (glcount_stubs.c, generated). GLCallCount tells the program how many so far. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>

extern const size_t glcount_size;
extern const char* const glcount_names[];
__attribute__((visibility("hidden"))) extern void* glcount_real[];
__attribute__((visibility("hidden"))) unsigned long long glcount_calls;

unsigned long long GLCallCount(void) { return glcount_calls; }

__attribute__((constructor)) static void ResolveRealFunctions(void) {
    size_t missing = 0;
    for (size_t i = 0; i < glcount_size; ++i) {
        glcount_real[i] = dlsym(RTLD_NEXT, glcount_names[i]);
        if (!glcount_real[i]) ++missing;
    }
    /* A process without the GL library (a helper the preload reaches too) never calls them. */
    if (missing && missing < glcount_size) fprintf(stderr, "glcount: %zu GL functions not found behind the counter\n", missing);
}
