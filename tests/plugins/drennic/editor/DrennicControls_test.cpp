// Drennic's small controls, grain-speed slider and pitch grid, driven by scripted mouse presses on
// the panel built from the real layout and pictures, against the recording test host.
#include "DrennicPanelRig.h"

#include "plugins/drennic/dsp/DrennicCurves.h"
#include "plugins/drennic/editor/DrennicFineTune.h"
#include "plugins/drennic/editor/DrennicMonoStereo.h"
#include "plugins/drennic/editor/DrennicPitchGrid.h"
#include "plugins/drennic/editor/DrennicSliderGrainSpeed.h"
#include "plugins/drennic/editor/DrennicSyncChoice.h"

#include <gtest/gtest.h>

#include <cmath>

using dnctest::PanelRig;
using dnctest::Pt;

namespace
{

constexpr int32_t kSyncID = 1085, kMonoID = 1097, kTuneID = 1104, kSpeedID = 1011, kGridID = 1016;

int Brightness(uint32_t rgb)
{
    return int((rgb >> 16) & 0xFF) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF);
}

} // namespace

TEST(DrennicSyncChoice, SwitchingModeSendsThePresetThroughTheHostThenTheMode)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    auto* sync = dynamic_cast<DrennicSyncChoice*>(rig.Find(kSyncID));
    ASSERT_NE(sync, nullptr);
    rig.SetLong(kDrennicRhythmic, 0);
    rig.Draw();
    const Rect flowing = sync->FlowingArea(), rhythmic = sync->RhythmicArea();
    ASSERT_GT(flowing.right - flowing.left, 0);
    const auto centre = [](const Rect& r) { return Pt((r.left + r.right) / 2, (r.top + r.bottom) / 2); };

    using K = TestHost::CallKind;
    struct Step {
        Rect area;
        int32_t mode;
        std::vector<std::tuple<K, uint32_t, float>> calls; // every Put the host sees, in order
    };
    const Step steps[] = {
        {rhythmic,
         1,
         {{K::PutFloat, kDrennicGrainSpeed, 171.0f},
          {K::PutFloat, kDrennicGrainLength, 161.0f},
          {K::PutFloat, kDrennicGrainSpeedRandom, 1.0f},
          {K::PutLong, kDrennicEnvelope, 3.0f},
          {K::PutLong, kDrennicRhythmic, 1.0f}}},
        // The active mode again: nothing but the (unchanged) mode is published.
        {rhythmic, 1, {}},
        {flowing,
         0,
         {{K::PutFloat, kDrennicGrainSpeed, 225.0f},
          {K::PutFloat, kDrennicGrainLength, 175.0f},
          {K::PutFloat, kDrennicGrainSpeedRandom, 270.0f},
          {K::PutLong, kDrennicEnvelope, 2.0f},
          {K::PutLong, kDrennicRhythmic, 0.0f}}},
    };
    for (const Step& s : steps) {
        rig.host->ClearCalls();
        const Point p = centre(s.area);
        rig.Click(p.h, p.v);
        EXPECT_EQ(rig.GetLong(kDrennicRhythmic), s.mode);
        std::vector<std::tuple<K, uint32_t, float>> puts;
        for (const auto& c : rig.host->calls) {
            if (c.kind == K::Override) continue;
            if (c.kind == K::PutLong && c.id == kDrennicRhythmic && s.calls.empty()) continue; // republish
            puts.emplace_back(c.kind, c.id, c.kind == K::PutFloat ? c.floatValue : float(c.longValue));
        }
        EXPECT_EQ(puts, s.calls) << "mode " << s.mode;
    }
    // The presets reached the parameters.
    EXPECT_FLOAT_EQ(rig.Get(kDrennicGrainSpeed), 225.0f);
    EXPECT_EQ(rig.GetLong(kDrennicEnvelope), 2);
}

TEST(DrennicSyncChoice, TheLitKeyShowsTheMode)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    auto* sync = dynamic_cast<DrennicSyncChoice*>(rig.Find(kSyncID));
    ASSERT_NE(sync, nullptr);
    const Rect f = sync->FlowingArea(), r = sync->RhythmicArea();
    const int h = (f.left + f.right) / 2;
    for (int32_t mode : {0, 1}) {
        rig.SetLong(kDrennicRhythmic, mode);
        rig.Draw();
        const uint32_t top = rig.Pixel(h, (f.top + f.bottom) / 2),
                       bottom = rig.Pixel(h, (r.top + r.bottom) / 2);
        // The lit key's LED is amber and bright; the other is dark.
        const uint32_t lit = mode ? bottom : top, dark = mode ? top : bottom;
        EXPECT_GT(Brightness(lit), Brightness(dark) + 150) << std::hex << lit << " " << dark;
        EXPECT_GT((lit >> 16) & 0xFF, (lit & 0xFF) + 60) << std::hex << lit;
    }
    rig.Snapshot("drennic-sync");
}

TEST(DrennicMonoStereo, DragsClampToOneAndNinetyThreeAndOptionClickReturnsTo93)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    auto* mono = dynamic_cast<DrennicMonoStereo*>(rig.Find(kMonoID));
    ASSERT_NE(mono, nullptr);
    const Rect f = rig.FrameOf(kMonoID);
    const int mid = (f.top + f.bottom) / 2;
    struct Case {
        float start;
        int pressAt, dragTo; // h relative to the frame's left
        float expected;
    };
    const Case cases[] = {
        {93, 50, 50, 42},     // off the thumb: the thumb's left edge 7 pixels left of the mouse (grab 8)
        {93, 50, -40, 1},     // past the left end: 1 (0 is not reachable from the panel)
        {10, 50, 300, 93},    // past the right end: 93
        {40, 41 + 3, 61, 57}, // on the thumb (drawn at left + 1 + 40): keeps the grab point, +17
    };
    for (const Case& c : cases) {
        rig.Set(kDrennicMonoStereo, c.start);
        rig.Draw();
        rig.Drag(Pt(f.left + c.pressAt, mid), {Pt(f.left + c.dragTo, mid)});
        EXPECT_FLOAT_EQ(rig.Get(kDrennicMonoStereo), c.expected)
            << "press " << c.pressAt << " to " << c.dragTo;
    }
    rig.Set(kDrennicMonoStereo, 20);
    rig.Draw();
    rig.Click(f.left + 60, mid, optionKey);
    EXPECT_FLOAT_EQ(rig.Get(kDrennicMonoStereo), 93.0f);
}

TEST(DrennicFineTune, HoldingAButtonStepsAThousandthPerTick)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    auto* tune = dynamic_cast<DrennicFineTune*>(rig.Find(kTuneID));
    ASSERT_NE(tune, nullptr);
    const auto centre = [](const Rect& r) { return Pt((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
    const Point minus = centre(tune->MinusArea()), plus = centre(tune->PlusArea()),
                reset = centre(tune->ResetArea());

    // One second (60 ticks) on '-': about 0.06 lower.
    rig.Set(kDrennicFineTune, 1.0f);
    rig.Draw();
    rig.Click(minus.h, minus.v, 0, 60);
    EXPECT_NEAR(rig.Get(kDrennicFineTune), 0.94f, 0.0015f);
    // Half a second on '+'.
    rig.Click(plus.h, plus.v, 0, 30);
    EXPECT_NEAR(rig.Get(kDrennicFineTune), 0.97f, 0.0015f);
    // Dragged off the button, the value holds: 10 ticks on, then 50 ticks beside it.
    {
        std::vector<Point> path(10, plus);
        path.insert(path.end(), 50, Pt(plus.h, plus.v + 40));
        const float before = rig.Get(kDrennicFineTune);
        rig.Drag(plus, path);
        EXPECT_NEAR(rig.Get(kDrennicFineTune), before + 0.010f, 0.0015f);
    }
    // Reset holds it at 1.
    rig.Click(reset.h, reset.v, 0, 5);
    EXPECT_FLOAT_EQ(rig.Get(kDrennicFineTune), 1.0f);
    // Option-click: the default.
    rig.Set(kDrennicFineTune, 1.3f);
    rig.Click(minus.h, minus.v, optionKey);
    EXPECT_FLOAT_EQ(rig.Get(kDrennicFineTune), rig.panel->GetParamFloatDefault(kDrennicFineTune));
    // At the bottom the value stops at the parameter's own minimum, at the top at 1.5.
    const float lowest = rig.panel->GetParamFloatMin(kDrennicFineTune);
    rig.Set(kDrennicFineTune, lowest + 0.003f);
    rig.Click(minus.h, minus.v, 0, 30);
    EXPECT_FLOAT_EQ(rig.Get(kDrennicFineTune), lowest);
    EXPECT_FLOAT_EQ(tune->Value(), lowest);
    rig.Set(kDrennicFineTune, 1.499f);
    rig.Click(plus.h, plus.v, 0, 30);
    EXPECT_FLOAT_EQ(rig.Get(kDrennicFineTune), 1.5f);
}

TEST(DrennicSliderGrainSpeed, SnapTableMatchesTheProcessRhythmicIndices)
{
    struct Case {
        int16_t offset, snapped;
    };
    const Case cases[] = {{1, 2},     {21, 2},    {22, 23},   {169, 150},
                          {170, 171}, {171, 171}, {275, 276}, {286, 276}};
    for (const Case& c : cases)
        EXPECT_EQ(DrennicSliderGrainSpeed::Snap(c.offset), c.snapped) << c.offset;
    // Every reachable snap is one of the 14 cells, and cell k is the process's rhythmic index k.
    const int16_t cells[14] = {2, 23, 44, 65, 86, 107, 128, 150, 171, 192, 213, 234, 255, 276};
    int16_t last = -1;
    int k = -1;
    for (int16_t offset = 1; offset <= 286; ++offset) {
        const int16_t s = DrennicSliderGrainSpeed::Snap(offset);
        if (s != last) {
            ++k;
            ASSERT_LT(k, 14);
            EXPECT_EQ(s, cells[k]);
            last = s;
        }
    }
    EXPECT_EQ(k, 13);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(DrennicRhythmicIndex(float(cells[i])), i) << "cell " << cells[i];
    // The flowing and rhythmic presets' speeds: 171 lies on a cell.
    EXPECT_EQ(DrennicSliderGrainSpeed::Snap(171), 171);
}

TEST(DrennicSliderGrainSpeed, DragsSnapInRhythmicModeAndClampInFlowingMode)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    const Rect f = rig.FrameOf(kSpeedID);
    const int mid = (f.top + f.bottom) / 2;
    struct Case {
        int32_t rhythmic;
        int dragTo; // the thumb's wanted offset (the mouse 7 pixels right of it)
        float expected;
    };
    const Case cases[] = {{1, 170, 171}, {1, 169, 150}, {1, -50, 2},  {1, 400, 276},
                          {0, 170, 170}, {0, -50, 1},   {0, 400, 286}};
    for (const Case& c : cases) {
        rig.SetLong(kDrennicRhythmic, c.rhythmic);
        rig.Set(kDrennicGrainSpeed, 100);
        rig.Draw(); // the slider learns the mode when it draws
        rig.Drag(Pt(f.left + 250, mid), {Pt(f.left + c.dragTo + 7, mid)});
        EXPECT_FLOAT_EQ(rig.Get(kDrennicGrainSpeed), c.expected)
            << "rhythmic " << c.rhythmic << " to " << c.dragTo;
    }
}

TEST(DrennicSliderGrainSpeed, RhythmicModeShadesEveryOtherCell)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    const Rect f = rig.FrameOf(kSpeedID);
    rig.Set(kDrennicGrainSpeed, 276); // the thumb out of the way, at the right end
    const float s = DrennicSliderGrainSpeed::StepWidth();
    const int y = f.top + 8;
    const auto cellX = [&](int i) { return int(std::trunc(s * (float(i) + 0.5f) + float(f.left) + 2.0f)); };
    rig.SetLong(kDrennicRhythmic, 0);
    rig.Draw();
    const uint32_t flowing0 = rig.Pixel(cellX(0), y);
    rig.SetLong(kDrennicRhythmic, 1);
    rig.Draw();
    for (int i = 0; i < 12; i += 2) {
        EXPECT_EQ(rig.Pixel(cellX(i), y), 0x4E4E4Eu) << "cell " << i; // grey 20000
        EXPECT_NE(rig.Pixel(cellX(i + 1), y), 0x4E4E4Eu) << "cell " << i + 1;
    }
    EXPECT_NE(flowing0, 0x4E4E4Eu);
    rig.Snapshot("drennic-grain-speed-rhythmic");
}

TEST(DrennicPitchGrid, ShowsTheGridNameWhiteOnBlackLeavingTheArrow)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    auto* grid = dynamic_cast<DrennicPitchGrid*>(rig.Find(kGridID));
    ASSERT_NE(grid, nullptr);
    const Rect f = rig.FrameOf(kGridID);
    rig.SetLong(kDrennicPitchGrid, 12); // "chromatic"
    rig.Draw();
    EXPECT_EQ(grid->GetChosenItem(), 12);
    // The field: black at its corners, white text in its middle row band, the arrow margin untouched.
    EXPECT_EQ(rig.Pixel(f.left + 1, f.top + 1), 0x000000u);
    EXPECT_EQ(rig.Pixel(f.right - 15, f.bottom - 2), 0x000000u);
    int white = 0;
    for (int x = f.left; x < f.right - 14; ++x)
        for (int y = f.top; y < f.bottom; ++y)
            white += Brightness(rig.Pixel(x, y)) > 300;
    EXPECT_GT(white, 20);
    EXPECT_NE(rig.Pixel(f.right - 7, f.top + 2), 0x000000u);
    // The text is centred: as many lit columns on each side of the middle, within a pixel or two.
    int first = -1, last = -1;
    for (int x = f.left; x < f.right - 14; ++x)
        for (int y = f.top; y < f.bottom; ++y)
            if (Brightness(rig.Pixel(x, y)) > 300) {
                if (first < 0) first = x;
                last = x;
            }
    const int field = f.right - 14 - f.left;
    EXPECT_NEAR((first - f.left) - (f.left + field - 1 - last), 0, 3);
    rig.Snapshot("drennic-pitch-grid");
}
