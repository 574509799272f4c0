// The pitch grids: note lists, ratios and snapping.
#include "plugins/drennic/dsp/DrennicScales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double EqualTempered(int note)
{
    return std::pow(2.0, (note - 60) / 12.0);
}

std::vector<int> OctavePattern(std::vector<int> steps, int high)
{
    std::vector<int> notes;
    for (int o = 24; o <= high; o += 12)
        for (int s : steps)
            if (o + s <= high) notes.push_back(o + s);
    return notes;
}

std::vector<int> Steps(int step)
{
    std::vector<int> notes;
    for (int n = 24; n <= 108; n += step) notes.push_back(n);
    return notes;
}

// The note lists of every grid, written out independently of the code.
std::vector<std::vector<int>> ExpectedNotes()
{
    std::vector<std::vector<int>> g(23);
    g[1] = OctavePattern({0, 3, 7, 10}, 106);
    g[2] = OctavePattern({0, 4, 7, 11}, 107);
    g[3] = OctavePattern({0, 4, 7, 10}, 106);
    g[4] = {24, 36, 43, 50, 51, 58, 65, 70, 77, 82, 89};
    g[5] = {24, 36, 43, 50, 52, 59, 66, 67, 74, 76, 83, 90};
    g[6] = {24, 36, 39, 41, 46, 50, 51, 53, 58, 62, 63, 65, 70, 74, 75, 77, 82, 86};
    g[7] = {24, 36, 40, 45, 50, 54, 59, 64, 69, 74, 78};
    g[8] = {24, 36, 39, 43, 47, 50, 51, 55, 59, 62, 62, 67, 71, 74, 75, 79, 83, 86, 87, 91, 95};
    g[9] = {24, 31, 36, 43, 48, 55, 60, 67, 72, 79, 84, 91, 96, 103};
    g[10] = OctavePattern({0, 2, 4, 5, 7, 9, 11}, 107);
    for (int grid = 11; grid <= 22; ++grid) g[grid] = Steps(grid - 10);
    return g;
}

} // namespace

TEST(DrennicScales, EveryGridHoldsItsNotesAsEqualTemperedRatios)
{
    const DrennicScaleTable& t = DrennicScales();
    auto expected = ExpectedNotes();
    const int lengths[23] = {0, 28, 28, 28, 11, 12, 18, 11, 21, 14, 49, 85, 43, 29, 22, 17, 15, 13, 11, 10, 9, 8, 8};
    for (int grid = 0; grid < 23; ++grid) {
        SCOPED_TRACE(grid);
        ASSERT_EQ(t.lengths[grid], lengths[grid]);
        ASSERT_EQ(size_t(t.lengths[grid]), expected[grid].size());
        for (int i = 0; i < t.lengths[grid]; ++i) {
            EXPECT_NEAR(t.ratios[grid][i], EqualTempered(expected[grid][i]), 1e-6 * EqualTempered(expected[grid][i]));
            EXPECT_EQ(t.ratios[grid][i], double(float(t.ratios[grid][i]))); // stored at float precision
        }
    }
}

TEST(DrennicScales, SnapTable)
{
    struct Row {
        int grid;
        float pitch;
        float expected;
    } rows[] = {
        {22, 1.5f, 2.0f},       // octaves: up to the next octave
        {22, 20.0f, 16.0f},     // above every ratio: the largest
        {22, 0.01f, 0.125f},    // below every ratio: the smallest
        {22, 2.0f, 2.0f},       // exactly on a ratio
        {0, 1.2345f, 1.2345f},  // no grid
        {17, 1.2f, float(EqualTempered(66))},  // fifths from note 24: 59, 66, ... so 1.2 -> note 66
        {11, 1.0f, 1.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.grid);
        EXPECT_NEAR(DrennicSnapToScale(r.grid, r.pitch), r.expected, 1e-6);
    }
}

TEST(DrennicScales, NamesFollowTheGrids)
{
    EXPECT_STREQ(DrennicScaleName(0), "seamless (no grid)");
    EXPECT_STREQ(DrennicScaleName(8), "min/maj 9th chord");
    EXPECT_STREQ(DrennicScaleName(22), "octaves");
    EXPECT_STREQ(DrennicScaleName(23), "");
    EXPECT_STREQ(DrennicScaleName(-1), "");
}
