/* The leak check at the end of a sanitizer-built program that has many threads with dynamic TLS
   alive, as every GL test has: it must finish and report nothing. With the runtime's TLS
   interceptor left on, one of the blocks lands 16 bytes into a page and the checker's tracer
   dies on the range it makes up from it; 300 threads make that all but certain. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static char* (*touch)(void);
static pthread_barrier_t all_touched;

static void* run(void* unused) {
    (void)unused;
    touch();
    pthread_barrier_wait(&all_touched);
    for (;;)
        pause();
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s module threads\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module || !(touch = (char* (*)(void))dlsym(module, "touch_module_block"))) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    const int threads = atoi(argv[2]);
    pthread_barrier_init(&all_touched, NULL, (unsigned)threads + 1);
    for (int i = 0; i < threads; ++i) {
        pthread_t t;
        if (pthread_create(&t, NULL, run, NULL) != 0)
            return 2;
    }
    pthread_barrier_wait(&all_touched);
    return 0; /* the leak check runs now, with every thread still there */
}
