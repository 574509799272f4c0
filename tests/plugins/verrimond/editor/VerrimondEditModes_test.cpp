// The five fader edit modes as plain functions: one step of a drag, from the faders and the snapshot
// to the faders after it and the order they were set in. Expected values are worked out by hand.
#include "plugins/verrimond/editor/VerrimondEditModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace
{

using vrm::FaderValues;

FaderValues All(int32_t v)
{
    FaderValues f;
    f.fill(v);
    return f;
}

// 100, 101, ..., 131.
FaderValues Ramp()
{
    FaderValues f;
    for (int k = 0; k < 32; ++k)
        f[size_t(k)] = 100 + k;
    return f;
}

FaderValues With(FaderValues f, std::initializer_list<std::pair<int, int32_t>> changes)
{
    for (const auto& [k, v] : changes)
        f[size_t(k)] = v;
    return f;
}

std::vector<int> Ascending()
{
    std::vector<int> order;
    for (int k = 0; k < 32; ++k)
        order.push_back(k);
    return order;
}

struct Case {
    const char* what;
    int32_t mode;
    int clicked;
    int32_t value;
    FaderValues snapshot;
    FaderValues before; // the faders' values when the step starts
    float gooeyness;
    int strokeFrom;
    FaderValues after;
    std::vector<int> order; // the faders set, in the order set
};

std::vector<Case> Cases()
{
    const FaderValues ramp = Ramp();
    FaderValues doubled, halved, amplified;
    for (int k = 0; k < 32; ++k) {
        doubled[size_t(k)] = 2 * (100 + k); // fader 10: 110 -> 220, ratio 2
        halved[size_t(k)] = (100 + k) / 2;  // fader 10: 110 -> 55, 50.5 truncates to 50
        amplified[size_t(k)] = 120 + k;     // fader 5: 105 -> 125, every fader + 20
    }
    // Amplify at the ends of the range: fader 20 from 120 to 0 takes every fader down by 120, fader 0
    // from 100 to 263 every fader up by 163; both limited to 0..265.
    FaderValues down, up;
    for (int k = 0; k < 32; ++k) {
        down[size_t(k)] = std::max(0, k - 20);
        up[size_t(k)] = std::min(265, 263 + k);
    }

    return {
        // Free draw: the clicked fader only, unless the stroke joins from a fader two or more away.
        {"free draw, new stroke",
         vrm::kFreeDraw,
         8,
         200,
         All(50),
         All(135),
         3.0f,
         -1,
         With(All(135), {{8, 200}}),
         {8}},
        // From fader 3 at 100 to fader 8 at 200: step 20 over the four faders between.
        {"free draw joins upward",
         vrm::kFreeDraw,
         8,
         200,
         All(50),
         With(All(135), {{3, 100}}),
         3.0f,
         3,
         With(All(135), {{3, 100}, {4, 120}, {5, 140}, {6, 160}, {7, 180}, {8, 200}}),
         {8, 4, 5, 6, 7}},
        // From fader 8 at 200 back to fader 3 at 100: the line is filled from the stroke's fader.
        {"free draw joins downward",
         vrm::kFreeDraw,
         3,
         100,
         All(50),
         With(All(135), {{8, 200}}),
         3.0f,
         8,
         With(All(135), {{3, 100}, {4, 120}, {5, 140}, {6, 160}, {7, 180}, {8, 200}}),
         {3, 7, 6, 5, 4}},
        // From fader 0 at 0 to fader 3 at 10: 3.33 and 6.67 truncate to 3 and 6.
        {"free draw truncates the line",
         vrm::kFreeDraw,
         3,
         10,
         All(50),
         All(0),
         3.0f,
         0,
         With(All(0), {{1, 3}, {2, 6}, {3, 10}}),
         {3, 1, 2}},
        {"free draw from the next fader",
         vrm::kFreeDraw,
         8,
         200,
         All(50),
         With(All(135), {{7, 10}}),
         3.0f,
         7,
         With(All(135), {{7, 10}, {8, 200}}),
         {8}},
        {"free draw on the same fader",
         vrm::kFreeDraw,
         8,
         200,
         All(50),
         All(135),
         3.0f,
         8,
         With(All(135), {{8, 200}}),
         {8}},
        {"free draw from nowhere",
         vrm::kFreeDraw,
         8,
         200,
         All(50),
         All(135),
         3.0f,
         32,
         With(All(135), {{8, 200}}),
         {8}},

        // Flat: every fader takes the value, never below 0.
        {"flat", vrm::kFlat, 10, 200, ramp, All(7), 3.0f, -1, All(200), Ascending()},
        {"flat below 0", vrm::kFlat, 10, -5, ramp, All(7), 3.0f, -1, All(0), Ascending()},

        // Magnetic, "Gooeyness" 3, fader 10 from 135 to 235: weights 0.75 at distance 1, 0.25 at 2, none
        // at 3; the rest of the faders go back to the snapshot, whatever they are now.
        {"magnetic up", vrm::kMagnetic, 10, 235, All(135), All(60), 3.0f, -1,
         With(All(135), {{8, 160}, {9, 210}, {10, 235}, {11, 210}, {12, 160}}), Ascending()},
        // The same down to 35: pi taken as 3.1415926528, a hair short, puts the weights a hair above 0.75
        // and 0.25 (by 1e-10 and 2e-10), so 135 - 75.00000001 truncates to 59 and 135 - 25.00000002 to 109.
        {"magnetic down", vrm::kMagnetic, 10, 35, All(135), All(60), 3.0f, -1,
         With(All(135), {{8, 109}, {9, 59}, {10, 35}, {11, 59}, {12, 109}}), Ascending()},
        // "Gooeyness" 2.5: weights 0.5 + 0.5 cos(72 deg) = 0.6545 at distance 1, 0.5 + 0.5 cos(144 deg) =
        // 0.0955 at distance 2; a change of 100 gives 65 and 9.
        {"magnetic between faders", vrm::kMagnetic, 10, 235, All(135), All(135), 2.5f, -1,
         With(All(135), {{8, 144}, {9, 200}, {10, 235}, {11, 200}, {12, 144}}), Ascending()},
        // At the first fader the shape is cut off: only faders 0, 1 and 2 move.
        {"magnetic at the edge", vrm::kMagnetic, 0, 235, All(135), All(135), 3.0f, -1,
         With(All(135), {{0, 235}, {1, 210}, {2, 160}}), Ascending()},
        // "Gooeyness" 1: the clicked fader alone.
        {"magnetic, reach 1", vrm::kMagnetic, 10, 235, All(135), All(135), 1.0f, -1,
         With(All(135), {{10, 235}}), Ascending()},

        // Amplify: the snapshot plus the clicked fader's change, limited to 0..265.
        {"amplify", vrm::kAmplify, 5, 125, ramp, All(0), 3.0f, -1, amplified, Ascending()},
        {"amplify to 0", vrm::kAmplify, 20, 0, ramp, All(0), 3.0f, -1, down, Ascending()},
        {"amplify to the top", vrm::kAmplify, 0, 263, ramp, All(0), 3.0f, -1, up, Ascending()},

        // Exaggerate: the snapshot times the clicked fader's ratio, limited to 0..265.
        {"exaggerate", vrm::kExaggerate, 10, 220, ramp, All(0), 3.0f, -1, doubled, Ascending()},
        {"exaggerate smaller", vrm::kExaggerate, 10, 55, ramp, All(0), 3.0f, -1, halved, Ascending()},
        // Fader 10 from 100 to 200 doubles the rest, 200 -> 400, limited to 265.
        {"exaggerate past the top", vrm::kExaggerate, 10, 200, With(All(200), {{10, 100}}), All(0), 3.0f, -1,
         With(All(265), {{10, 200}}), Ascending()},
        // A clicked fader at 0 has no ratio: nothing is set, the faders stay as they are.
        {"exaggerate from 0", vrm::kExaggerate, 10, 200, With(ramp, {{10, 0}}), All(7), 3.0f, -1, All(7), {}},

        // Anything else sets nothing.
        {"mode 5", 5, 10, 200, ramp, All(7), 3.0f, -1, All(7), {}},
        {"mode -1", -1, 10, 200, ramp, All(7), 3.0f, -1, All(7), {}},
        {"fader 32", vrm::kFlat, 32, 200, ramp, All(7), 3.0f, -1, All(7), {}},
        {"fader -1", vrm::kFlat, -1, 200, ramp, All(7), 3.0f, -1, All(7), {}},
    };
}

} // namespace

TEST(VerrimondEditModes, EachModeSetsTheFadersByItsRule)
{
    for (const Case& c : Cases()) {
        FaderValues faders = c.before;
        const vrm::FaderEdits edits =
            vrm::EditFaders(c.mode, c.clicked, c.value, c.snapshot, c.gooeyness, c.strokeFrom, faders);
        EXPECT_EQ(faders, c.after) << c.what;
        ASSERT_GE(edits.count, 0) << c.what;
        ASSERT_LE(edits.count, 32) << c.what;
        EXPECT_EQ(std::vector<int>(edits.fader.begin(), edits.fader.begin() + edits.count), c.order)
            << c.what;
    }
}

// A drag in amplify or exaggerate mode is a run of steps from one snapshot: each step starts again from
// the snapshot, so the faders follow the clicked fader's latest position rather than adding up.
TEST(VerrimondEditModes, StepsOfOneDragShapeTheSameSnapshot)
{
    const FaderValues snapshot = Ramp();
    FaderValues faders = snapshot;
    for (int32_t value : {115, 140, 125})
        vrm::EditFaders(vrm::kAmplify, 5, value, snapshot, 3.0f, -1, faders);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(faders[size_t(k)], 120 + k) << k;

    faders = snapshot;
    for (int32_t value : {160, 55, 220})
        vrm::EditFaders(vrm::kExaggerate, 10, value, snapshot, 3.0f, -1, faders);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(faders[size_t(k)], 2 * (100 + k)) << k;
}
