#include "framework/core/BufferUtils.h"

#include <gtest/gtest.h>

#include <vector>

// Every count from 0 to 9 covers no group, whole groups of four and each remainder; the sample
// after the count must stay untouched.
TEST(BufferUtils, AddAndScaleTouchExactlyCountSamples)
{
    for (int32_t count = 0; count <= 9; ++count) {
        std::vector<float> source(12), added(12), scaled(12);
        for (size_t i = 0; i < 12; ++i) {
            source[i] = float(i + 1);
            added[i] = 100.0f * float(i);
            scaled[i] = float(i) - 3.0f;
        }
        AddBuffer(source.data(), added.data(), count);
        ScaleBuffer(scaled.data(), -0.5f, count);
        for (size_t i = 0; i < 12; ++i) {
            const bool inside = int32_t(i) < count;
            EXPECT_EQ(added[i], inside ? 101.0f * float(i) + 1.0f : 100.0f * float(i)) << count << " " << i;
            EXPECT_EQ(scaled[i], inside ? (float(i) - 3.0f) * -0.5f : float(i) - 3.0f) << count << " " << i;
        }
    }
}

TEST(BufferUtils, NegativeCountDoesNothing)
{
    float a[2] = {1, 2}, b[2] = {3, 4};
    AddBuffer(a, b, -1);
    ScaleBuffer(b, 0.0f, -5);
    EXPECT_EQ(b[0], 3.0f);
    EXPECT_EQ(b[1], 4.0f);
}
