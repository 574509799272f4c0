// The counting allocator of the "nothing on the audio thread allocates or locks" tests.
//
// Linked into a test executable (the solvane_counting_allocator library), it counts, on each thread,
// every malloc, calloc, realloc, aligned allocation, free and pthread mutex lock, including those made
// by operator new and delete, by the C++ library and by deliverables loaded with dlopen. A
// CountingScope reads the counts of the thread that made it between its construction and Stop (or
// now):
//
//     CountingScope scope;
//     process->Process(in, out, frames);
//     scope.Stop();
//     EXPECT_TRUE(scope.Clean()) << scope.Describe();
//
// Stop before asserting: GoogleTest allocates when it reports. Other threads' calls are not counted.
// In sanitizer builds the sanitizer's allocator hooks count the allocations and frees instead of
// replacing malloc (the sanitizer owns malloc there); locks are counted the same way in every build.
#pragma once

#include <string>

namespace solvane_test
{

struct AllocationCounts {
    long allocations = 0; // malloc, calloc, realloc, aligned allocations (operator new among them)
    long frees = 0;       // free of a non-null pointer (operator delete, realloc of a block among them)
    long locks = 0;       // pthread_mutex_lock (std::mutex::lock among them)
};

// This thread's counts since it started.
AllocationCounts ThreadCounts();

class CountingScope
{
public:
    CountingScope();
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;

    // Freezes the counts (later calls on this thread are not counted in this scope).
    void Stop();
    AllocationCounts Counts() const;
    bool Clean() const;
    // "2 allocations, 0 frees, 1 lock": for failure messages (allocates: call after Stop).
    std::string Describe() const;

private:
    AllocationCounts fStart;
    AllocationCounts fEnd;
    bool fStopped = false;
};

} // namespace solvane_test
