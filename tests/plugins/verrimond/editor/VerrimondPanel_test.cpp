// Verrimond's editor built from its compiled layout and painted pictures (the verrimond-rtas bundle's
// Resources/) behind the test host at 44100 Hz: the control factory, the layout, the five edit modes
// and the needles under scripted mouse input with the simulated clock, the edit-mode strip's keys,
// the spectrum drawing checked against levels and pixel rows worked out by hand, and help mode.
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/editor/VerrimondControl.h"
#include "plugins/verrimond/editor/VerrimondControls.h"
#include "plugins/verrimond/editor/VerrimondEditMode.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/HelpBalloons.h"
#include "tests/support/PanelRig.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

constexpr double kRate = 44100.0;
constexpr int16_t kTop = 100, kLeft = 60; // the window's place on the desktop
// The display's frame in the panel (the layout's).
constexpr int kFrameLeft = 16, kFrameTop = 42, kFrameW = 418, kFrameH = 406;

using Faders = std::array<int32_t, 32>;

// A point of a scripted drag: where (panel coordinates) and at which tick from the press.
struct Step {
    int h, v;
    uint32_t tick;
};

// The fader k column's middle, and the panel row at which the mouse stands for value t (t = 263 -
// (row - 4 - top)).
int FaderX(int k)
{
    return kFrameLeft + 13 * k + 8;
}
// The one column between faders k - 1 and k that belongs to neither (a mouse resting there edits nothing).
int Gap(int k)
{
    return kFrameLeft + 13 * k + 2;
}
int RowFor(int t)
{
    return kFrameTop + 4 + 263 - t;
}

// Verrimond's panel in the shared rig: the verrimond-rtas bundle, the display, and the clock far on.
struct Panel : solvanetest::PanelRig {
    explicit Panel(int32_t variant = 1) : solvanetest::PanelRig(kTop, kLeft)
    {
        VerrimondEditMode::ResetFirstIdle();
        UseResources(std::string(SOLVANE_BINARY_DIR) +
                     "/bundles/verrimond-rtas/Resources/verrimond-rtas.rsrc");
        host = new TestHost(kRate, 512, variant);
        settings = host->Install(CreatePlugInDescription());
        host->MakeProcess();
        NewPanel(129, 2000);
        OpenWindow();
        display = dynamic_cast<VerrimondControl*>(panel->FindPellanFromID(6000));
        // Far from tick 0, so the first free-draw stroke joins nothing.
        SolvaneClock::AdvanceTicks(1000);
    }
    bool Ok() const { return resRef > 0 && panel && panel->IsReady() && window && display; }

    void SetFaders(const Faders& f)
    {
        for (int k = 0; k < 32; ++k)
            SetLong(kVrmFirstFader + uint32_t(k), f[size_t(k)]);
    }
    Faders GetFaders()
    {
        Faders f{};
        for (int k = 0; k < 32; ++k)
            f[size_t(k)] = GetLong(kVrmFirstFader + uint32_t(k));
        return f;
    }

    // A press at `from` held through the steps (each due at its tick after the press), released at
    // the last one; the modifiers stay held throughout.
    void Drag(Point from, const std::vector<Step>& steps, UInt32 modifiers = 0)
    {
        auto global = [this](int h, int v) { return Global(Point{int16_t(v), int16_t(h)}); };
        SolvaneEvents::SetModifiers(modifiers);
        SolvaneEvents::PostMouse(kEventMouseDown, global(from.h, from.v), modifiers);
        uint32_t last = 0;
        for (const Step& s : steps) {
            SolvaneEvents::PostMouse(kEventMouseDragged, global(s.h, s.v), modifiers, s.tick);
            last = s.tick;
        }
        const Point end = steps.empty() ? from : Point{int16_t(steps.back().v), int16_t(steps.back().h)};
        SolvaneEvents::PostMouse(kEventMouseUp, global(end.h, end.v), modifiers, last + 1);
        TakeEvent();
        DoClick(from, modifiers);
        DropDueEvents();
        SolvaneEvents::SetModifiers(0);
    }

    // Renders frames of a sine (amplitude, frequency) into every input, in blocks of 512.
    void RenderSine(uint32_t frames, double amplitude, double hz)
    {
        const int ins = host->GetInfo()->GetNumInputs(1), outs = host->GetInfo()->GetNumOutputs(1);
        std::vector<std::vector<float>> in(size_t(ins), std::vector<float>(512)),
            out(size_t(outs), std::vector<float>(512));
        std::vector<float*> ip, op;
        for (auto& b : in)
            ip.push_back(b.data());
        for (auto& b : out)
            op.push_back(b.data());
        for (uint32_t done = 0; done < frames; done += 512) {
            for (uint32_t i = 0; i < 512; ++i) {
                const float s = float(amplitude * std::sin(2.0 * M_PI * hz * double(phase++) / kRate));
                for (auto& b : in)
                    b[i] = s;
            }
            host->Render(ip.data(), op.data(), 512);
        }
    }

    void DrawDisplay()
    {
        StPort port(GetWindowPort(window));
        display->Draw();
    }
    uint32_t Pixel(int h, int v) const { return PortPixel(h, v) & 0xFFFFFF; }
    // Touches and releases the host saw for a parameter.
    int Touches(uint32_t id, bool on) const
    {
        int n = 0;
        for (const auto& c : host->calls)
            if (c.kind == TestHost::CallKind::Override && c.id == id && c.on == on) ++n;
        return n;
    }

    VerrimondControl* display = nullptr;
    int64_t phase = 0;
};

Faders All(int32_t v)
{
    Faders f;
    f.fill(v);
    return f;
}

int Red(uint32_t p)
{
    return int(p >> 16) & 0xFF;
}
int Green(uint32_t p)
{
    return int(p >> 8) & 0xFF;
}
int Blue(uint32_t p)
{
    return int(p) & 0xFF;
}

// The level range of a sine of amplitude a in both stereo inputs (see the spectrum tests).
double SineLevelLow(double a)
{
    return std::log10(5.0 * a * std::sqrt(2.0) / 2.0) / 4.0 + 1.0;
}
double SineLevelHigh(double a)
{
    return std::log10(5.0 * a * std::sqrt(2.0) / 2.0 * std::sqrt(2.0)) / 4.0 + 1.0;
}

} // namespace

TEST(VerrimondFactory, EachKeywordMakesItsOwnControlAndNothingElseMakesOne)
{
    struct Row {
        const char* keyword;
        const std::type_info* type; // null: no control
    };
    const Row rows[] = {
        {"KCPellan", &typeid(PellanControl)},
        {"KCPirelControl", &typeid(VerrimondControl)},
        {"KCSolvaneCheckBox", &typeid(SolvaneCheckBox)},
        {"KCVerrimondEditMode", &typeid(VerrimondEditMode)},
        {"KCSolvaneHelp", &typeid(SolvaneHelpButton)},
        {"KCSolvaneKnobFloat", &typeid(SolvaneKnobFloat)},
        {"KCSolvane", &typeid(SolvaneAboutLogo)}, // the logo, not a knob
        {"", nullptr},
        {"KCPirel", nullptr}, // cut short
        {"KCPirelControl ", nullptr},
        {" KCPellan", nullptr},
        {"kcsolvane", nullptr}, // letter case
        {"KCVerrimondEditmode", nullptr},
        {"KCSolvaneKnob", nullptr},
        {"KCSliderPlus", nullptr}, // toolkit controls this plug-in does not make
        {"KCSimpleSlider", nullptr},
        {"KCSliderText", nullptr},
        {"KCLFOChoice", nullptr}, // another plug-in's keyword
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyword);
        std::unique_ptr<PellanControl> c(VerrimondCreatePellan(row.keyword));
        if (!row.type) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        const PellanControl& control = *c;
        EXPECT_EQ(typeid(control), *row.type);
    }
    EXPECT_EQ(VerrimondCreatePellan(nullptr), nullptr);
}

TEST(VerrimondPanel, LayoutPlacesAndBindsEveryControl)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    Rect frame;
    p.display->GetFrame(&frame);
    EXPECT_EQ(frame.top, kFrameTop);
    EXPECT_EQ(frame.left, kFrameLeft);
    EXPECT_EQ(frame.right - frame.left, kFrameW);
    EXPECT_EQ(frame.bottom - frame.top, kFrameH);
    struct Binding {
        int32_t control;
        uint32_t parameter;
    };
    for (const Binding b :
         {Binding{6000, kVrmLoCutOff}, Binding{6002, kVrmCurveLatency}, Binding{6003, kVrmGooeyness},
          Binding{6004, kVrmFaderEditMode}, Binding{6010, kVrmBrightness}}) {
        PellanControl* c = p.panel->FindPellanFromID(b.control);
        ASSERT_NE(c, nullptr) << b.control;
        EXPECT_EQ(c->GetPublicParamID(), b.parameter) << b.control;
    }
    auto* mode = dynamic_cast<VerrimondEditMode*>(p.panel->FindPellanFromID(6004));
    ASSERT_NE(mode, nullptr);
    mode->GetFrame(&frame);
    EXPECT_EQ(frame.bottom - frame.top, 5 * 17);
    // No check box: 7060/7061 are the edit-mode strip in this bundle.
    for (int32_t i = 0; i < p.panel->CountPellans(); ++i)
        EXPECT_EQ(dynamic_cast<SolvaneCheckBox*>(p.panel->GetPellan(i)), nullptr);
    // The display's pictures at the sizes of the rectangles it copies them into; the panel and the
    // about picture (the veil's shape) at the panel's size, the about dialog's card at the dialog's.
    struct Size {
        int16_t id, w, h;
    };
    for (const Size s : {Size{7005, 9, 9}, Size{7010, 9, 9}, Size{7025, 9, 9}, Size{7026, 9, 9},
                         Size{7030, 419, 29}, Size{7032, 418, 21}, Size{7033, 418, 21}, Size{7040, 11, 12},
                         Size{7041, 11, 12}, Size{7060, 110, 85}, Size{7061, 110, 85}, Size{2000, 584, 462},
                         Size{5000, 584, 462}, Size{5001, 360, 240}}) {
        PixMapHandle pm = LoadPict(s.id);
        ASSERT_NE(pm, nullptr) << s.id;
        const Rect b = PictBounds(pm);
        EXPECT_EQ(b.right - b.left, s.w) << s.id;
        EXPECT_EQ(b.bottom - b.top, s.h) << s.id;
        DisposePixMapAndBits(pm);
    }
}

TEST(VerrimondDisplay, MouseRowToFaderValue)
{
    struct Case {
        int row, value;
    };
    for (const Case c : {Case{kFrameTop + 4, 263}, Case{kFrameTop, 263}, Case{kFrameTop + 5, 262},
                         Case{kFrameTop + 267, 0}, Case{kFrameTop + 300, 0}, Case{kFrameTop + 139, 128}})
        EXPECT_EQ(VerrimondControl::MouseToValue(c.row, kFrameTop), c.value) << c.row;
}

TEST(VerrimondDisplay, LevelTableAndNonFiniteMagnitudes)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    const float* t = p.display->LevelTable();
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_NEAR(t[10000], 1.0f, 1e-7);
    EXPECT_NEAR(t[1], 0.0f, 1e-7);     // -80 dB
    EXPECT_NEAR(t[1000], 0.75f, 1e-6); // -20 dB
    // Amplitude v reads element trunc(min(v * 50000, 10000)).
    EXPECT_EQ(VerrimondControl::LevelOf(t, 0.01f), t[500]);
    EXPECT_EQ(VerrimondControl::LevelOf(t, 5.0f), t[10000]);
    EXPECT_EQ(VerrimondControl::LevelOf(t, std::nanf("")), 0.0f);
    EXPECT_EQ(VerrimondControl::LevelOf(t, INFINITY), t[10000]);
    EXPECT_EQ(VerrimondControl::LevelOf(t, -1.0f), 0.0f);
}

// Each edit mode as a scripted mouse path over the fader area, against the faders worked out by hand.
TEST(VerrimondDisplay, EditModesMoveTheFadersByTheirRules)
{
    Faders ramp{};
    for (int k = 0; k < 32; ++k)
        ramp[size_t(k)] = 100 + k;
    Faders zeroAt10 = ramp;
    zeroAt10[10] = 0;

    Faders flat = All(200);
    Faders magnetic = All(135);
    magnetic[10] = 235;
    magnetic[9] = magnetic[11] = 135 + 75; // 0.75 of the change at distance 1
    magnetic[8] = magnetic[12] = 135 + 25; // 0.25 at distance 2, nothing at 3
    Faders amplify{};
    for (int k = 0; k < 32; ++k)
        amplify[size_t(k)] = 120 + k; // fader 5 from 105 to 125: every fader + 20
    Faders exaggerate{};
    for (int k = 0; k < 32; ++k)
        exaggerate[size_t(k)] = std::min(265, 2 * (100 + k)); // fader 10 from 110 to 220: every fader x 2
    Faders joined = All(135);
    joined[3] = 100;
    joined[4] = 120, joined[5] = 140, joined[6] = 160, joined[7] = 180; // joined in a line
    joined[8] = 200;
    Faders apart = All(135);
    apart[3] = 100;
    apart[8] = 200;

    struct Case {
        const char* what;
        int mode;
        Faders start;
        Point press;
        std::vector<Step> path;
        Faders expected;
    };
    const Case cases[] = {
        {"flat",
         1,
         ramp,
         Point{int16_t(RowFor(200)), int16_t(FaderX(10))},
         {{FaderX(10), RowFor(200), 1}},
         flat},
        {"magnetic",
         2,
         All(135),
         Point{int16_t(RowFor(235)), int16_t(FaderX(10))},
         {{FaderX(10), RowFor(235), 1}},
         magnetic},
        {"amplify",
         3,
         ramp,
         Point{int16_t(RowFor(105)), int16_t(FaderX(5))},
         {{FaderX(5), RowFor(110), 1}, {FaderX(5), RowFor(125), 2}},
         amplify},
        {"exaggerate",
         4,
         ramp,
         Point{int16_t(RowFor(110)), int16_t(FaderX(10))},
         {{FaderX(10), RowFor(150), 1}, {FaderX(10), RowFor(220), 2}},
         exaggerate},
        {"exaggerate from 0",
         4,
         zeroAt10,
         Point{int16_t(RowFor(50)), int16_t(FaderX(10))},
         {{FaderX(10), RowFor(50), 1}, {FaderX(10), RowFor(200), 2}},
         zeroAt10},
        {"free draw within 9 ticks",
         0,
         All(135),
         Point{int16_t(RowFor(100)), int16_t(FaderX(3))},
         {{FaderX(3), RowFor(100), 1}, {Gap(5), RowFor(150), 2}, {FaderX(8), RowFor(200), 10}},
         joined},
        {"free draw after 10 ticks",
         0,
         All(135),
         Point{int16_t(RowFor(100)), int16_t(FaderX(3))},
         {{FaderX(3), RowFor(100), 1}, {Gap(5), RowFor(150), 2}, {FaderX(8), RowFor(200), 11}},
         apart},
    };
    for (const Case& c : cases) {
        Panel p;
        ASSERT_TRUE(p.Ok());
        p.SetLong(kVrmFaderEditMode, c.mode);
        p.Set(kVrmGooeyness, 3.0f);
        p.SetFaders(c.start);
        p.Drag(c.press, c.path);
        EXPECT_EQ(p.GetFaders(), c.expected) << c.what;
        // Every fader touched once at the press and released once at the release; the bound cut-off
        // is never touched by a fader drag.
        for (uint32_t id = kVrmFirstFader; id < kVrmFirstFader + 32; ++id) {
            EXPECT_EQ(p.Touches(id, true), 1) << c.what << " fader " << id;
            EXPECT_EQ(p.Touches(id, false), 1) << c.what << " fader " << id;
        }
        EXPECT_EQ(p.Touches(kVrmLoCutOff, true), 0) << c.what;
        EXPECT_EQ(p.Touches(kVrmLoCutOff, false), 0) << c.what;
        EXPECT_GE(p.display->LabelFader(), 0) << c.what;
    }
}

TEST(VerrimondDisplay, ClickRowsChooseFadersNeedlesOrNothing)
{
    struct Case {
        int row;
        bool fader, highNeedle;
    };
    for (const Case c :
         {Case{314, true, false}, Case{315, false, false}, Case{327, false, false}, Case{400, false, true}}) {
        Panel p;
        ASSERT_TRUE(p.Ok());
        p.SetLong(kVrmFaderEditMode, 1);
        p.Set(kVrmLoCutOff, 295.0f); // 5 columns from the high needle: out of its reach
        p.Set(kVrmHiCutOff, 300.0f);
        p.DrawDisplay(); // places the needles
        ASSERT_EQ(p.display->LowNeedleX(), 295);
        ASSERT_EQ(p.display->HighNeedleX(), 300);
        const int h = kFrameLeft + 300;
        p.Drag(Point{int16_t(c.row), int16_t(h)}, {{h, c.row, 1}, {h + 10, c.row, 2}});
        const bool faderMoved = p.GetFaders() != All(135);
        EXPECT_EQ(faderMoved, c.fader) << c.row;
        EXPECT_EQ(p.settings->GetParamFloat(kVrmHiCutOff), c.highNeedle ? 310.0f : 300.0f) << c.row;
        EXPECT_EQ(p.settings->GetParamFloat(kVrmLoCutOff), 295.0f) << c.row;
    }
}

TEST(VerrimondDisplay, NeedleDragsFollowTheMouseAndShiftMovesBoth)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    p.Set(kVrmLoCutOff, 40.0f);
    p.Set(kVrmHiCutOff, 300.0f);
    p.DrawDisplay();
    EXPECT_FALSE(p.display->RestartPending());
    // The high needle with Shift: 20 steps up each, the high cut-off limited to its maximum 412.
    const int hv = kFrameTop + 392, hh = kFrameLeft + 300;
    p.host->ClearCalls();
    p.Drag(Point{int16_t(hv), int16_t(hh)}, {{hh + 20, hv, 1}, {hh + 150, hv, 2}}, shiftKey);
    EXPECT_EQ(p.settings->GetParamFloat(kVrmHiCutOff), 412.0f);
    EXPECT_EQ(p.settings->GetParamFloat(kVrmLoCutOff), 190.0f); // 40 + 20 + 130
    EXPECT_TRUE(p.display->RestartPending());
    for (uint32_t id : {kVrmLoCutOff, kVrmHiCutOff}) {
        EXPECT_EQ(p.Touches(id, true), 1) << id;
        EXPECT_EQ(p.Touches(id, false), 1) << id;
    }
    EXPECT_EQ(p.Touches(kVrmFirstFader, true), 0);
    // The low needle without Shift, dragged past the frame's left edge: limited to its minimum 5.
    p.DrawDisplay();
    const int lv = kFrameTop + 292, lh = kFrameLeft + 190;
    p.Drag(Point{int16_t(lv), int16_t(lh)}, {{lh - 50, lv, 1}, {2, lv, 2}});
    EXPECT_EQ(p.settings->GetParamFloat(kVrmLoCutOff), 5.0f);
    EXPECT_EQ(p.settings->GetParamFloat(kVrmHiCutOff), 412.0f);
}

TEST(VerrimondEditModeStrip, ClicksAndModifierKeysChooseTheMode)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    auto* strip = dynamic_cast<VerrimondEditMode*>(p.panel->FindPellanFromID(6004));
    ASSERT_NE(strip, nullptr);
    Rect frame;
    strip->GetFrame(&frame);
    // The restored mode (1, flat) is the one the strip returns to.
    p.panel->Idle();
    EXPECT_EQ(p.settings->GetParamLong(kVrmFaderEditMode), 1);
    p.Drag(Point{int16_t(frame.top + 17 * 3 + 5), int16_t(frame.left + 20)}, {});
    EXPECT_EQ(strip->ChosenMode(), 3);
    EXPECT_EQ(p.settings->GetParamLong(kVrmFaderEditMode), 3);

    struct Case {
        UInt32 modifiers;
        int32_t mode;
    };
    for (const Case c : {Case{cmdKey | shiftKey, 4}, Case{cmdKey, 0}, Case{cmdKey | controlKey, 0},
                         Case{controlKey, 1}, Case{controlKey | optionKey | shiftKey, 1}, Case{optionKey, 2},
                         Case{optionKey | shiftKey, 2}, Case{shiftKey, 3}, Case{0, 3}}) {
        SolvaneEvents::SetModifiers(c.modifiers);
        StPort port(GetWindowPort(p.window));
        strip->Idle();
        EXPECT_EQ(strip->Mode(), c.mode) << std::hex << c.modifiers;
        EXPECT_EQ(p.settings->GetParamLong(kVrmFaderEditMode), c.mode) << std::hex << c.modifiers;
    }
    SolvaneEvents::SetModifiers(0);
}

// Spectrum: a sine on an FFT bin centre through the unity filter. Worked by hand: the stereo instance
// feeds (left + right) / sqrt(2) to the display, so a sine of amplitude A in both inputs reaches it as
// A sqrt(2); Hann-windowed, scaled by 1/D and transformed with the packed factor 2, a sine of amplitude
// a on bin n has |Re| + |Im| between a/2 and a/2 sqrt(2) at bin n, whatever its phase; the level is
// log10(5 v) / 4 + 1. For A = 0.1: 0.887 .. 0.925.
TEST(VerrimondSpectrum, SineOnABinLandsWhereTheMappingPutsIt)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    ASSERT_EQ(p.display->FFTSize(), 4096);
    const double binHz = kRate / 4096.0;
    p.RenderSine(32768, 0.1, 100 * binHz); // bin 100, 1076.7 Hz
    p.DrawDisplay();
    // Log axis: column x stands for 18 (22050 / 18)^(x / 418) Hz; column 241 is 1086 Hz, in bin 100.
    const double lo = SineLevelLow(0.1), hi = SineLevelHigh(0.1);
    EXPECT_GE(p.display->LogAverage()[241], lo - 0.002);
    EXPECT_LE(p.display->LogAverage()[241], hi + 0.002);
    // Far from the tone (column 120 is 104 Hz, column 380 is 11.3 kHz) nothing of it leaks.
    EXPECT_LT(p.display->LogAverage()[120], 0.3f);
    EXPECT_LT(p.display->LogAverage()[380], 0.3f);
    // The log-axis curve: 21 + 81 level pixels above the frame's bottom, at panel column 16 + 241.
    const int rowHigh = kFrameTop + kFrameH - 21 - int(std::ceil(81 * hi)) - 1;
    const int rowLow = kFrameTop + kFrameH - 21 - int(std::floor(81 * lo)) + 1;
    bool lit = false;
    for (int v = rowHigh; v <= rowLow; ++v) {
        const uint32_t px = p.Pixel(kFrameLeft + 241, v);
        lit = lit || (Red(px) > 60 && Blue(px) > 60);
    }
    EXPECT_TRUE(lit) << "no curve between rows " << rowHigh << " and " << rowLow;
    // The band-aligned peak somewhere near the same level, and no peak far below the tone.
    float best = 0.0f;
    for (int x = 0; x < kFrameW; ++x)
        best = std::max(best, p.display->Peaks()[x]);
    EXPECT_GE(best, float(lo) - 0.002f);
    EXPECT_LE(best, float(hi) + 0.002f);
    EXPECT_FALSE(p.Snapshot("verrimond-sine").empty());
}

TEST(VerrimondSpectrum, PeaksDecayAveragesFollowAndRestartResetsTheBandAverage)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    p.Set(kVrmCurveLatency, 0.9f);
    p.RenderSine(32768, 0.1, 100 * kRate / 4096.0);
    p.DrawDisplay(); // first drawing: s = 0, m = 0
    std::vector<float> peaks(p.display->Peaks(), p.display->Peaks() + kFrameW);
    std::vector<float> band(p.display->BandAverage(), p.display->BandAverage() + kFrameW);
    std::vector<float> logs(p.display->LogAverage(), p.display->LogAverage() + kFrameW);
    // Silence long enough to pass the latency and fill the analysis.
    p.RenderSine(16384, 0.0, 0.0);
    p.DrawDisplay();
    for (int x = 0; x < kFrameW; ++x) {
        EXPECT_NEAR(p.display->Peaks()[x], 0.97f * peaks[size_t(x)], 1e-6) << x;
        EXPECT_NEAR(p.display->BandAverage()[x], 0.9f * band[size_t(x)], 1e-6) << x;
        EXPECT_NEAR(p.display->LogAverage()[x], 0.9f * logs[size_t(x)], 1e-6) << x;
    }
    // A needle drag restarts the band average only.
    peaks.assign(p.display->Peaks(), p.display->Peaks() + kFrameW);
    logs.assign(p.display->LogAverage(), p.display->LogAverage() + kFrameW);
    const int hv = kFrameTop + 392, hh = kFrameLeft + 300;
    p.Drag(Point{int16_t(hv), int16_t(hh)}, {{hh + 1, hv, 1}, {hh, hv, 2}});
    p.RenderSine(4096, 0.0, 0.0);
    p.DrawDisplay();
    for (int x = 0; x < kFrameW; ++x) {
        EXPECT_EQ(p.display->BandAverage()[x], 0.0f) << x;
        EXPECT_NEAR(p.display->Peaks()[x], 0.97f * peaks[size_t(x)], 1e-6) << x;
        EXPECT_NEAR(p.display->LogAverage()[x], 0.9f * logs[size_t(x)], 1e-6) << x;
    }
    // Silence: every level 0 (the curves on row 273).
    for (int i = 0; i < 400; ++i)
        p.DrawDisplay();
    for (int x = 0; x < kFrameW; ++x)
        EXPECT_LT(p.display->Peaks()[x], 1e-4f) << x;
}

TEST(VerrimondSpectrum, StaleRingIsZeroedOnlyWhereTheBuildSaysSo)
{
    for (bool zero : {true, false}) {
        Panel p;
        ASSERT_TRUE(p.Ok());
        p.display->SetZeroWhenStale(zero);
        p.Set(kVrmCurveLatency, 0.0f);
        p.RenderSine(32768, 0.1, 100 * kRate / 4096.0);
        p.DrawDisplay();
        const float first = p.display->LogAverage()[241];
        p.DrawDisplay(); // no new samples
        if (zero)
            EXPECT_EQ(p.display->LogAverage()[241], 0.0f);
        else
            EXPECT_EQ(p.display->LogAverage()[241], first);
    }
}

TEST(VerrimondSpectrum, RulerLabelsAndCutOffLabelsSitWhereExpected)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    p.Set(kVrmLoCutOff, 20.0f);
    p.DrawDisplay();
    // The octave lines 25 .. 12800 Hz at 44.1 kHz: x = 418 + 418 ln(f / 22050) / ln(22050 / 18), in
    // the grid's green, visible between the strips (rows 302..384 of the frame).
    const uint32_t none = p.Pixel(kFrameLeft + 5, kFrameTop + 340);
    EXPECT_EQ(none, 0u);
    for (double f = 25.0; f < 22050.0; f *= 2.0) {
        const int x = int(std::trunc(418.0 + 418.0 * std::log(f / 22050.0) / std::log(22050.0 / 18.0)));
        bool green = false;
        for (int dx = -1; dx <= 1; ++dx) {
            const uint32_t px = p.Pixel(kFrameLeft + x + dx, kFrameTop + 375);
            green = green || (Green(px) > 60 && Red(px) < 40);
        }
        EXPECT_TRUE(green) << f << " Hz at column " << x;
    }
    // The low cut-off's label: right of the needle at step 20, left of it at step 100.
    EXPECT_EQ(p.display->LowLabelAt().h, kFrameLeft + 23);
    EXPECT_EQ(p.display->LowLabelAt().v, kFrameTop + 318);
    p.Set(kVrmLoCutOff, 100.0f);
    p.DrawDisplay();
    EXPECT_LT(p.display->LowLabelAt().h, kFrameLeft + 100 - 20);
    // The high cut-off's label flips to the needle's left near the right edge.
    EXPECT_GT(p.display->HighLabelAt().h, kFrameLeft + 300);
    p.Set(kVrmHiCutOff, 410.0f);
    p.DrawDisplay();
    EXPECT_LT(p.display->HighLabelAt().h, kFrameLeft + 410 - 20);
    // Without a ring nothing is drawn and no flag is set.
    p.host->SetHostSampleRate(0.0);
    const int32_t before = p.display->DrawCount();
    p.DrawDisplay();
    EXPECT_EQ(p.display->DrawCount(), before);
}

// End to end: a flat drag to position 55 (-32 dB) through the event queue, then the rendered sine
// comes out 32 dB down.
TEST(VerrimondPanel, FaderDragChangesTheRenderedGain)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    p.SetLong(kVrmFaderEditMode, 1);
    p.Drag(Point{int16_t(RowFor(55)), int16_t(FaderX(12))}, {{FaderX(12), RowFor(55), 1}});
    ASSERT_EQ(p.GetFaders(), All(55));
    const int ins = p.host->GetInfo()->GetNumInputs(1), outs = p.host->GetInfo()->GetNumOutputs(1);
    std::vector<std::vector<float>> in(size_t(ins), std::vector<float>(512)),
        out(size_t(outs), std::vector<float>(512));
    std::vector<float*> ip, op;
    for (auto& b : in)
        ip.push_back(b.data());
    for (auto& b : out)
        op.push_back(b.data());
    double energyIn = 0.0, energyOut = 0.0;
    int64_t n = 0;
    for (int block = 0; block < 64; ++block) {
        for (int i = 0; i < 512; ++i, ++n) {
            const float s = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * double(n) / kRate));
            for (auto& b : in)
                b[size_t(i)] = s;
        }
        p.host->Render(ip.data(), op.data(), 512);
        if (block >= 16) // past the latency and the filter's start
            for (int i = 0; i < 512; ++i) {
                energyIn += double(in[0][size_t(i)]) * in[0][size_t(i)];
                energyOut += double(out[0][size_t(i)]) * out[0][size_t(i)];
            }
    }
    const double db = 10.0 * std::log10(energyOut / energyIn);
    EXPECT_NEAR(db, -32.0, 0.5);
}

// The display redraws up to 30 times a second: once its buffers are made, a drawing from Idle allocates
// nothing and takes no lock.
TEST(VerrimondSpectrum, IdleDrawingAllocatesNothingOnceWarm)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    p.RenderSine(8192, 0.1, 1000.0);
    StPort port(GetWindowPort(p.window));
    for (int i = 0; i < 3; ++i) {
        SolvaneClock::AdvanceTicks(3);
        p.display->Idle();
    }
    const int32_t before = p.display->DrawCount();
    SolvaneClock::AdvanceTicks(3);
    solvane_test::CountingScope scope;
    p.display->Idle();
    scope.Stop();
    EXPECT_EQ(p.display->DrawCount(), before + 1);
    EXPECT_TRUE(scope.Clean()) << scope.Describe();
}

// "draw fft size" broadcasts 'dfsc': the display remakes its analysis at the new size (and a size
// outside the parameter's range never reaches the FFT).
TEST(VerrimondSpectrum, NewDrawSizeRemakesTheAnalysis)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    p.SetLong(kVrmDrawFFTSize, 8192);
    EXPECT_EQ(p.display->FFTSize(), 8192);
    p.RenderSine(32768, 0.1, 201 * kRate / 8192.0); // bin 201 of 8192 (1082 Hz), where column 241 reads
    p.DrawDisplay();
    const double lo = SineLevelLow(0.1), hi = SineLevelHigh(0.1);
    EXPECT_GE(p.display->LogAverage()[241], lo - 0.002);
    EXPECT_LE(p.display->LogAverage()[241], hi + 0.002);
    p.SetLong(kVrmDrawFFTSize, 16384);
    EXPECT_EQ(p.display->FFTSize(), 16384);
}

// A fader's value label: drawn beside its thumb after a drag, in the fader label's green, and gone once
// its 180 ticks have passed.
TEST(VerrimondDisplay, FaderLabelShowsBesideTheThumbThenGoes)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    p.SetLong(kVrmFaderEditMode, 0);
    p.Drag(Point{int16_t(RowFor(210)), int16_t(FaderX(12))}, {{FaderX(12), RowFor(210), 1}});
    ASSERT_EQ(p.GetFaders()[12], 210);
    ASSERT_EQ(p.display->LabelFader(), 12);
    p.DrawDisplay();
    EXPECT_FALSE(p.Snapshot("verrimond-fader-label").empty());
    // The label box ends 3 columns left of the thumb (13 k + 4 from the frame's left), its text row at the
    // thumb's bottom + 2 (272 - 210 + 2 rows below the frame's top): its text is bright green.
    const int right = kFrameLeft + 13 * 12 + 4 - 3, row = kFrameTop + 272 - 210 + 2;
    int greenish = 0;
    for (int h = right - 30; h < right; ++h)
        for (int v = row - 8; v <= row + 2; ++v) {
            const uint32_t px = p.Pixel(h, v);
            greenish += Green(px) > 2 * Red(px) + 20 && Green(px) > 2 * Blue(px) + 20 && Green(px) > 120;
        }
    EXPECT_GT(greenish, 10); // the text (the grid's green and the box are darker)
    SolvaneClock::AdvanceTicks(200);
    p.DrawDisplay();
    greenish = 0;
    for (int h = right - 30; h < right; ++h)
        for (int v = row - 8; v <= row + 2; ++v) {
            const uint32_t px = p.Pixel(h, v);
            greenish += Green(px) > 2 * Red(px) + 20 && Green(px) > 2 * Blue(px) + 20 && Green(px) > 120;
        }
    EXPECT_EQ(greenish, 0);
}

// Help mode: the help button switches it on, and every control but the logo then shows its own balloon
// under the pointer.
TEST(VerrimondHelp, EveryControlButTheLogoShowsItsBalloon)
{
    Panel p;
    ASSERT_TRUE(p.Ok());
    {
        StPort port(GetWindowPort(p.window));
        p.panel->Draw(nullptr);
    }
    const solvane_test::HelpRow rows[] = {
        {"KCSolvaneHelp", 1101, 6201},       {"KCPirelControl", 6000, 6202},
        {"KCVerrimondEditMode", 6004, 6203}, {"KCSolvaneKnobFloat", 6002, 6204},
        {"KCSolvaneKnobFloat", 6003, 6205},  {"KCSolvaneKnobFloat", 6010, 6206},
    };
    Rect help;
    p.panel->FindPellanFromID(1101)->GetFrame(&help);
    const Point button{int16_t((help.top + help.bottom) / 2), int16_t((help.left + help.right) / 2)};
    solvane_test::ExpectHelpBalloons(
        *p.panel, p.window, 129, rows, [&] { p.Drag(button, {}); }, 6004, "verrimond-help");
}
