// Quintavel's controls on their own: the factory's keyword table, the speed slider's synced snap, the
// phase oval's geometry and the notch search against the phase of the all-pass sections worked out
// with complex arithmetic.
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/editor/PellanSimpleSlider.h"
#include "framework/editor/PellanSliderPlus.h"
#include "framework/editor/PellanSliderText.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"
#include "plugins/quintavel/editor/QTV_LFOChoice.h"
#include "plugins/quintavel/editor/QTV_LFOSpeedSlider.h"
#include "plugins/quintavel/editor/QTV_NotchDisplay.h"
#include "plugins/quintavel/editor/QTV_PhaseOval.h"
#include "plugins/quintavel/editor/QTV_StereoPhaseDifference.h"
#include "plugins/quintavel/editor/QuintavelControls.h"
#include "platform/toolbox/ui/Menus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <memory>
#include <typeinfo>
#include <vector>

namespace
{

TEST(QuintavelFactory, MatchesWholeKeywordsExactly)
{
    struct Row {
        const char* keyword;
        const std::type_info* type; // null: no control
    };
    const Row rows[] = {
        {"KCPellan", &typeid(PellanControl)},
        {"KCLFOSpeedSlider", &typeid(QTV_LFOSpeedSlider)},
        {"KCLFOChoice", &typeid(QTV_LFOChoice)},
        {"KCPhaseOval", &typeid(QTV_PhaseOval)},
        {"KCSliderPlus", &typeid(PellanSliderPlus)},
        {"KCSliderText", &typeid(PellanSliderText)},
        {"KCNotchDisplay", &typeid(QTV_NotchDisplay)},
        {"KCSolvaneCheckBox", &typeid(SolvaneCheckBox)},
        {"KCSolvaneHelp", &typeid(SolvaneHelpButton)},
        {"KCSolvaneKnobFloat", &typeid(SolvaneKnobFloat)},
        {"KCSimpleSlider", &typeid(PellanSimpleSlider)},
        {"KCStereoPhaseDifference", &typeid(QTV_StereoPhaseDifference)},
        {"KCSolvane", &typeid(SolvaneAboutLogo)}, // the logo, not a knob
        {"KCSolvaneKnob", nullptr},
        {"KCPellan ", nullptr}, // a trailing blank
        {" KCPellan", nullptr},
        {"kcpellan", nullptr}, // letter case
        {"KCPhaseoval", nullptr},
        {"KCLFOSpeed", nullptr},      // cut short
        {"KCNotchDisplayX", nullptr}, // too long
        {"KC", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyword);
        std::unique_ptr<PellanControl> c(QuintavelCreatePellan(row.keyword));
        if (!row.type) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        const PellanControl& control = *c;
        EXPECT_EQ(typeid(control), *row.type);
    }
    EXPECT_EQ(QuintavelCreatePellan(nullptr), nullptr);
}

// The resources the editor is built from, as the description names them for every layout.
TEST(QuintavelFactory, TheDescriptionNamesThePanelsResources)
{
    std::unique_ptr<KorrinPlugInInfo> info(CreatePlugInDescription());
    for (int32_t variant = 0; variant < 12; ++variant) {
        EXPECT_EQ(info->GetMainDLOG_ID(variant), 128);
        EXPECT_EQ(info->GetBackgroundPictID(variant), 5000);
    }
    EXPECT_EQ(info->GetAboutID(), 5001);
}

TEST(QuintavelLFOChoice, TheMenuListsTheFiveShapesInOrder)
{
    QTV_LFOChoice choice;
    MenuRef menu = choice.CreateMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuID(menu), 6001);
    ASSERT_EQ(CountMenuItems(menu), 5);
    const char* names[] = {"sine", "triangle", "sample & hold", "one shot sine", "one shot triangle"};
    for (int i = 0; i < 5; ++i) {
        Str255 text;
        GetMenuItemText(menu, MenuItemIndex(i + 1), text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), names[i]);
    }
    DisposeMenu(menu);
    // Without its picture the control has no rows to show (and divides nothing by zero).
    const Rect none = choice.StripRowFor(3);
    EXPECT_EQ(none.bottom - none.top, 0);
}

TEST(QuintavelSpeedSlider, SyncedSnapKeepsTheWholeAndFourThirdsCycles)
{
    // step in -> step out; remainder 0 and 4 (mod 7) stay.
    const int rows[][2] = {{0, 0}, {1, 0},   {2, 0},   {3, 4},   {4, 4},   {5, 4},   {6, 7},   {7, 7},
                           {9, 7}, {10, 11}, {12, 11}, {13, 14}, {35, 35}, {61, 60}, {62, 63}, {63, 63}};
    for (const auto& row : rows)
        EXPECT_EQ(QTV_LFOSpeedSlider::Snap(int16_t(row[0] * 3)), row[1] * 3) << "step " << row[0];
}

TEST(QuintavelPhaseOval, BallOffsetFollowsPositionAndDirection)
{
    struct Row {
        double p;
        int d;
        int x, y;
    };
    const Row rows[] = {
        {0.0, 1, 0, 16},
        {0.0, -1, 0, 15}, // sin(acos(-1)) is not quite 0    {0.5, 1, 103, 35},  {0.5, -1,
                          // 103, -3},
        {0.25, 1, 51, 32},
        {0.25, -1, 51, 0},
        {0.75, 1, 155, 32},
        {1.0, 1, 207, 16},
        {1.0, -1, 207, 16},
        {1.5, 1, 207, 16},
        {-0.2, -1, 0, 15},
        {std::nan(""), 1, 0, 16},
    };
    for (const Row& r : rows) {
        const Point o = QTV_PhaseOval::OffsetFor(r.p, r.d);
        EXPECT_EQ(o.h, r.x) << r.p << " " << r.d;
        EXPECT_EQ(o.v, r.y) << r.p << " " << r.d;
    }
}

// The section the notch bank computes for pole radius r at angle w0 (radians per sample): the
// all-pass with poles r e^(+-j w0) and zeros at the mirrored radius, scaled to unit gain at 0 Hz.
struct Section {
    float num[3], den[3];
};
Section MakeSection(double r, double w0)
{
    const double c = std::cos(w0), s = std::sin(w0);
    Section sec{};
    sec.den[0] = 1;
    sec.den[1] = float(-2 * r * c);
    sec.den[2] = float(r * r * c * c + r * r * s * s);
    const double n1 = -2 * c / r, n2 = (c / r) * (c / r) + (s / r) * (s / r);
    const double g = (1 + sec.den[1] + sec.den[2]) / (1 + n1 + n2);
    sec.num[0] = float(g);
    sec.num[1] = float(g * n1);
    sec.num[2] = float(g * n2);
    return sec;
}

// Where n equal sections in cascade have the phase -(2m + 1) pi, from the unwrapped phase of
// H(e^jw) in double precision on a fine grid.
std::vector<double> AnalyticNotches(const Section& s, int n)
{
    const int steps = 200000;
    std::vector<double> notches;
    double prevPhase = 0, prevW = 0, unwrapped = 0;
    for (int i = 1; i <= steps && int(notches.size()) < n; ++i) {
        const double w = M_PI * i / steps;
        const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
        const std::complex<double> h = (double(s.num[0]) + double(s.num[1]) * z1 + double(s.num[2]) * z2) /
                                       (double(s.den[0]) + double(s.den[1]) * z1 + double(s.den[2]) * z2);
        double step = std::arg(h) - std::remainder(unwrapped, 2 * M_PI);
        step = std::remainder(step, 2 * M_PI);
        unwrapped += step;
        const double target = -(2.0 * double(notches.size()) + 1.0) * M_PI;
        if (n * unwrapped <= target && n * prevPhase > target)
            notches.push_back(prevW +
                              (w - prevW) * (target - n * prevPhase) / (n * unwrapped - n * prevPhase));
        prevPhase = unwrapped;
        prevW = w;
    }
    return notches;
}

TEST(QuintavelNotchDisplay, FindsTheNotchesOfTheCascade)
{
    const float step = float(M_PI) / 407.0f; // a 352-pixel display at 48 kHz
    struct Row {
        int n;
        double r, w0;
    };
    const Row rows[] = {
        {1, 0.83, 0.4}, {3, 0.83375, 0.275}, {3, 0.99, 1.9}, {24, 0.9, 0.3 * M_PI}, {24, 0.55, 0.1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "n " << row.n << " r " << row.r << " w0 " << row.w0);
        const Section s = MakeSection(row.r, row.w0);
        const std::vector<double> expected = AnalyticNotches(s, row.n);
        ASSERT_EQ(int(expected.size()), row.n);
        std::vector<float> found(size_t(row.n), -1.0f);
        EXPECT_EQ(QTV_NotchDisplay::FindNotches(s.num, s.den, found.data(), row.n, step), row.n);
        for (int m = 0; m < row.n; ++m) // the first grid point past the crossing
            EXPECT_NEAR(found[size_t(m)], expected[size_t(m)] + step / 2, step / 2 + 2e-4) << "notch " << m;
    }
}

TEST(QuintavelNotchDisplay, PhaseStaysFoldedAndUnfoundPositionsKeepTheirValues)
{
    const Section s = MakeSection(0.8, 1.0);
    for (float w = 0; w < 3.14f; w += 0.01f) {
        const float phase = QTV_NotchDisplay::CalcPhase(s.num, s.den, w);
        EXPECT_LE(phase, 0.0f);
        EXPECT_GE(phase, -6.2831855f);
    }
    // A search too coarse to reach the later crossings stops early and leaves the rest alone.
    float positions[3] = {-1, -1, -1};
    const int found = QTV_NotchDisplay::FindNotches(s.num, s.den, positions, 3, 1.2f);
    EXPECT_LT(found, 3);
    EXPECT_EQ(positions[2], -1.0f);
    // No step, no count, NaN coefficients: nothing found, nothing written, no endless loop.
    EXPECT_EQ(QTV_NotchDisplay::FindNotches(s.num, s.den, positions, 3, 0.0f), 0);
    EXPECT_EQ(QTV_NotchDisplay::FindNotches(s.num, s.den, positions, 0, 0.01f), 0);
    const float nan[3] = {std::nanf(""), 0, 0};
    float kept[2] = {5, 6};
    EXPECT_EQ(QTV_NotchDisplay::FindNotches(nan, s.den, kept, 2, 0.01f), 0);
    EXPECT_EQ(kept[0], 5.0f);
}

} // namespace
