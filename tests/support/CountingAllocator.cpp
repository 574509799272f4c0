#include "tests/support/CountingAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOLVANE_COUNT_BY_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOLVANE_COUNT_BY_SANITIZER_HOOKS 1
#endif
#endif

#if SOLVANE_COUNT_BY_SANITIZER_HOOKS
// The sanitizer runtimes' allocation hooks (declared here: GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace
{

// Per-thread counters: plain integers in the executable's static TLS block, so reading them never
// allocates (initial-exec: no __tls_get_addr, which may call malloc).
__attribute__((tls_model("initial-exec"))) thread_local long tAllocations = 0;
__attribute__((tls_model("initial-exec"))) thread_local long tFrees = 0;
__attribute__((tls_model("initial-exec"))) thread_local long tLocks = 0;

using MutexLockFn = int (*)(pthread_mutex_t*);
MutexLockFn gRealMutexLock = nullptr;

MutexLockFn RealMutexLock()
{
    if (!gRealMutexLock)
        gRealMutexLock = reinterpret_cast<MutexLockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return gRealMutexLock;
}

#if SOLVANE_COUNT_BY_SANITIZER_HOOKS
void OnMalloc(const volatile void*, size_t)
{
    ++tAllocations;
}
void OnFree(const volatile void* p)
{
    if (p) ++tFrees;
}
const bool gHooksInstalled = (__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree), true);
#endif

// Resolved before main, while nothing is counted.
const bool gLockResolved = (RealMutexLock(), true);

} // namespace

// Default visibility (the build hides symbols by default), so that the executable can export it to the
// deliverables a test loads.
extern "C" __attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    ++tLocks;
    return RealMutexLock()(mutex);
}

#if !SOLVANE_COUNT_BY_SANITIZER_HOOKS
// glibc's own allocator under its exported names; replacing malloc in the executable this way is
// the interposition glibc supports.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n)
{
    ++tAllocations;
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n)
{
    ++tAllocations;
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n)
{
    ++tAllocations; // a new block, and the old one freed (as the sanitizers' hooks count it)
    if (p) ++tFrees;
    return __libc_realloc(p, n);
}
void free(void* p)
{
    if (p) ++tFrees;
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n)
{
    ++tAllocations;
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n)
{
    ++tAllocations;
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22; // EINVAL
    ++tAllocations;
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
void* valloc(size_t n)
{
    ++tAllocations;
    return __libc_memalign(size_t(sysconf(_SC_PAGESIZE)), n);
}
void* pvalloc(size_t n)
{
    ++tAllocations;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return __libc_memalign(page, (n + page - 1) / page * page);
}
}
#endif

namespace solvane_test
{

AllocationCounts ThreadCounts()
{
    return AllocationCounts{tAllocations, tFrees, tLocks};
}

CountingScope::CountingScope() : fStart(ThreadCounts()) {}

void CountingScope::Stop()
{
    if (fStopped) return;
    fEnd = ThreadCounts();
    fStopped = true;
}

AllocationCounts CountingScope::Counts() const
{
    const AllocationCounts end = fStopped ? fEnd : ThreadCounts();
    return AllocationCounts{end.allocations - fStart.allocations, end.frees - fStart.frees,
                            end.locks - fStart.locks};
}

bool CountingScope::Clean() const
{
    const AllocationCounts c = Counts();
    return c.allocations == 0 && c.frees == 0 && c.locks == 0;
}

std::string CountingScope::Describe() const
{
    const AllocationCounts c = Counts();
    return std::to_string(c.allocations) + " allocations, " + std::to_string(c.frees) + " frees, " +
           std::to_string(c.locks) + " locks";
}

} // namespace solvane_test
