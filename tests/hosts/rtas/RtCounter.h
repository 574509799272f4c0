// Counts heap calls and mutex locks while switched on, for the real-time tests of this folder. The
// program that includes it (once) replaces malloc, calloc, realloc, free and pthread_mutex_lock; a
// deliverable loaded with dlopen binds to them too.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RTCOUNTER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RTCOUNTER_SANITIZED 1
#endif
#endif

namespace rtcounter
{
// The sanitizers own the allocator: nothing is counted in their builds.
#ifdef RTCOUNTER_SANITIZED
constexpr bool kActive = false;
#else
constexpr bool kActive = true;
#endif
inline std::atomic<bool> gOn{false};
inline std::atomic<long> gHeapCalls{0};
inline std::atomic<long> gLocks{0};

struct Scope {
    Scope()
    {
        gHeapCalls = 0;
        gLocks = 0;
        gOn = true;
    }
    ~Scope() { gOn = false; }
    long heap() const { return gHeapCalls.load(); }
    long locks() const { return gLocks.load(); }
};
} // namespace rtcounter

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

#if defined(RTCOUNTER_DEFINE) && !defined(RTCOUNTER_SANITIZED)
#include <dlfcn.h>
#include <pthread.h>
void* malloc(size_t n)
{
    if (rtcounter::gOn.load(std::memory_order_relaxed)) ++rtcounter::gHeapCalls;
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b)
{
    if (rtcounter::gOn.load(std::memory_order_relaxed)) ++rtcounter::gHeapCalls;
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n)
{
    if (rtcounter::gOn.load(std::memory_order_relaxed)) ++rtcounter::gHeapCalls;
    return __libc_realloc(p, n);
}
void free(void* p)
{
    if (p && rtcounter::gOn.load(std::memory_order_relaxed)) ++rtcounter::gHeapCalls;
    __libc_free(p);
}
int pthread_mutex_lock(pthread_mutex_t* m)
{
    using Lock = int (*)(pthread_mutex_t*);
    static Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (rtcounter::gOn.load(std::memory_order_relaxed)) ++rtcounter::gLocks;
    return real(m);
}
#endif
}
