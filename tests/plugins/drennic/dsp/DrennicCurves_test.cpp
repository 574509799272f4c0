// The control curves: breakpoint readers, rhythmic note values.
#include "plugins/drennic/dsp/DrennicCurves.h"

#include <gtest/gtest.h>

// The grain-length curve is integer-valued and is checked with exact equality, while the other
// three curves return floats and are compared with a float tolerance.
TEST(DrennicCurves, BreakpointReaders)
{
    // Values worked out by hand from the tables (linear between points, held at the ends).
    EXPECT_EQ(DrennicGrainLengthCurve(0), 50);
    EXPECT_EQ(DrennicGrainLengthCurve(1), 63);        // 50 + 650 / 50
    EXPECT_EQ(DrennicGrainLengthCurve(100), 2233);    // 700 + 50 x 2300 / 75
    EXPECT_EQ(DrennicGrainLengthCurve(100.9f), 2233); // truncated first
    // 285 is the last breakpoint, and 286 lies past it, so the end value of 15000 is held rather
    // than extrapolated.
    EXPECT_EQ(DrennicGrainLengthCurve(285), 15000);
    EXPECT_EQ(DrennicGrainLengthCurve(286), 15000);
    EXPECT_FLOAT_EQ(DrennicPitchCurve(500), 1.0f);
    EXPECT_FLOAT_EQ(DrennicPitchCurve(625), 1.5f);
    EXPECT_FLOAT_EQ(DrennicPitchCurve(875), 5.0f);
    EXPECT_FLOAT_EQ(DrennicPitchCurve(100), 0.1875f);
    EXPECT_FLOAT_EQ(DrennicPitchRandomCurve(0), 0.0f);
    EXPECT_FLOAT_EQ(DrennicPitchRandomCurve(35), 0.55f);
    EXPECT_FLOAT_EQ(DrennicPitchRandomCurve(100), 16.0f);
    EXPECT_FLOAT_EQ(DrennicGrainsPerSecondCurve(1), 1.18f);
    EXPECT_FLOAT_EQ(DrennicGrainsPerSecondCurve(125), 200.0f);
    EXPECT_FLOAT_EQ(DrennicGrainsPerSecondCurve(286), 2000.0f);
    // Each row holds an input, a sample rate and the expected spread in samples. The 96 kHz rows
    // are the 44.1 kHz values multiplied by 96000 / 44100, so the curve yields 44.1 kHz sample
    // counts that are rescaled to the rate.
    struct Row {
        float value;
        double rate, spread;
    } rows[] = {
        {0, 44100, 1},
        {50, 44100, 100},
        {100, 44100, 1050},
        {285, 44100, 30000},
        {0, 96000, 96000.0 / 44100},
        {50, 96000, 100 * 96000.0 / 44100},
        {285, 96000, 30000 * 96000.0 / 44100},
        {25.5f, 44100, 50}, // (25 -> 50.5, truncated to 50)
    };
    // The streamed input value names the row that failed.
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(DrennicTimingSpreadCurve(r.value, r.rate), r.spread) << r.value;
}

TEST(DrennicCurves, RhythmicIndexAndNoteValues)
{
    // Input 1 maps to the first index and 286, the top of the range, maps to the last of the
    // fourteen. The step from index 0 to 1 falls between 10.57 and 10.58.
    EXPECT_EQ(DrennicRhythmicIndex(1), 0);
    EXPECT_EQ(DrennicRhythmicIndex(171), 8);
    EXPECT_EQ(DrennicRhythmicIndex(286), 13);
    EXPECT_EQ(DrennicRhythmicIndex(10.57f), 0);
    EXPECT_EQ(DrennicRhythmicIndex(10.58f), 1);
    // These run from a whole note (4 quarters) down to a 128th (1/32). Each straight value is
    // interleaved with its dotted or triplet neighbour, for example 3 for a dotted half and 2/3
    // for a quarter-note triplet.
    const double quarters[14] = {4,       3,    2,       4.0 / 3, 1,        2.0 / 3,  0.5,
                                 1.0 / 3, 0.25, 1.0 / 6, 0.125,   1.0 / 12, 1.0 / 16, 1.0 / 32};
    for (int i = 0; i < 14; ++i)
        EXPECT_DOUBLE_EQ(DrennicRhythmicQuarters(i), quarters[i]) << i;
    // 120 bpm at 44.1 kHz: index 8 is a sixteenth of 22050 / 4 samples.
    EXPECT_DOUBLE_EQ(22050.0 * DrennicRhythmicQuarters(DrennicRhythmicIndex(171)), 5512.5);
}
