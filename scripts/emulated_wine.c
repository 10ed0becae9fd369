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
int sched_yield(void);
int strcmp(const char* left, const char* right);
long syscall(long number, ...);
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

/* On a real kernel each thread has its own entries in the global descriptor table, and finds its thread block through
 * them: the C library's by GS, Wine's by FS. The emulator has one table for all threads, so a thread that reloads
 * either register, as after every signal, gets the block of the thread that started last. The functions below move
 * both to the local table, where each thread has an entry under a number of its own. */

enum { SYS_MODIFY_LDT = 123, SYS_SET_THREAD_AREA = 243, WRITE_LOCAL_ENTRY = 0x11 };

/* Wine takes its local entries from below these. One is used again only after all the others. */
enum { FIRST_ENTRY = 1024, ENTRY_COUNT = 8192 - FIRST_ENTRY };

typedef struct {
    unsigned entry, base, limit, flags;
} Descriptor;

typedef void* ThreadFunction(void* argument);
typedef int CreateFunction(void* thread, const void* attributes, ThreadFunction* function, void* argument);

typedef struct {
    ThreadFunction* function;
    void* argument;
} ThreadStart;

static ThreadStart starts[ENTRY_COUNT];
static unsigned threadsStarted;
static unsigned globalSelector;
static char creating;

static unsigned readGs(void)
{
    unsigned short selector;
    __asm__ volatile("mov %%gs, %0" : "=r"(selector));
    return selector;
}

static void writeGs(unsigned selector)
{
    __asm__ volatile("mov %0, %%gs" : : "r"(selector) : "memory");
}

static Descriptor describeThreadBlock(unsigned entry)
{
    enum { WHOLE_ADDRESS_SPACE = 0xFFFFF, WRITABLE_32_BIT_IN_PAGES = 0x51 };
    unsigned block;
    __asm__ volatile("mov %%gs:0, %0" : "=r"(block));
    return (Descriptor){entry, block, WHOLE_ADDRESS_SPACE, WRITABLE_32_BIT_IN_PAGES};
}

static void useLocalEntry(unsigned entry)
{
    Descriptor descriptor = describeThreadBlock(entry);
    if (syscall(SYS_MODIFY_LDT, WRITE_LOCAL_ENTRY, &descriptor, sizeof descriptor) == 0)
        writeGs(entry << 3 | 7);
}

__attribute__((constructor)) static void leaveGlobalTable(void)
{
    globalSelector = readGs();
    useLocalEntry(FIRST_ENTRY - 1);

    /* Wine turns to the local table by itself when it finds no free global entry. */
    Descriptor filler;
    do
        filler = describeThreadBlock(-1U);
    while (syscall(SYS_SET_THREAD_AREA, &filler) == 0);
}

static void* startThread(void* slot)
{
    const ThreadStart* start = slot;
    useLocalEntry(FIRST_ENTRY + (start - starts));
    return start->function(start->argument);
}

/* A new thread can only be handed its block through the global entry that its parent is using. */
int pthread_create(void* thread, const void* attributes, ThreadFunction* function, void* argument)
{
    CreateFunction* create = (CreateFunction*)dlsym(RTLD_NEXT, "pthread_create");
    while (__atomic_test_and_set(&creating, __ATOMIC_ACQUIRE))
        sched_yield();

    ThreadStart* start = &starts[threadsStarted++ % ENTRY_COUNT];
    *start = (ThreadStart){function, argument};
    const unsigned ownSelector = readGs();
    Descriptor descriptor = describeThreadBlock(globalSelector >> 3);
    syscall(SYS_SET_THREAD_AREA, &descriptor);
    writeGs(globalSelector);
    const int result = create(thread, attributes, startThread, start);
    writeGs(ownSelector);

    __atomic_clear(&creating, __ATOMIC_RELEASE);
    return result;
}

/* The emulator does not say which trap raised SIGSEGV, and Wine then reports an illegal instruction. */

enum { SIGSEGV = 11, SA_SIGINFO = 4, TRAP_NUMBER_IN_CONTEXT = 17, PAGE_FAULT = 14 };

typedef void SignalHandler(int signal, void* information, void* context);

typedef struct {
    SignalHandler* handler;
    unsigned mask[32];
    int flags;
    void* restorer;
} SignalAction;

typedef int ActionFunction(int signal, const SignalAction* action, SignalAction* previous);

static SignalHandler* wineFaultHandler;

static void onFault(int signal, void* information, void* context)
{
    ((int*)context)[TRAP_NUMBER_IN_CONTEXT] = PAGE_FAULT;
    wineFaultHandler(signal, information, context);
}

int sigaction(int signal, const SignalAction* action, SignalAction* previous)
{
    ActionFunction* install = (ActionFunction*)dlsym(RTLD_NEXT, "sigaction");
    if (signal != SIGSEGV || !action || !(action->flags & SA_SIGINFO))
        return install(signal, action, previous);

    SignalAction wrapped = *action;
    wineFaultHandler = action->handler;
    wrapped.handler = onFault;
    return install(signal, &wrapped, previous);
}

/* Wine closes its socket to the server just before it exits, and half a second later the server kills what is left.
 * On a busy machine an emulated process may still be there, and its exit code is lost. So the kernel closes that
 * socket. It is the first one that Wine receives a message on. */

enum { SYS_CLOSE = 6 };

typedef int ReceiveFunction(int socket, void* message, int flags);

static int serverSocket = -1;

int recvmsg(int socket, void* message, int flags)
{
    static ReceiveFunction* receive;
    if (!receive) {
        serverSocket = socket;
        receive = (ReceiveFunction*)dlsym(RTLD_NEXT, "recvmsg");
    }
    return receive(socket, message, flags);
}

int close(int file)
{
    return file == serverSocket ? 0 : syscall(SYS_CLOSE, file);
}
