#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using solvane_test::CountingScope;

namespace
{
// Opaque to the optimiser, so allocations and frees in the tests below are not elided.
void* volatile gSink;
} // namespace

TEST(CountingAllocator, CountsEveryKindOfAllocationFreeAndLock)
{
    std::mutex m;
    CountingScope scope;
    void* a = std::malloc(16);
    gSink = a;
    void* b = std::calloc(4, 8);
    gSink = b;
    a = std::realloc(a, 64);
    gSink = a;
    auto* n = new int(3);
    gSink = n;
    auto* arr = new double[5];
    gSink = arr;
    std::free(a);
    std::free(b);
    delete n;
    delete[] arr;
    std::free(nullptr); // not a free of anything
    m.lock();
    m.unlock();
    scope.Stop();
    const auto c = scope.Counts();
    EXPECT_EQ(c.allocations, 5);
    EXPECT_EQ(c.frees, 5); // realloc freed the first block
    EXPECT_EQ(c.locks, 1);
    EXPECT_FALSE(scope.Clean());
}

TEST(CountingAllocator, CountsOnlyTheScopesThreadAndOnlyUntilStop)
{
    std::atomic<int> stage{0};
    std::thread other([&] {
        while (stage.load() != 1) {
        }
        for (int i = 0; i < 100; ++i) {
            std::vector<int> v(100);
            gSink = v.data();
        }
        std::mutex m;
        m.lock();
        m.unlock();
        stage.store(2);
    });
    CountingScope scope;
    stage.store(1);
    while (stage.load() != 2) {
    }
    scope.Stop();
    std::vector<int> after(100); // after Stop: not in the scope
    gSink = after.data();
    other.join();
    EXPECT_TRUE(scope.Clean()) << scope.Describe();
}
