#include "framework/core/DenormalFlush.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>

namespace
{

// A denormal times one: itself normally, zero once denormals are flushed. volatile keeps the
// multiplication at run time.
float DenormalTimesOne()
{
    volatile float tiny = FLT_MIN / 4.0f;
    volatile float one = 1.0f;
    return tiny * one;
}

} // namespace

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

namespace
{
// MXCSR without its sticky exception flags (bits 0-5), which the arithmetic below sets.
unsigned ControlBits()
{
    return _mm_getcsr() & ~0x3Fu;
}
} // namespace

TEST(DenormalFlush, SetsFlushBitsAndRestoresNested)
{
    const unsigned original = _mm_getcsr();
    // Start from a state with both bits clear and a non-default rounding mode, which must survive.
    _mm_setcsr((original & ~DenormalFlush::kFlushBits & ~0x6000u) | 0x2000u);
    const unsigned before = ControlBits();
    ASSERT_NE(DenormalTimesOne(), 0.0f);
    {
        DenormalFlush outer;
        EXPECT_EQ(ControlBits(), before | 0x8040u);
        EXPECT_EQ(DenormalTimesOne(), 0.0f);
        {
            DenormalFlush inner;
            EXPECT_EQ(ControlBits(), before | 0x8040u);
        }
        EXPECT_EQ(ControlBits(), before | 0x8040u);
        EXPECT_EQ(DenormalTimesOne(), 0.0f);
    }
    EXPECT_EQ(ControlBits(), before);
    EXPECT_NE(DenormalTimesOne(), 0.0f);
    _mm_setcsr(original);
}

TEST(DenormalFlush, LeavesTheX87ControlWordAsItFoundIt)
{
    unsigned short before = 0, inside = 0, after = 0;
    __asm__ volatile("fnstcw %0" : "=m"(before));
    {
        DenormalFlush flush;
        __asm__ volatile("fnstcw %0" : "=m"(inside));
    }
    __asm__ volatile("fnstcw %0" : "=m"(after));
    EXPECT_EQ(inside, before);
    EXPECT_EQ(after, before);
}

#else

TEST(DenormalFlush, FlushesInsideTheScopeOnly)
{
    const float outside = DenormalTimesOne();
    {
        DenormalFlush flush;
#if defined(__aarch64__)
        EXPECT_EQ(DenormalTimesOne(), 0.0f);
#endif
    }
    EXPECT_EQ(DenormalTimesOne(), outside);
}

#endif
