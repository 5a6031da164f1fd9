/* A module with thread-local storage of its own: every thread that touches it gets a block of
   dynamic TLS from the allocator, as the threads of the OpenGL driver do. */
__thread char module_block[100];
char* touch_module_block(void);
char* touch_module_block(void) {
    module_block[0] = 1;
    return module_block;
}
