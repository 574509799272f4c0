// Quintavel's editor built from its compiled layout and painted pictures behind an echoing test host,
// driven through the event queue, with the process running behind it.
#include "QuintavelPanelRig.h"

#include "framework/editor/PixMapUtils.h"
#include "plugins/quintavel/dsp/QuintavelOptionKey.h"
#include "plugins/quintavel/editor/QTV_LFOChoice.h"
#include "plugins/quintavel/editor/QTV_LFOSpeedSlider.h"
#include "plugins/quintavel/editor/QTV_NotchDisplay.h"
#include "plugins/quintavel/editor/QTV_PhaseOval.h"
#include "plugins/quintavel/editor/QTV_StereoPhaseDifference.h"
#include "plugins/quintavel/editor/QuintavelControls.h"
#include "platform/toolbox/Resources.h"
#include "tests/support/HelpBalloons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

using qtvtest::PanelRig;

namespace
{

constexpr uint32_t kUnbound = 0x5F5F5F5F;
constexpr uint32_t kYellow = 0xFFFC00;    // the left marks at full wet
constexpr uint32_t kOrangeRed = 0xFF5E2D; // the right marks

// Frames of the layout (panel coordinates).
constexpr Rect kDisplay{76, 24, 160, 376};
constexpr Rect kOval{76, 404, 130, 640};
constexpr Rect kSpeed{238, 404, 286, 616};

} // namespace

TEST(QuintavelPanel, EveryLayoutItemBecomesAControlBoundToItsParameter)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    const std::vector<solvane_test::LayoutItem> items = solvane_test::ReadLayoutItems(128);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.size(), 13u);
    for (const solvane_test::LayoutItem& item : items) { // no item is skipped
        SCOPED_TRACE(item.keyword);
        PellanControl* made = QuintavelCreatePellan(item.keyword.c_str());
        EXPECT_NE(made, nullptr);
        delete made;
        EXPECT_NE(rig.Find(item.control), nullptr);
    }
    EXPECT_EQ(rig.panel->CountPellans(), int32_t(items.size()));
    // Control ID -> the parameter the panel bound it to.
    const std::pair<int32_t, uint32_t> bindings[] = {
        {1010, kQtvNotchCount}, {1011, kQtvFeedback},     {1012, kQtvLow},    {1013, kQtvHigh},
        {1020, kQtvSpread},     {1025, kQtvStereoOffset}, {1030, kQtvWetDry}, {1040, kQtvLFOChoice},
        {1060, kQtvLFOSpeed},   {1201, kQtvOneShotEnd},   {1100, kUnbound},   {1101, kUnbound},
        {1300, kUnbound},
    };
    for (const auto& [id, param] : bindings) {
        PellanControl* c = rig.Find(id);
        ASSERT_NE(c, nullptr) << "control " << id;
        EXPECT_EQ(c->GetPublicParamID(), param) << "control " << id;
    }
    ASSERT_NE(rig.Find(1060), nullptr);
    ASSERT_NE(rig.Find(1201), nullptr);
    ASSERT_NE(rig.Find(1300), nullptr);
}

TEST(QuintavelPanel, DrawsAtTheSizeOfItsBackground)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    Rect frame;
    rig.panel->GetFrame(&frame);
    EXPECT_EQ(frame.right - frame.left, 660);
    EXPECT_EQ(frame.bottom - frame.top, 354);
    PixMapHandle back = LoadPict(5000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(PictWidth(back), 660);
    EXPECT_EQ(PictHeight(back), 354);
    DisposePixMapAndBits(back);
    rig.Render(4096);
    rig.Draw();
    EXPECT_FALSE(rig.Snapshot("quintavel-panel").empty());
}

// ---- LFO speed slider (frame 404, 238 to 616, 286; thumb 20 x 16 at 405 + 3 step, 240) ------------

namespace
{
struct SpeedRig : PanelRig {
    SpeedRig()
    {
        slider = dynamic_cast<QTV_LFOSpeedSlider*>(Find(1060));
        Draw();
    }
    // Host calls publishing "LFO Speed" since the last ClearCalls.
    std::vector<int32_t> PublishedSpeeds()
    {
        std::vector<int32_t> v;
        for (const TestHost::Call& c : host->calls)
            if (c.kind == TestHost::CallKind::PutLong && c.id == kQtvLFOSpeed) v.push_back(c.longValue);
        return v;
    }
    int ThumbCentre() { return kSpeed.left + 1 + 3 * GetLong(kQtvLFOSpeed) + 10; }
    QTV_LFOSpeedSlider* slider = nullptr;
};
constexpr int kThumbRow = 248;
} // namespace

TEST(QuintavelSpeedSlider, DragsStayWithinSpeedsZeroTo63)
{
    SpeedRig rig;
    ASSERT_NE(rig.slider, nullptr);
    const int16_t c = int16_t(rig.ThumbCentre());
    rig.host->ClearCalls();
    rig.Drag(Point{kThumbRow, c}, {Point{kThumbRow, int16_t(c + 30)}, Point{kThumbRow, int16_t(c + 400)}});
    EXPECT_EQ(rig.GetLong(kQtvLFOSpeed), 63);
    const int16_t top = int16_t(rig.ThumbCentre());
    rig.Drag(Point{kThumbRow, top}, {Point{kThumbRow, int16_t(top - 500)}});
    EXPECT_EQ(rig.GetLong(kQtvLFOSpeed), 0);
    for (int32_t s : rig.PublishedSpeeds()) {
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 63);
    }
    EXPECT_EQ(rig.PublishedSpeeds().front(), 31); // 21 + 30 px / 3 (an unchanged 21 is not sent)
}

TEST(QuintavelSpeedSlider, ATrackClickLeftOfTheGrabPointPublishesSpeedZeroNotBelow)
{
    SpeedRig rig;
    rig.SetLong(kQtvLFOSpeed, 40);
    rig.Idle();
    rig.host->ClearCalls();
    rig.Click(kSpeed.left + 3, kThumbRow); // 3 - 1 - 10 px: left of the travel
    const std::vector<int32_t> speeds = rig.PublishedSpeeds();
    ASSERT_FALSE(speeds.empty());
    for (int32_t s : speeds)
        EXPECT_EQ(s, 0);
    rig.Click(kSpeed.left + 1 + 10 + 3 * 50, kThumbRow); // the thumb's centre lands under the mouse
    EXPECT_EQ(rig.GetLong(kQtvLFOSpeed), 50);
}

TEST(QuintavelSpeedSlider, OptionClickSetsTheDefaultSpeed)
{
    SpeedRig rig;
    rig.SetLong(kQtvLFOSpeed, 55);
    rig.Click(kSpeed.left + 100, kSpeed.top + 30, optionKey); // anywhere on the slider, even off the track
    EXPECT_EQ(rig.GetLong(kQtvLFOSpeed), 21);
}

TEST(QuintavelSpeedSlider, SyncedDragsSnapUnlessCommandIsHeld)
{
    struct Row {
        int dx; // pixels dragged from speed 7
        UInt32 modifiers;
        int32_t expected;
    };
    const Row rows[] = {{6, 0, 7}, {9, 0, 11}, {6, cmdKey, 9}, {9, cmdKey, 10}, {-21, 0, 0}, {84, 0, 35}};
    for (const Row& row : rows) {
        SpeedRig rig;
        rig.SetLong(kQtvSyncToBeats, 1);
        rig.SetLong(kQtvLFOSpeed, 7);
        rig.Idle(); // the panel redraws the changed control, which reads both parameters again
        const int16_t c = int16_t(rig.ThumbCentre());
        rig.Drag(Point{kThumbRow, c}, {Point{kThumbRow, int16_t(c + row.dx)}}, row.modifiers);
        EXPECT_EQ(rig.GetLong(kQtvLFOSpeed), row.expected) << row.dx << " " << row.modifiers;
        EXPECT_EQ(rig.GetLong(kQtvSyncToBeats), 1);
    }
}

TEST(QuintavelSpeedSlider, TheSyncZoneTogglesSyncAndTheScale)
{
    SpeedRig rig;
    const int ledH = kSpeed.left + 7, ledV = kSpeed.top + 41;
    EXPECT_EQ(rig.slider->CurrentScaleID(), 6080);
    const uint32_t off = rig.Pixel(ledH, ledV);
    rig.Click(kSpeed.left + 5, kSpeed.bottom - 5);
    EXPECT_EQ(rig.GetLong(kQtvSyncToBeats), 1);
    EXPECT_EQ(rig.GetLong(kQtvLFOSpeed), 21); // the speed is published unchanged with it
    EXPECT_EQ(rig.slider->CurrentScaleID(), 6081);
    const uint32_t on = rig.Pixel(ledH, ledV);
    EXPECT_GT(on >> 16, (off >> 16) + 0x60) << std::hex << off << " " << on; // the amber LED lights
    rig.SetLong(kQtvLFOChoice, kQtvSampleAndHold);
    EXPECT_EQ(rig.slider->CurrentScaleID(), 6082);
    rig.Click(kSpeed.left + 5, kSpeed.bottom - 5);
    EXPECT_EQ(rig.GetLong(kQtvSyncToBeats), 0);
}

// ---- Phase oval (frame 404, 76 to 640, 130) ----------------------------------------------------

namespace
{
struct Flags {
    int32_t hold, atEnd;
    float uif;
    int32_t uifDirection;
    float lfo; // what the process published while the drag went on
};
} // namespace

TEST(QuintavelPhaseOval, ABallDragHoldsThePlacedLFOAndReleasesWithAUserUpdate)
{
    PanelRig rig;
    rig.Render(2048);
    rig.Draw();
    std::vector<Flags> seen;
    rig.Host()->onIdle = [&rig, &seen] {
        rig.Render(512); // the process keeps running under the drag
        seen.push_back({rig.GetLong(kQtvHold), rig.GetLong(kQtvAtEnd), rig.Get(kQtvUIFPosition),
                        rig.GetLong(kQtvUIFDirection), rig.Get(kQtvLFOPosition)});
    };
    // ball x = h - 404 - 12; direction +1 from 26 rows below the top (v >= 102).
    rig.Drag(Point{110, 519}, {Point{80, 450}, Point{110, 900}});
    rig.Host()->onIdle = nullptr;
    ASSERT_GE(seen.size(), 3u);
    for (const Flags& f : seen) {
        EXPECT_EQ(f.hold, 1);
        EXPECT_EQ(f.atEnd, 0);
    }
    EXPECT_FLOAT_EQ(seen[0].uif, 103.0f / 207.0f);
    EXPECT_EQ(seen[0].uifDirection, 1);
    EXPECT_NEAR(seen[0].lfo, 103.0f / 207.0f, 1e-5); // the sine LFO held where the ball was put
    EXPECT_FLOAT_EQ(seen[1].uif, 34.0f / 207.0f);
    EXPECT_EQ(seen[1].uifDirection, -1);
    EXPECT_NEAR(seen[1].lfo, 34.0f / 207.0f, 1e-5);
    EXPECT_FLOAT_EQ(seen.back().uif, 1.0f); // past the end: clamped
    EXPECT_EQ(rig.GetLong(kQtvHold), 0);
    EXPECT_EQ(rig.GetLong(kQtvUserUpdate), 1);
    EXPECT_EQ(rig.GetLong(kQtvAtEnd), 0);
    rig.Render(512);
    EXPECT_EQ(rig.GetLong(kQtvUserUpdate), 0);  // one block only
    EXPECT_GT(rig.Get(kQtvLFOPosition), 0.99f); // running on from the release
}

TEST(QuintavelPhaseOval, TheBallFollowsTheRunningLFO)
{
    PanelRig rig;
    rig.Draw();
    rig.SetLong(kQtvLFOSpeed, 50); // 4 Hz
    auto* oval = dynamic_cast<QTV_PhaseOval*>(rig.Find(1201));
    ASSERT_NE(oval, nullptr);
    std::vector<Rect> places;
    for (int i = 0; i < 6; ++i) {
        rig.Render(1536);
        rig.Idle();
        const Rect ball = oval->GetBallRect();
        const Point o = QTV_PhaseOval::OffsetFor(rig.Get(kQtvLFOPosition), rig.GetLong(kQtvLFODirection));
        EXPECT_EQ(ball.left, kOval.left + 8 + o.h);
        EXPECT_EQ(ball.top, kOval.top + 5 + o.v);
        EXPECT_EQ(ball.right - ball.left, 10);
        // The ball's amber core is on screen where the rectangle says.
        const uint32_t core = rig.Pixel(ball.left + 5, ball.top + 5);
        EXPECT_GT(core >> 16, 0xC0u) << std::hex << core;
        places.push_back(ball);
    }
    EXPECT_NE(places.front().left, places.back().left);
}

TEST(QuintavelPhaseOval, TheRingActsOnlyForTheOneShotShapes)
{
    for (int32_t shape = 1; shape <= 5; ++shape) {
        PanelRig rig;
        rig.SetLong(kQtvLFOChoice, shape);
        rig.Set(kQtvOneShotEnd, 0.75f);
        rig.SetLong(kQtvOneShotDirection, 1);
        auto* oval = dynamic_cast<QTV_PhaseOval*>(rig.Find(1201));
        ASSERT_NE(oval, nullptr);
        rig.Draw();
        oval->UpdateControlRects();
        const Rect ring = oval->GetRingRect();
        // Press on the ring's middle and drag it to e = 0.25 on the upper half.
        const int16_t h = int16_t((ring.left + ring.right) / 2), v = int16_t((ring.top + ring.bottom) / 2);
        rig.Drag(Point{v, h}, {Point{80, int16_t(kOval.left + 12 + 52)}});
        SCOPED_TRACE(shape);
        if (shape >= 4) {
            EXPECT_NEAR(rig.Get(kQtvOneShotEnd), 52.0f / 207.0f, 1e-6);
            EXPECT_EQ(rig.GetLong(kQtvOneShotDirection), -1);
            EXPECT_EQ(rig.GetLong(kQtvUserUpdate), 1);
            EXPECT_EQ(rig.Get(kQtvUIFPosition), 0.0f); // not resting at its end: the LFO is left alone
        } else {
            EXPECT_FLOAT_EQ(rig.Get(kQtvOneShotEnd), 0.75f); // the click went to the ball
            EXPECT_FLOAT_EQ(rig.Get(kQtvUIFPosition), 52.0f / 207.0f);
            EXPECT_EQ(rig.GetLong(kQtvUIFDirection), -1);
        }
    }
}

TEST(QuintavelPhaseOval, ARingDragOfAOneShotAtItsEndMovesTheRestingLFO)
{
    PanelRig rig;
    rig.SetLong(kQtvLFOChoice, kQtvOneShotTriangle);
    rig.Set(kQtvOneShotEnd, 0.5f);
    rig.SetLong(kQtvOneShotDirection, 1);
    rig.SetLong(kQtvLFOSpeed, 60);
    rig.Render(48000); // long enough to reach the end and rest there
    ASSERT_EQ(rig.GetLong(kQtvAtEnd), 1);
    EXPECT_NEAR(rig.Get(kQtvLFOPosition), 0.5f, 1e-6);
    auto* oval = dynamic_cast<QTV_PhaseOval*>(rig.Find(1201));
    rig.Draw();
    oval->UpdateControlRects();
    const Rect ring = oval->GetRingRect();
    std::vector<Flags> seen;
    rig.Host()->onIdle = [&rig, &seen] {
        rig.Render(512);
        seen.push_back({rig.GetLong(kQtvHold), rig.GetLong(kQtvAtEnd), rig.Get(kQtvUIFPosition),
                        rig.GetLong(kQtvUIFDirection), rig.Get(kQtvLFOPosition)});
    };
    rig.Drag(Point{int16_t((ring.top + ring.bottom) / 2), int16_t((ring.left + ring.right) / 2)},
             {Point{110, int16_t(kOval.left + 12 + 155)}});
    rig.Host()->onIdle = nullptr;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().hold, 1);
    EXPECT_EQ(seen.back().atEnd, 1);
    EXPECT_NEAR(seen.back().lfo, 155.0f / 207.0f, 1e-5); // the resting LFO went with the ring
    EXPECT_EQ(rig.GetLong(kQtvHold), 0);
    EXPECT_EQ(rig.GetLong(kQtvAtEnd), 0);
    EXPECT_EQ(rig.GetLong(kQtvOneShotDirection), 1);
}

// ---- Notch display (frame 24, 76 to 376, 160; 0 to 22050 Hz across) ---------------------------

namespace
{

// The notch frequencies of `notches` equal sections for a held LFO value, worked out from the
// parameters: centre f = low + (high - low) v as a fraction of Nyquist, pole radius
// r = 1 - 0.95 max(spread, 2) / 200, and the cascade's unwrapped phase crossing -(2m + 1) pi.
std::vector<double> NotchesFor(double low, double high, double spread, double v, int notches, double rate)
{
    const double f = (low + (high - low) * v) / (rate / 2), w0 = f * M_PI;
    const double r = 1 - 0.95 * std::max(spread, 2.0) / 200;
    std::vector<double> out;
    double prev = 0, prevW = 0;
    const int steps = 100000;
    for (int i = 1; i <= steps && int(out.size()) < notches; ++i) {
        const double w = M_PI * i / steps;
        const std::complex<double> z = std::polar(1.0, -w);
        const std::complex<double> den = 1.0 - 2 * r * std::cos(w0) * z + r * r * z * z;
        // The all-pass (r^2 - 2 r cos w0 z^-1 + z^-2) / den: phase -2w - 2 arg(den(e^jw)) + 2w... taken
        // straight from the complex value and unwrapped.
        const std::complex<double> h = (r * r - 2 * r * std::cos(w0) * z + z * z) / den;
        double phase = prev + std::remainder(std::arg(h) - std::remainder(prev, 2 * M_PI), 2 * M_PI);
        const double target = -(2.0 * double(out.size()) + 1) * M_PI;
        if (notches * phase <= target && notches * prev > target)
            out.push_back(prevW +
                          (w - prevW) * (target - notches * prev) / (notches * phase - notches * prev));
        prev = phase;
        prevW = w;
    }
    return out;
}

// Columns of the display whose pixel on row v is the given colour.
std::vector<int> ColumnsOf(PanelRig& rig, int v, uint32_t colour)
{
    std::vector<int> columns;
    for (int h = kDisplay.left; h < kDisplay.right; ++h)
        if (rig.Pixel(h, v) == colour) columns.push_back(h);
    return columns;
}

} // namespace

TEST(QuintavelNotchDisplay, MarksSitOnTheNotchesOfTheRunningProcess)
{
    struct Row {
        int notches;
        float low, high, spread, uif, feedback;
    };
    const Row rows[] = {
        {3, 200, 4000, 35, 0.5f, 0.5f}, {1, 100, 8000, 20, 0.2f, 0.8f}, {6, 300, 2000, 60, 0.9f, 0.3f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.notches << " notches, held at " << row.uif);
        PanelRig rig;
        rig.SetLong(kQtvNotchCount, row.notches);
        rig.Set(kQtvLow, row.low);
        rig.Set(kQtvHigh, row.high);
        rig.Set(kQtvSpread, row.spread);
        rig.Set(kQtvFeedback, row.feedback);
        rig.SetLong(kQtvHold, 1);
        rig.Set(kQtvUIFPosition, row.uif);
        rig.Render(1024);
        rig.Draw();
        auto* display = dynamic_cast<QTV_NotchDisplay*>(rig.Find(1300));
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->GetScaleRect().right, 407); // 352 px at 48 kHz: 24 + 383
        const std::vector<double> expected =
            NotchesFor(row.low, row.high, row.spread, rig.Get(kQtvLFOPosition), row.notches, 48000.0);
        ASSERT_EQ(int(expected.size()), row.notches);
        const float step = float(M_PI) / 407.0f, k = 383.0f / float(M_PI);
        std::vector<int> tips; // where the V of each notch reaches down to
        for (int m = 0; m < row.notches; ++m) {
            EXPECT_NEAR(display->GetLeftPositions()[m], expected[size_t(m)] + step / 2, step / 2 + 1e-3) << m;
            tips.push_back(int(std::trunc(k * float(expected[size_t(m)]) + kDisplay.left)));
        }
        // Yellow tips, feedback deep: 42 + trunc(42 |feedback|) rows below the top.
        const int tipRow = kDisplay.top + 42 + std::max(1, int(42 * row.feedback));
        const std::vector<int> seen = ColumnsOf(rig, tipRow, kYellow);
        std::vector<int> inside;
        for (int t : tips)
            if (t < kDisplay.right) inside.push_back(t);
        ASSERT_EQ(seen.size(), inside.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i], inside[i], 1) << "notch " << i;
        // The baseline is yellow across the scale; the shadow is one row below.
        EXPECT_EQ(rig.Pixel(kDisplay.right - 2, kDisplay.top + 42), kYellow);
        EXPECT_EQ(rig.Pixel(kDisplay.right - 2, kDisplay.top + 43), 0x000000u);
    }
}

TEST(QuintavelNotchDisplay, FeedbackSetsTheMarksDirectionAndWetTheirWeight)
{
    PanelRig rig;
    rig.SetLong(kQtvHold, 1);
    rig.Set(kQtvUIFPosition, 0.3f);
    rig.Set(kQtvFeedback, 0.0f);
    rig.Render(1024);
    rig.Draw();
    // Feedback 0: one pixel deep, pointing up.
    EXPECT_FALSE(ColumnsOf(rig, kDisplay.top + 41, kYellow).empty());
    for (int v = kDisplay.top + 44; v < kDisplay.bottom; ++v)
        EXPECT_TRUE(ColumnsOf(rig, v, kYellow).empty()) << v;
    // Negative feedback: the V points up, as deep as the feedback.
    rig.Set(kQtvFeedback, -0.5f);
    rig.Idle();
    EXPECT_FALSE(ColumnsOf(rig, kDisplay.top + 42 - 21, kYellow).empty());
    // Wet 0: the display is its bare face, pixel for pixel.
    rig.Set(kQtvWetDry, 0.0f);
    rig.Idle();
    PixMapHandle face = LoadPict(6065);
    ASSERT_NE(face, nullptr);
    int differing = 0;
    for (int v = kDisplay.top; v < kDisplay.bottom; ++v)
        for (int h = kDisplay.left; h < kDisplay.right; ++h)
            differing += rig.Pixel(h, v) != QDGetPixel32(QDBits(face), h - kDisplay.left, v - kDisplay.top);
    DisposePixMapAndBits(face);
    EXPECT_EQ(differing, 0);
}

TEST(QuintavelNotchDisplay, OnlyTheLeftMarksInTheOneChannelLayout)
{
    for (int32_t variant : {0, 1}) {
        PanelRig rig(variant);
        rig.SetLong(kQtvNotchCount, 4);
        rig.SetLong(kQtvStereoOffset, 90);
        rig.Set(kQtvFeedback, 0.6f);
        rig.Render(8192);
        rig.Draw();
        int red = 0;
        for (int v = kDisplay.top; v < kDisplay.bottom; ++v)
            red += int(ColumnsOf(rig, v, kOrangeRed).size());
        auto* display = dynamic_cast<QTV_NotchDisplay*>(rig.Find(1300));
        if (variant == 0) {
            EXPECT_EQ(red, 0);
            EXPECT_EQ(display->GetRightFound(), 0);
        } else {
            EXPECT_GT(red, 4);
            EXPECT_EQ(display->GetRightFound(), 4);
        }
        EXPECT_EQ(display->GetLeftFound(), 4);
    }
}

// End to end: the user drags the ball through the event queue, the process sweeps the notches to the
// new place, and the display follows.
TEST(QuintavelPanel, ADragOnTheOvalMovesTheNotchesThatTheProcessRenders)
{
    PanelRig rig;
    rig.SetLong(kQtvNotchCount, 2);
    rig.Render(2048);
    rig.Draw();
    auto* display = dynamic_cast<QTV_NotchDisplay*>(rig.Find(1300));
    const float before = display->GetLeftPositions()[0];
    rig.Host()->onIdle = [&rig] { rig.Render(256); }; // the audio thread runs on during the drag
    rig.Drag(Point{110, 440}, {Point{110, int16_t(kOval.left + 12 + 180)}}); // to u = 180 / 207
    rig.Host()->onIdle = nullptr;
    rig.Render(512);
    rig.Idle();
    const float after = display->GetLeftPositions()[0];
    EXPECT_GT(after, before * 2);
    const std::vector<double> expected = NotchesFor(100, 4000, 35, rig.Get(kQtvLFOPosition), 2, 48000.0);
    EXPECT_NEAR(after, expected[0], 2 * M_PI / 407);
    EXPECT_FALSE(rig.Snapshot("quintavel-panel-held").empty());
}

// ---- LFO shape pop-up (frame 404, 156 to 524, 176) ---------------------------------------------

namespace
{
// The menu opens with the chosen item at the anchor (frame top - 3, frame left - 1); rows of 20.
Point MenuRow(int item, int chosen)
{
    return Point{int16_t(156 - 3 + 20 * (item - chosen) + 10), int16_t(404 - 1 + 30)};
}
const Point kChoicePress{166, 464};
} // namespace

TEST(QuintavelLFOChoice, ChoosingAShapeSetsTheLFOAndShowsItsRow)
{
    PanelRig rig;
    rig.Draw();
    auto* choice = dynamic_cast<QTV_LFOChoice*>(rig.Find(1040));
    ASSERT_NE(choice, nullptr);
    rig.host->ClearCalls();
    rig.Drag(kChoicePress, {Point{int16_t(kChoicePress.v + 6), kChoicePress.h}, MenuRow(3, 1)});
    EXPECT_EQ(rig.GetLong(kQtvLFOChoice), 3);
    EXPECT_EQ(choice->GetChosenItem(), 3);
    ASSERT_EQ(rig.host->calls.size(), 3u); // touch, the value, release
    EXPECT_EQ(rig.host->calls[1].longValue, 3);
    // The process takes the shape: sample and hold restarts its cycle.
    rig.Render(512);
    EXPECT_EQ(rig.GetLong(kQtvUserUpdate), 0);
    // The control shows the third fifth of the strip.
    rig.Idle();
    PixMapHandle strip = LoadPict(6128, 16);
    ASSERT_NE(strip, nullptr);
    const Rect row = choice->StripRowFor(3);
    EXPECT_EQ(row.top, 40);
    EXPECT_EQ(row.bottom, 60);
    int differing = 0;
    for (int v = 0; v < 20; ++v)
        for (int h = 0; h < 120; ++h)
            differing += rig.Pixel(404 + h, 156 + v) != QDGetPixel32(QDBits(strip), h, 40 + v);
    DisposePixMapAndBits(strip);
    EXPECT_EQ(differing, 0);
}

TEST(QuintavelLFOChoice, ADismissedMenuKeepsTheShape)
{
    PanelRig rig;
    rig.SetLong(kQtvLFOChoice, 2);
    rig.Draw();
    rig.host->ClearCalls();
    rig.Drag(kChoicePress, {Point{int16_t(kChoicePress.v + 6), kChoicePress.h}, Point{330, 40}});
    EXPECT_EQ(rig.GetLong(kQtvLFOChoice), 2);
    for (const TestHost::Call& c : rig.host->calls)
        EXPECT_NE(c.kind, TestHost::CallKind::PutLong); // the unchanged shape never reaches the host
}

// The notch bank reads the Option key on the audio thread; the open editor keeps it current.
TEST(QuintavelPanel, TheIdlePanelHandsTheOptionKeyToTheAudioSide)
{
    PanelRig rig;
    rig.Draw();
    SolvaneEvents::SetModifiers(optionKey);
    rig.Idle();
    EXPECT_TRUE(QuintavelOptionKeyDown());
    SolvaneEvents::SetModifiers(0);
    rig.Idle();
    EXPECT_FALSE(QuintavelOptionKeyDown());
}

// ---- Stereo offset knob (frame 566, 156 to 626, 216) --------------------------------------------

TEST(QuintavelStereoKnob, TurnsLinearlyAndPublishesWholeDegrees)
{
    PanelRig rig;
    rig.Draw();
    auto* knob = dynamic_cast<QTV_StereoPhaseDifference*>(rig.Find(1025));
    ASSERT_NE(knob, nullptr);
    EXPECT_DOUBLE_EQ(knob->GetExponent(), 1.0);
    EXPECT_DOUBLE_EQ(knob->GetPosition(), 0.5); // 0 degrees at half turn
    // 150 pixels for the full turn of 360 degrees: 25 pixels up and right are 60 degrees.
    rig.Drag(Point{186, 596}, {Point{181, 616}});
    EXPECT_EQ(rig.GetLong(kQtvStereoOffset), 60);
    rig.Click(596, 186, optionKey);
    EXPECT_EQ(rig.GetLong(kQtvStereoOffset), 0);
}

TEST(QuintavelStereoKnob, TheOneChannelLayoutShowsItsPictureAndIgnoresClicks)
{
    PanelRig rig(0);
    rig.Draw();
    rig.Drag(Point{186, 596}, {Point{170, 640}});
    EXPECT_EQ(rig.GetLong(kQtvStereoOffset), 0);
    PixMapHandle mono = LoadPict(6020);
    ASSERT_NE(mono, nullptr);
    int differing = 0;
    for (int v = 0; v < 60; ++v)
        for (int h = 0; h < 60; ++h)
            differing += rig.Pixel(566 + h, 156 + v) != QDGetPixel32(QDBits(mono), h, v);
    DisposePixMapAndBits(mono);
    EXPECT_EQ(differing, 0);
}

// Help mode: the help button switches it on, and every control but the logo then shows its own balloon
// under the pointer.
TEST(QuintavelHelp, EveryControlButTheLogoShowsItsBalloon)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    rig.Draw();
    const solvane_test::HelpRow rows[] = {
        {"KCSolvaneHelp", 1101, 6210},      {"KCNotchDisplay", 1300, 6201},
        {"KCSimpleSlider", 1010, 6202},     {"KCPhaseOval", 1201, 6203},
        {"KCLFOChoice", 1040, 6204},        {"KCStereoPhaseDifference", 1025, 6205},
        {"KCLFOSpeedSlider", 1060, 6206},   {"KCSolvaneKnobFloat", 1012, 6207},
        {"KCSolvaneKnobFloat", 1013, 6208}, {"KCSolvaneKnobFloat", 1020, 6209},
        {"KCSolvaneKnobFloat", 1030, 6211}, {"KCSliderText", 1011, 6212},
    };
    solvane_test::ExpectHelpBalloons(
        *rig.panel, rig.window, 128, rows, [&] { rig.Click(490, 25); }, 1201, "quintavel-help");
}
