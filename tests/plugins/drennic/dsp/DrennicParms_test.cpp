// Parameter kinds with behaviour: needles, grain glass, and the MIDI mapping that sets them.
#include "DrennicTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

TEST(DrennicParms, NeedlesPushEachOther)
{
    struct Row {
        const char* what;
        uint32_t set;
        float value;
        float left, right; // before
        float leftAfter, rightAfter;
    } rows[] = {
        {"left past the right pushes it", kDrennicLeftNeedle, 300, 20, 270, 300, 300},
        {"right before the left pushes it", kDrennicRightNeedle, 10, 20, 270, 10, 10},
        {"left inside", kDrennicLeftNeedle, 100, 20, 270, 100, 270},
        {"right inside", kDrennicRightNeedle, 200, 20, 270, 20, 200},
        {"left out of range: nothing moves", kDrennicLeftNeedle, 500, 20, 270, 20, 270},
        {"right below range: nothing moves", kDrennicRightNeedle, -3, 20, 270, 20, 270},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DrennicInstance d(44100.0, 0, 512, false);
        d.SetFloat(kDrennicLeftNeedle, r.left);
        d.SetFloat(kDrennicRightNeedle, r.right);
        d.settings->GetParameter(kDrennicLeftNeedle)->SetChanged(0);
        d.SetFloat(r.set, r.value);
        EXPECT_EQ(d.Float(kDrennicLeftNeedle), r.leftAfter);
        EXPECT_EQ(d.Float(kDrennicRightNeedle), r.rightAfter);
        EXPECT_TRUE(d.settings->GetParameter(r.set)->GetChanged());
    }
    DrennicInstance d(44100.0, 0, 512, false);
    d.SetFloat(kDrennicLeftNeedle, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(d.Float(kDrennicLeftNeedle), 20.0f);
    EXPECT_EQ(d.Float(kDrennicRightNeedle), 270.0f);
}

// The cursor moves before the range check (as notes below 36 do), but only as far as the ends of the
// overview: a hostile value cannot put the read window, or the display's grain window, far outside.
TEST(DrennicParms, GrainGlassMovesTheCursorWithinTheOverviewButNeverWithNaN)
{
    DrennicInstance d(44100.0, 0);
    EXPECT_EQ(d.process->GetCursorLeft(), 150.0f);
    const struct {
        float set, cursor, value;
    } rows[] = {
        {200, 200, 200},
        {std::numeric_limits<float>::quiet_NaN(), 200, 200},
        {std::numeric_limits<float>::infinity(), 200, 200},
        {-10, 0, 200}, // refused, but the cursor moves
        {1e9f, 472, 200},
        {3e9f, 472, 200},
        {-1e9f, 0, 200},
        {472, 472, 472},
        {-std::numeric_limits<float>::infinity(), 472, 472},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.set);
        d.SetFloat(kDrennicGrainGlass, r.set);
        EXPECT_EQ(d.process->GetCursorLeft(), r.cursor);
        EXPECT_EQ(d.Float(kDrennicGrainGlass), r.value);
    }
    d.SetFloat(kDrennicGrainGlass, -10);
    d.RenderSilence(64); // at 0, left of the left needle (20): the read window wraps to the right needle
    EXPECT_NEAR(d.process->GetCursorLeft(), 270.0f, 0.5f);
}

TEST(DrennicParms, MidiMapping)
{
    struct Row {
        unsigned char status, d1, d2;
        uint32_t id;
        float expected;
    } rows[] = {
        {0xB0, 14, 64, kDrennicGrainSpeed, 143.5f}, // 1 + 64 x 285 / 128
        {0xB0, 14, 127, kDrennicGrainSpeed, 1 + 127 * 285 / 128.0f},
        {0xB0, 1, 0, kDrennicMonoStereo, 0.0f},
        {0xB0, 11, 64, kDrennicLeftNeedle, 236.0f},
        {0xB0, 12, 32, kDrennicRightNeedle, 118.0f},
        {0xB0, 13, 64, kDrennicWalk, 0.0f},
        {0xB0, 15, 64, kDrennicPitch, 500.0f},
        {0xB0, 16, 64, kDrennicPitchRandom, 50.0f},
        {0xB0, 17, 64, kDrennicGrainSpeedRandom, 143.0f},
        {0xB0, 18, 64, kDrennicGrainLength, 143.5f},
        {0xB0, 19, 65, kDrennicRecord, 1.0f},
        {0xB0, 19, 64, kDrennicRecord, 0.0f},
        {0xC0, 6, 0, kDrennicEnvelope, 3.0f}, // (6 & 3) + 1
        {0xC0, 3, 0, kDrennicEnvelope, 4.0f},
        {0x90, 48, 100, kDrennicGrainGlass, 94.4f}, // 12/60 of 472
        {0x90, 95, 1, kDrennicGrainGlass, 472.0f * 59 / 60},
        {0x90, 96, 1, kDrennicGrainGlass, 0.0f}, // the range once from note 36
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.status) << " " << int(r.d1) << " " << int(r.d2));
        DrennicInstance d(44100.0, 1);
        d.process->ReceiveMidi(r.status, r.d1, r.d2, 0);
        EXPECT_NEAR(d.Float(r.id), r.expected, 1e-3);
    }
}

TEST(DrennicParms, MidiThatIsIgnored)
{
    DrennicInstance d(44100.0, 1);
    d.process->ReceiveMidi(0xB1, 14, 64, 0);  // channel 2
    d.process->ReceiveMidi(0x90, 48, 0, 0);   // velocity 0
    d.process->ReceiveMidi(0xB0, 20, 64, 0);  // another controller
    d.process->ReceiveMidi(0xB0, 14, 200, 0); // a data byte above 127
    d.process->ReceiveMidi(0xE0, 14, 64, 0);  // pitch bend
    EXPECT_EQ(d.Float(kDrennicGrainSpeed), 125.0f);
    EXPECT_EQ(d.Float(kDrennicGrainGlass), 150.0f);
    d.process->ReceiveMidi(0x90, 12, 100, 0); // below note 36: a negative remainder, refused by the range
    EXPECT_EQ(d.Float(kDrennicGrainGlass), 150.0f);
}
