/* Lets 32-bit Wine run under qemu-i386, for kernels that cannot run 32-bit programs themselves.
 * scripts/lib.sh preloads it into the emulated process. It declares what it calls, so it needs no 32-bit headers. */

#define RTLD_NEXT ((void*)-1)
#define MAP_FAILED ((void*)-1)
#define MAP_FIXED_NOREPLACE 0x100000
#define EEXIST 17

typedef void* MapFunction(void* address, unsigned length, int protection, int flags, int file, long long offset);

extern char** environ;
int* __errno_location(void);
void* dlsym(void* library, const char* name);
int execve(const char* path, char* const arguments[], char* const environment[]);
int munmap(void* address, unsigned length);
int strcmp(const char* left, const char* right);
int unsetenv(const char* name);

/* Native children, such as Wine's server, must not load this library. */
__attribute__((constructor)) static void leaveEnvironment(void)
{
    unsetenv("LD_PRELOAD");
}

/* Wine starts each Windows process by running its loader again, which must go through the emulator too. */
int execv(const char* path, char* const arguments[])
{
    return execve(strcmp(path, WINE_LOADER) == 0 ? EMULATED_LOADER : path, arguments, environ);
}

/* The emulator refuses every MAP_FIXED_NOREPLACE. Ask with a hint instead, and check where the mapping landed. */
void* mmap64(void* address, unsigned length, int protection, int flags, int file, long long offset)
{
    static MapFunction* systemMap;
    if (!systemMap)
        systemMap = (MapFunction*)dlsym(RTLD_NEXT, "mmap64");

    void* mapped = systemMap(address, length, protection, flags & ~MAP_FIXED_NOREPLACE, file, offset);
    if ((flags & MAP_FIXED_NOREPLACE) && mapped != MAP_FAILED && mapped != address) {
        munmap(mapped, length);
        *__errno_location() = EEXIST;
        return MAP_FAILED;
    }
    return mapped;
}
