// The pitch grids: note lists, ratios, snapping, and the pitch of rendered grains.
#include "plugins/drennic/dsp/DrennicScales.h"

#include "plugins/drennic/dsp/DrennicGranulator.h"
#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Note 60 maps to ratio 1.0 and every 12 notes double it, so note 72 gives 2.0 and note 24 gives
// 0.125.
double EqualTempered(int note)
{
    return std::pow(2.0, (note - 60) / 12.0);
}

// Repeats the step offsets in each octave from note 24 upward and drops any note above `high`;
// with ascending steps under 12 the list comes out ascending. For example, steps {0, 3, 7, 10}
// with high 106 cover octaves 24 through 96, which gives 7 × 4 = 28 notes.
std::vector<int> OctavePattern(std::vector<int> steps, int high)
{
    std::vector<int> notes;
    for (int o = 24; o <= high; o += 12)
        for (int s : steps)
            if (o + s <= high) notes.push_back(o + s);
    return notes;
}

// Every `step`-th note from 24 through 108 inclusive: step 1 gives 85 notes, step 2 gives 43, and
// step 12 gives 8 (24, 36, …, 108).
std::vector<int> Steps(int step)
{
    std::vector<int> notes;
    for (int n = 24; n <= 108; n += step)
        notes.push_back(n);
    return notes;
}

// The note lists of every grid, written out independently of the code.
std::vector<std::vector<int>> ExpectedNotes()
{
    // Twenty-three grids, indexed like the code's grids; g[0] stays empty for the seamless case.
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
    // Grids 11 to 22 are even spacings of 1 to 12 notes, so grid 11 is every note and grid 22 is
    // octaves.
    for (int grid = 11; grid <= 22; ++grid)
        g[grid] = Steps(grid - 10);
    return g;
}

} // namespace

TEST(DrennicScales, EveryGridHoldsItsNotesAsEqualTemperedRatios)
{
    const DrennicScaleTable& t = DrennicScales();
    auto expected = ExpectedNotes();
    // The lengths are written out a second time so that both the table's lengths and the sizes of
    // the independent lists are checked against fixed numbers.
    const int lengths[23] = {0,  28, 28, 28, 11, 12, 18, 11, 21, 14, 49, 85,
                             43, 29, 22, 17, 15, 13, 11, 10, 9,  8,  8};
    for (int grid = 0; grid < 23; ++grid) {
        SCOPED_TRACE(grid);
        ASSERT_EQ(t.lengths[grid], lengths[grid]);
        ASSERT_EQ(size_t(t.lengths[grid]), expected[grid].size());
        for (int i = 0; i < t.lengths[grid]; ++i) {
            // The tolerance is relative to the ratio, because ratios range from 0.125 up to
            // several octaves above 1.
            EXPECT_NEAR(t.ratios[grid][i], EqualTempered(expected[grid][i]),
                        1e-6 * EqualTempered(expected[grid][i]));
            // A value that survives a round trip through float unchanged is exactly representable
            // as a float.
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
        {22, 1.5f, 2.0f},                     // octaves: up to the next octave
        {22, 20.0f, 16.0f},                   // above every ratio: the largest
        {22, 0.01f, 0.125f},                  // below every ratio: the smallest
        {22, 2.0f, 2.0f},                     // exactly on a ratio
        {0, 1.2345f, 1.2345f},                // no grid
        {17, 1.2f, float(EqualTempered(66))}, // fifths from note 24: 59, 66, ... so 1.2 -> note 66
        {11, 1.0f, 1.0f},
    };
    // Each row snaps one pitch in one grid; SCOPED_TRACE labels any failure with the grid.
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
    // Indices outside 0..22 on either side give an empty name.
    EXPECT_STREQ(DrennicScaleName(23), "");
    EXPECT_STREQ(DrennicScaleName(-1), "");
}

// A 1 kHz sine read by a grain comes out at the grid's ratio times the fine-tune.
namespace
{

// Frequency from the zero crossings of the grain's flat middle (linear interpolation between samples).
double MeasuredFrequency(const float* x, uint32_t n, double rate)
{
    // First and last crossing times, in fractional samples; -1 means none has been found yet.
    double first = -1, last = -1;
    int crossings = 0;
    // The first and last tenth of the grain are skipped so only its flat middle is measured.
    for (uint32_t i = n / 10; i + 1 < n - n / 10; ++i) {
        if ((x[i] < 0) != (x[i + 1] < 0)) {
            // Linear interpolation between the two samples: x[i] = 0.3 and x[i+1] = -0.1 put the
            // crossing at i + 0.75.
            double t = i + double(x[i]) / double(x[i] - x[i + 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    // Each gap between crossings is half a period. For example, 21 crossings spanning 0.01 s give
    // (20 / 2) / 0.01 = 1000 Hz.
    return (crossings - 1) / 2.0 / ((last - first) / rate);
}

// Mirrors the snap rule from the note lists. It takes the first note at or above the pitch, with a
// 1e-9 slack so exact hits stay put, otherwise the highest note. An empty list returns the pitch
// unchanged. The list must be ascending.
double ExpectedSnap(const std::vector<int>& notes, double pitch)
{
    if (notes.empty()) return pitch;
    for (int n : notes)
        if (EqualTempered(n) >= pitch - 1e-9) return EqualTempered(n);
    return EqualTempered(notes.back());
}

} // namespace

TEST(DrennicScales, RenderedSineGrainsComeOutAtTheGridRatio)
{
    DrennicSizes sizes = DrennicSizes::ForRate(44100.0);
    DrennicGranulator g;
    // The output ring length is set before Init, in the same order as the plugin setup.
    g.SetOutputRingLength(sizes.outputRingLength);
    ASSERT_EQ(g.Init(2, sizes), noErr);
    std::vector<float> sine(sizes.snapShotSize);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0));
    g.SetSnippet(sine.data(), uint32_t(sine.size()));
    // SetSnippet only stages the sine; ApplyPending must swap it in before the grain can read it.
    ASSERT_TRUE(g.GetSnapshot()->ApplyPending());
    g.SelectEnvelope(2);
    g.fWindowStart = 5000;
    // A window one sample wide keeps every grain reading from the same place in the sine.
    g.fWindowEnd = 5001;
    auto notes = ExpectedNotes();
    for (double base : {1.3, 0.6, 2.2}) {
        for (double fine : {1.0, 0.9}) {
            for (int grid = 0; grid < 23; ++grid) {
                SCOPED_TRACE(testing::Message() << "grid " << grid << " base " << base << " fine " << fine);
                g.fGrid = int16_t(grid);
                uint32_t N = g.RenderGrain(base, 0.0, fine, 8000.0);
                // A grain longer than 1000 samples at 44.1 kHz spans many cycles, which gives
                // enough crossings for the measurement.
                ASSERT_GT(N, 1000u);
                // Base is rounded to float before snapping. Example: base 1.3 in grid 22 snaps to
                // 2.0, and fine 0.9 makes 1.8, so 1800 Hz is expected within 3.6 Hz.
                double ratio = ExpectedSnap(notes[grid], float(base)) * fine;
                EXPECT_NEAR(MeasuredFrequency(g.GetGrain(), N, 44100.0), 1000.0 * ratio,
                            1000.0 * ratio * 2e-3);
            }
        }
    }
}
