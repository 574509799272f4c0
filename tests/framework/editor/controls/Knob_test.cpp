// The knob: which strip frame it draws for a value (the test strips are coloured by frame index), the
// turn bent so that the parameter's centre sits at half turn, and the drag: up or right turns it up,
// 150 pixels for the full turn (375 with Control), Option-click for the default, every step published
// between the touch and the release.
#include "ControlsFixture.h"

#include <cmath>

#include "framework/core/KorrinEditorLink.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"
#include "framework/editor/LongValueKnob.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SolvaneKnobFloat.h"

using namespace controls;

namespace
{

constexpr int32_t kDriveKnob = 1, kMixKnob = 2; // Drive 0..10 centre 2; Mix 0..100 centre 50

class KnobTest : public ControlsTest
{
protected:
    SolvaneKnobFloat* Knob(int32_t id) { return dynamic_cast<SolvaneKnobFloat*>(Control(id)); }
    Point Centre(int32_t id)
    {
        const Rect r = FrameOf(id);
        return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    }
    // The frame index the window shows at the knob's centre.
    int Shown(int32_t id)
    {
        const Point c = Centre(id);
        return IndexOf(Pixel(c.v, c.h));
    }
    // Sets a parameter as automation would and lets the panel's idle redraw it.
    void Automate(uint32_t id, float v)
    {
        host->GetSettings()->SetParamFloat(id, v);
        panel->Idle();
    }
};

TEST_F(KnobTest, TheKnobStripsAreLoadedByTheFirstDescriptionAndFreedWithTheLast)
{
    ASSERT_NE(gSolvaneKnobPict, nullptr);
    ASSERT_NE(gSolvaneMaskPict, nullptr);
    Rect bounds;
    GetPixBounds(gSolvaneKnobPict, &bounds);
    EXPECT_EQ(bounds.bottom, 2178);
    EXPECT_EQ(toolkit::ToolkitInfo::InstanceCount(), 1);
    auto* second = new toolkit::ToolkitInfo;
    PixMapHandle loaded = gSolvaneKnobPict;
    delete second;
    EXPECT_EQ(gSolvaneKnobPict, loaded) << "an instance remains: the strips stay";
}

TEST_F(KnobTest, TheFrameShownFollowsTheValueWithTheCentreAtHalfTurn)
{
    struct Row {
        int32_t knob;
        uint32_t parm;
        float value;
        int frame;
    };
    const Row rows[] = {
        {kMixKnob, toolkit::kMix, 0, 0},
        {kMixKnob, toolkit::kMix, 100, 32},
        {kMixKnob, toolkit::kMix, 50, 16},
        {kMixKnob, toolkit::kMix, 25, 8},
        {kMixKnob, toolkit::kMix, 74, 24},
        {kDriveKnob, toolkit::kDrive, 0, 0},
        {kDriveKnob, toolkit::kDrive, 10, 32},
        {kDriveKnob, toolkit::kDrive, 2, 16},
        // 0.5 of the range is 0.5 ^ (ln 0.5 / ln 0.2) = 0.742 of the turn: frame 24.
        {kDriveKnob, toolkit::kDrive, 5, 24},
    };
    for (const Row& row : rows) {
        Automate(row.parm, row.value);
        EXPECT_EQ(Shown(row.knob), row.frame) << "knob " << row.knob << " at " << row.value;
        EXPECT_EQ(Knob(row.knob)->FrameIndex(), row.frame);
    }
}

TEST_F(KnobTest, AroundTheMaskThePanelShowsThroughFromTheCapture)
{
    const Rect r = FrameOf(kMixKnob);
    WithShLibRes scope;
    PixMapHandle background = PictToPixMap(toolkit::kBackgroundPict, 32);
    ASSERT_NE(background, nullptr);
    for (Point p :
         {Point{int16_t(r.top + 1), int16_t(r.left + 1)}, Point{int16_t(r.bottom - 2), int16_t(r.right - 2)},
          Point{int16_t(r.top + 5), int16_t(r.left + 30)}})
        EXPECT_EQ(Pixel(p.v, p.h), QDGetPixel32(QDBits(background), p.h, p.v)) << p.v << "," << p.h;
    DisposePixMapAndBits(background);
}

TEST_F(KnobTest, TheDragTable)
{
    struct Row {
        const char* what;
        float start;
        std::vector<Point> moves; // relative to the press
        UInt32 modifiers;
        float end;
    };
    const Row rows[] = {
        {"150 pixels up turns it from min to max", 0, {{-50, 0}, {-100, 0}, {-150, 0}}, 0, 100},
        {"150 pixels right does too", 0, {{0, 75}, {0, 150}}, 0, 100},
        {"movement past the end is clamped", 0, {{-150, 0}, {-220, 30}}, 0, 100},
        {"10 right and 10 down leave it where it was", 30, {{10, 10}}, 0, 30},
        {"down and left turn it down", 60, {{15, 0}, {30, -30}}, 0, 20},
        {"with Control 150 pixels up is 40 % of the turn", 0, {{-150, 0}}, controlKey, 40},
        {"with Control 375 pixels up is the full turn", 0, {{-200, 0}, {-375, 0}}, controlKey, 100},
        {"Option-click gives the default and ignores the drag", 90, {{-100, 0}}, optionKey, 50},
    };
    for (const Row& row : rows) {
        Automate(toolkit::kMix, row.start);
        host->ClearCalls();
        const Point c = Centre(kMixKnob);
        std::vector<Point> path;
        for (Point m : row.moves)
            path.push_back(Point{int16_t(c.v + m.v), int16_t(c.h + m.h)});
        Drag(c, path, row.modifiers);
        const std::vector<float> values = Published(toolkit::kMix);
        ASSERT_FALSE(values.empty()) << row.what;
        EXPECT_FLOAT_EQ(values.back(), row.end) << row.what;
        EXPECT_FLOAT_EQ(host->GetSettings()->GetParamFloat(toolkit::kMix), row.end) << row.what;
        EXPECT_EQ(Order(toolkit::kMix), (std::vector<std::string>{"touch", "value", "release"})) << row.what;
        panel->Idle(); // the host's next idle shows the echoed value
        EXPECT_EQ(Shown(kMixKnob), int(std::lround(row.end / 100 * 32))) << row.what;
    }
}

TEST_F(KnobTest, EveryStepOfADragIsPublishedAsItHappens)
{
    Automate(toolkit::kMix, 0);
    host->ClearCalls();
    const Point c = Centre(kMixKnob);
    Drag(c, {{int16_t(c.v - 30), c.h},
             {int16_t(c.v - 60), c.h},
             {int16_t(c.v - 60), c.h},
             {int16_t(c.v - 90), c.h}});
    const std::vector<float> values = Published(toolkit::kMix);
    // 20, 40 and 60; the repeated position publishes nothing; the click's end publishes 60 once more.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(values[0], 20);
    EXPECT_FLOAT_EQ(values[1], 40);
    EXPECT_FLOAT_EQ(values[2], 60);
    EXPECT_FLOAT_EQ(values[3], 60);
    EXPECT_EQ(Shown(kMixKnob), 19) << "the host's idle inside the drag redrew the knob";
}

TEST_F(KnobTest, TheBentTurnPutsTheCentreHalfWayAlongTheDrag)
{
    Automate(toolkit::kDrive, 0);
    host->ClearCalls();
    const Point c = Centre(kDriveKnob);
    Drag(c, {{int16_t(c.v - 75), c.h}});
    EXPECT_NEAR(Published(toolkit::kDrive).back(), 2.0f, 1e-4f);
    EXPECT_EQ(Shown(kDriveKnob), 16);
}

TEST_F(KnobTest, AClickOutsideTheFramePublishesTheCurrentValueOnce)
{
    Automate(toolkit::kMix, 30);
    host->ClearCalls();
    Point outside{5, 5};
    Knob(kMixKnob)->DoClick(&outside, 0);
    EXPECT_EQ(Published(toolkit::kMix), std::vector<float>{30});
}

// A description whose parameters have the ranges and centres the knob must survive.
class OddRanges : public KorrinPlugInInfo
{
public:
    int32_t GetNumParameters(int32_t) override { return 5; }
    KorrinParm* GetParameter(int32_t index) override
    {
        struct Range {
            float min, max, centre;
        };
        const Range ranges[] = {{0, 10, 0}, {0, 10, 10}, {5, 5, 5}, {0, 10, 12}, {0, 10, 2.5f}};
        if (index < 0 || index >= 5) return nullptr;
        const Range r = ranges[index];
        auto* p = new FloatParm(uint32_t(index), r.min, r.min, r.max);
        p->SetCenterValue(r.centre);
        p->SetAutomatable(1);
        return p;
    }
};

TEST_F(KnobTest, ACentreNotInsideTheRangeGivesALinearKnobAndAnEmptyRangeDividesNothing)
{
    TestHost odd;
    odd.Install(new OddRanges);
    auto* oddPanel = new KorrinControl;
    oddPanel->IKorrinControl(&odd, kEmptyList, toolkit::kBackgroundPict);
    ASSERT_TRUE(oddPanel->IsReady());
    struct Row {
        uint32_t parm;
        double exponent;
    };
    for (Row row : {Row{0, 1.0}, Row{1, 1.0}, Row{2, 1.0}, Row{3, 1.0}, Row{4, 0.5}}) {
        SolvaneKnobFloat knob;
        Rect frame{0, 0, 60, 60};
        char rest[8] = "0";
        ASSERT_EQ(knob.IPellan(1, &frame, rest, oddPanel), 0);
        knob.SetPublicParamID(row.parm);
        knob.InitFromKCCInfo(0);
        EXPECT_DOUBLE_EQ(knob.GetExponent(), row.exponent) << "parameter " << row.parm;
        knob.GetPublicValue();
        EXPECT_TRUE(std::isfinite(knob.GetPosition())) << "parameter " << row.parm;
        EXPECT_GE(knob.FrameIndex(), 0);
        EXPECT_LE(knob.FrameIndex(), 32);
        odd.ClearCalls();
        knob.MakeValuePublic();
        ASSERT_EQ(odd.calls.size(), 1u);
        EXPECT_FLOAT_EQ(odd.calls[0].floatValue, row.parm == 2 ? 5.0f : 0.0f) << "parameter " << row.parm;
    }
    delete oddPanel;
}

TEST_F(KnobTest, TheLongKnobTruncatesTowardZero)
{
    struct Probe : LongValueKnob {
        void Turn(double position)
        {
            fPosition = position;
            MakeValuePublic();
        }
    };
    Probe knob;
    Rect frame{0, 0, 60, 60};
    char rest[8] = "0";
    ASSERT_EQ(knob.IPellan(3, &frame, rest, panel), 0);
    knob.SetPublicParamID(toolkit::kSteps); // long 0..10
    knob.InitFromKCCInfo(0);
    host->ClearCalls();
    knob.Turn(0.99);
    knob.Turn(0.5);
    ASSERT_EQ(host->calls.size(), 2u);
    EXPECT_EQ(host->calls[0].longValue, 9);
    EXPECT_EQ(host->calls[1].longValue, 5);
    knob.GetPublicValue();
    EXPECT_EQ(knob.GetLongValue(), 5);
    EXPECT_DOUBLE_EQ(knob.GetPosition(), 0.5);
}

} // namespace

// The editor library's link with the core: installed by the first panel, it is how the host deletes
// panels and how the descriptions' picture holders load the real strips from the bundle.
TEST_F(KnobTest, TheEditorLinkLoadsTheStripsForTheDescriptionsPictureHolders)
{
    ASSERT_NE(GetKorrinEditorLink(), nullptr);
    SolvaneDisposeKnobPictures(); // as if no description had loaded them yet
    {
        KnobPictureHolder description;
        ASSERT_NE(gSolvaneKnobPict, nullptr);
        ASSERT_NE(gSolvaneMaskPict, nullptr);
        Rect bounds;
        GetPixBounds(gSolvaneKnobPict, &bounds);
        EXPECT_EQ(bounds.bottom, 2178);
    }
    EXPECT_EQ(gSolvaneKnobPict, nullptr);
    EXPECT_EQ(gSolvaneMaskPict, nullptr);
    SolvaneLoadKnobPictures(SolvaneKnobFloat::kStripPict, SolvaneKnobFloat::kMaskPict); // the toolkit's again
}
