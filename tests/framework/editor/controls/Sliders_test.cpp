// The three sliders under scripted mice and injected ticks: the simple slider's rounding and snap, the
// slider plus's 1..286 travel and grab point, the text slider's areas, click precedence, auto-repeat
// and typed text; and the ranges and frames that could divide by zero.
#include "ControlsFixture.h"

#include "framework/core/KorrinSettings.h"
#include "framework/editor/PellanSimpleSlider.h"
#include "framework/editor/PellanSliderPlus.h"
#include "framework/editor/PellanSliderText.h"
#include "platform/toolbox/Memory.h"

using namespace controls;

namespace
{

// Control IDs of the toolkit panel's three sliders. Each test looks them up with As, and the
// comments in the section headers give each one's parameter range and frame.
constexpr int32_t kStepsSlider = 3, kPositionSlider = 4, kOffsetSlider = 5;

class SlidersTest : public ControlsTest
{
protected:
    // The dynamic_cast yields null when the control with that ID is of another class, so the tests
    // assert non-null before they use the result.
    template <class T> T* As(int32_t id) { return dynamic_cast<T*>(Control(id)); }
    void Automate(uint32_t id, float v)
    {
        // Steps is a long parameter, so its value goes through SetParamLong, and int32_t truncates
        // the float (7.9 would become 7). The other parameters are stored as floats.
        if (host->GetSettings()->GetParamType(id) == kParmTypeFloat)
            host->GetSettings()->SetParamFloat(id, v);
        else
            host->GetSettings()->SetParamLong(id, int32_t(v));
        // The idle redraws the control at the new value. Clearing the calls afterwards leaves only
        // what the following click publishes in host->calls.
        panel->Idle();
        host->ClearCalls();
    }
    // A click held for `ticks` at p: down now, up `ticks` later.
    void Hold(Point p, UInt32 ticks)
    {
        // The mouse-up is queued before Press because Press hands the rest of the script to the
        // control's DoClick. The control therefore sees the button held from tick 0 until `ticks`,
        // with no drag in between.
        Post(kEventMouseUp, p, ticks);
        Press(p);
    }
    // Reads the value as a float even for long parameters, which is enough for the end-clamp
    // checks.
    float Value(uint32_t id) { return host->GetSettings()->GetParamFloat(id); }
};

// ---- Simple slider (Steps: long 0..10, frame 320..438, travel 100) ----------------------------------

TEST_F(SlidersTest, SimpleSliderRoundsTheDropAndSnapsTheThumbToTheValue)
{
    auto* slider = As<PellanSimpleSlider>(kStepsSlider);
    ASSERT_NE(slider, nullptr);
    // The travel is the frame width less 18, so 438 - 320 - 18 gives 100. The zero-travel test
    // below builds 18- and 10-pixel frames to get zero and negative travel.
    EXPECT_EQ(slider->GetTravel(), 100);
    struct Row {
        const char* what;
        int start;
        std::vector<int> path; // mouse h, panel coordinates
        int published, offset;
    };
    // A trace of row one: the thumb starts at offset 40, so it covers 360..378, and 383 lies to
    // its right. Centring the thumb gives 383 - 320 - 9 = 54, which rounds to 5 of 10 steps, so
    // the thumb snaps to offset 50. Row two gives 325 - 329 = -4, clamped to 0. Row four gives 55,
    // and 5.5 rounds up to 6.
    const Row rows[] = {
        {"a click right of the thumb puts its centre under the mouse: offset 54 rounds to 5",
         4,
         {383},
         5,
         50},
        {"a click within 9 pixels of the left edge: offset 0, the minimum", 7, {325}, 0, 0},
        {"a drag past the right end stops at the maximum", 2, {340, 400, 470}, 10, 100},
        {"offset 55 rounds up to 6", 0, {384}, 6, 60},
    };
    for (const Row& row : rows) {
        Automate(toolkit::kSteps, float(row.start));
        std::vector<Point> path;
        for (int h : row.path)
            path.push_back(Point{103, int16_t(h)});
        // The first point is the press and the rest is the drag path. Drag releases at the last
        // point, or at the press point when the path is empty.
        Drag(path.front(), std::vector<Point>(path.begin() + 1, path.end()));
        const std::vector<float> values = Published(toolkit::kSteps);
        ASSERT_FALSE(values.empty()) << row.what;
        // Published turns long puts into floats, so the value is converted back to int here.
        EXPECT_EQ(int(values.back()), row.published) << row.what;
        EXPECT_EQ(slider->GetThumbOffset(), row.offset) << row.what;
        // The whole click must give one touch, then values (which Order folds into one entry),
        // then one release.
        EXPECT_EQ(Order(toolkit::kSteps), (std::vector<std::string>{"touch", "value", "release"}))
            << row.what;
    }
}

TEST_F(SlidersTest, SimpleSliderPrintsItsValueOnTheThumb)
{
    Automate(toolkit::kSteps, 7);
    const Rect thumb = As<PellanSimpleSlider>(kStepsSlider)->GetThumbRect();
    // At value 7 with a travel of 100, the offset is 70, so the thumb starts at 320 + 70.
    EXPECT_EQ(thumb.left, 320 + 70);
    int dark = 0;
    for (int v = thumb.top; v < thumb.bottom; ++v)
        for (int h = thumb.left; h < thumb.right; ++h)
            dark += (Pixel(v, h) & 0xFF) < 0x40;
    EXPECT_GT(dark, 4) << "the digit is drawn in black on the light thumb";
}

// ---- Slider plus (Position: float 1..286, frame 26..327) ------------------------------------------

TEST_F(SlidersTest, SliderPlusTable)
{
    auto* slider = As<PellanSliderPlus>(kPositionSlider);
    ASSERT_NE(slider, nullptr);
    struct Row {
        const char* what;
        float start;
        std::vector<int> path;
        float published;
    };
    // The offset equals the value, and the thumb's left edge sits at frame.left + offset. Row one
    // starts with the thumb at 169. A click at 86 misses it, and placing the left edge 7 pixels
    // left of the mouse gives 86 - 7 - 26 = 53. Row two grabs the thumb 4 pixels in, at 130
    // against a left edge of 126. Moving to 150 puts the left edge at 146, so the value is 120.
    const Row rows[] = {
        {"a click off the thumb puts its left edge 7 pixels left of the mouse", 143, {26 + 60}, 53},
        {"a drag on the thumb keeps the grab point", 100, {26 + 104, 26 + 124}, 120},
        {"dragged past the left end: 1", 100, {26 + 104, 26 - 50}, 1},
        {"dragged past the right end: 286, not 287", 100, {26 + 104, 26 + 400}, 286},
    };
    for (const Row& row : rows) {
        Automate(toolkit::kPosition, row.start);
        std::vector<Point> path;
        for (int h : row.path)
            path.push_back(Point{191, int16_t(h)});
        Drag(path.front(), std::vector<Point>(path.begin() + 1, path.end()));
        const std::vector<float> values = Published(toolkit::kPosition);
        ASSERT_FALSE(values.empty()) << row.what;
        EXPECT_FLOAT_EQ(values.back(), row.published) << row.what;
        panel->Idle();
        // The idle redraw brings the thumb offset in line with the published value.
        EXPECT_EQ(slider->GetThumbOffset(), int(row.published)) << row.what;
    }
}

TEST_F(SlidersTest, SliderPlusIsRedrawnByTheIdleThatRunsDuringTheDrag)
{
    Automate(toolkit::kPosition, 100);
    // Each centre is frame left + value + 7, half of the 14-pixel width implied by the 7-pixel
    // grab rule above.
    const int row = 191, oldCentre = 26 + 100 + 7, newCentre = 26 + 250 + 7;
    const uint32_t thumb = Pixel(row, oldCentre), track = Pixel(row, newCentre);
    // The thumb and track colours must differ, or the checks after the drag could not tell whether
    // the thumb moved.
    ASSERT_NE(thumb, track);
    Drag(Point{int16_t(row), int16_t(oldCentre)}, {{int16_t(row), int16_t(newCentre)}});
    // The release is not followed by an idle here, so the new picture can only come from the idle
    // that ran while the drag was being tracked.
    EXPECT_EQ(Pixel(row, newCentre), thumb);
    EXPECT_EQ(Pixel(row, oldCentre), track);
}

// ---- Text slider (Offset: float -5..5, frame 26..434; track 52..352, zero 196..208, '+' 360..377,
// '-' 26..43, read-out 384..434) ------------------------------------------------------------------

TEST_F(SlidersTest, TextSliderAreasAndTheirPrecedence)
{
    auto* slider = As<PellanSliderText>(kOffsetSlider);
    ASSERT_NE(slider, nullptr);
    struct Row {
        const char* what;
        float start;
        int h;
        float published;
    };
    // The 300-pixel track maps -5..5 at 30 pixels per unit. A click at 52 + 75 therefore gives -5
    // + 75/30 = -2.5. The value -99 marks a row that must publish nothing.
    const Row rows[] = {
        {"the zero mark publishes 0", 3.5f, 202, 0.0f},
        {"a click on the track jumps there", 0.0f, 52 + 75, -2.5f},
        // At 0.05 the thumb (offset 151, pixels 196..209) covers the zero mark: the thumb wins, and
        // keeps its grab point, so the value stays at the thumb's offset.
        {"the thumb comes before the zero mark", 0.05f, 205, -5.0f + 151.0f / 30.0f},
        {"the read-out takes no click", 1.0f, 400, -99.0f},
    };
    for (const Row& row : rows) {
        Automate(toolkit::kOffset, row.start);
        // An empty path presses and releases at the same point, which makes a plain click.
        Drag(Point{249, int16_t(row.h)}, {});
        const std::vector<float> values = Published(toolkit::kOffset);
        if (row.published == -99.0f) {
            EXPECT_TRUE(values.empty()) << row.what;
            continue;
        }
        ASSERT_FALSE(values.empty()) << row.what;
        EXPECT_NEAR(values.back(), row.published, 1e-5f) << row.what;
    }
}

TEST_F(SlidersTest, TextSliderStepsWhileHeldByTicks)
{
    // First step one tick after the press (0.001), the second 10 ticks after it, then one per tick
    // (0.003 each), for as long as the button is held.
    struct Row {
        UInt32 held;
        size_t steps;
    };
    // The steps fall at ticks 1, 11, 12, 13 and 14. A hold of 1 tick gives none, 2 and 11 ticks
    // give one, 12 gives two, and 15 gives five. Pixel 368 lies in the '+' area.
    for (Row row : {Row{1, 0}, Row{2, 1}, Row{11, 1}, Row{12, 2}, Row{15, 5}}) {
        Automate(toolkit::kOffset, 1.0f);
        Hold(Point{249, 368}, row.held);
        const std::vector<float> values = Published(toolkit::kOffset);
        EXPECT_EQ(values.size(), row.steps) << "held " << row.held << " ticks";
        if (row.steps >= 1) {
            EXPECT_NEAR(values[0], 1.001f, 1e-6f);
        }
        if (row.steps >= 2) {
            // The second step adds 0.003 to the first, so 1.001 becomes 1.004. Five steps reach
            // 1.001 + 4 × 0.003 = 1.013.
            EXPECT_NEAR(values[1], 1.004f, 1e-6f);
        }
        if (row.steps == 5) {
            EXPECT_NEAR(values[4], 1.013f, 1e-5f);
        }
    }
}

TEST_F(SlidersTest, TextSliderPlusAndMinusStopAtTheEnds)
{
    Automate(toolkit::kOffset, 4.99f);
    // Holding for 60 ticks makes dozens of 0.003 steps from 4.99, far past the end, so the value
    // must stop at 5. Both the last put and the stored setting are checked.
    Hold(Point{249, 368}, 60);
    EXPECT_FLOAT_EQ(Published(toolkit::kOffset).back(), 5.0f);
    EXPECT_FLOAT_EQ(Value(toolkit::kOffset), 5.0f);
    Automate(toolkit::kOffset, -4.99f);
    // Pixel 34 lies in the '-' area (26..43).
    Hold(Point{249, 34}, 60);
    EXPECT_FLOAT_EQ(Published(toolkit::kOffset).back(), -5.0f);
}

TEST_F(SlidersTest, TextSliderShowsItsValueInWhite)
{
    Automate(toolkit::kOffset, 2.5f);
    const Rect text = As<PellanSliderText>(kOffsetSlider)->GetTextRect();
    int white = 0;
    for (int v = text.top; v < text.bottom; ++v)
        for (int h = text.left; h < text.right; ++h)
            white += (Pixel(v, h) & 0xFF) > 0xC0 && ((Pixel(v, h) >> 16) & 0xFF) > 0xC0;
    EXPECT_GT(white, 10);
    // The value 2.5 sits 7.5 units above the minimum, and 7.5 × 30 gives offset 225.
    EXPECT_EQ(As<PellanSliderText>(kOffsetSlider)->GetThumbOffset(), 225);
}

TEST_F(SlidersTest, TextSliderTypedText)
{
    auto* slider = As<PellanSliderText>(kOffsetSlider);
    struct Check {
        const char* text;
        bool accepted;
    };
    // Accepted texts have digits, at most one point and a minus only at the front. The empty text
    // is also accepted.
    for (Check c : {Check{"12.5", true}, Check{"-3", true}, Check{"", true}, Check{"1.2.3", false},
                    Check{"--3", false}, Check{"3-", false}, Check{"4a", false}}) {
        char buffer[64];
        std::strcpy(buffer, c.text);
        char* text = buffer;
        EXPECT_EQ(slider->CheckEditText(&text), c.accepted) << c.text;
    }
    struct Entry {
        std::string text;
        float value;
    };
    // The value 100 is clamped to the maximum of 5.
    for (const Entry& e : {Entry{"2.5", 2.5f}, Entry{"-1.25", -1.25f}, Entry{"100", 5.0f},
                           // Only the first 31 characters are read: 31 zeros, then a 4 that is cut.
                           Entry{std::string(31, '0') + "4", 0.0f}}) {
        Automate(toolkit::kOffset, 1.0f);
        std::vector<char> buffer(e.text.begin(), e.text.end());
        buffer.push_back(0);
        char* text = buffer.data();
        slider->SetValueFromText(&text);
        ASSERT_FALSE(Published(toolkit::kOffset).empty()) << e.text;
        EXPECT_FLOAT_EQ(Published(toolkit::kOffset).back(), e.value) << e.text;
    }
    unsigned char initial[256];
    Automate(toolkit::kOffset, -0.12f);
    slider->GetPublicValue();
    slider->GetInitialText(initial);
    // The value is shown without a leading zero before the point.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(initial + 1), initial[0]), "-.12");
}

// ---- Ranges and frames that would divide by zero ---------------------------------------------------

class EmptyRanges : public KorrinPlugInInfo
{
public:
    int32_t GetNumParameters(int32_t) override { return 2; }
    KorrinParm* GetParameter(int32_t index) override
    {
        // Each parameter has equal minimum, default and maximum (long 3 and float 2), so its range
        // has zero width.
        KorrinParm* p = index == 0   ? static_cast<KorrinParm*>(new LongParm(0, 3, 3, 3))
                        : index == 1 ? static_cast<KorrinParm*>(new FloatParm(1, 2, 2, 2))
                                     : nullptr;
        if (p) p->SetAutomatable(1);
        return p;
    }
};

TEST_F(SlidersTest, ZeroTravelOrAnEmptyRangeGivesOffsetZeroAndNoMovement)
{
    TestHost other;
    other.Install(new EmptyRanges);
    auto* otherPanel = new KorrinControl;
    // This panel is built from the empty layout, so it holds no controls. It only gives the
    // sliders an owner whose parameters have empty ranges.
    otherPanel->IKorrinControl(&other, kEmptyList, toolkit::kBackgroundPict);
    ASSERT_TRUE(otherPanel->IsReady());
    // Its window is set to the test window, so that the sliders have a port to draw into.
    otherPanel->SetWindow(GetWindowPort(window));
    struct Row {
        const char* what;
        int width;
        uint32_t parm;
    };
    for (Row row : {Row{"simple slider of 18 pixels (no travel), steps 0..10", 18, toolkit::kSteps},
                    Row{"simple slider of 10 pixels (negative travel), steps 0..10", 10, toolkit::kSteps},
                    Row{"simple slider on an empty range", 118, 0}}) {
        // Parameter 0 is the long empty range on the other panel. The other rows use Steps on the
        // toolkit panel.
        KorrinControl* owner = row.parm == 0 ? otherPanel : panel;
        PellanSimpleSlider slider;
        Rect frame{50, 20, 68, int16_t(20 + row.width)};
        char rest[4] = "0";
        ASSERT_EQ(slider.IPellan(1, &frame, rest, owner), 0);
        slider.SetPublicParamID(row.parm);
        slider.InitFromKCCInfo(0);
        slider.GetPublicValue();
        EXPECT_EQ(slider.GetThumbOffset(), 0) << row.what;
        host->ClearCalls();
        other.ClearCalls();
        // These events are queued before DoClick, which tracks them as one drag and release.
        Post(kEventMouseDragged, Point{59, 60}, 1);
        Post(kEventMouseUp, Point{59, 60}, 2);
        Point p{59, int16_t(20 + row.width / 2)};
        slider.DoClick(&p, 0);
        EXPECT_EQ(slider.GetThumbOffset(), 0) << row.what;
        const std::vector<TestHost::Call>& calls = row.parm == 0 ? other.calls : host->calls;
        // Any value published is the minimum, 3 for the empty range and 0 for Steps. A row that
        // publishes nothing passes this check.
        for (const TestHost::Call& c : calls)
            EXPECT_EQ(c.longValue, row.parm == 0 ? 3 : 0) << row.what << ": the minimum";
    }
    // A 100-pixel frame is too narrow for the track that the 408-pixel toolkit frame has between
    // its '-' and '+' areas.
    for (Row row : {Row{"text slider of 100 pixels (no track)", 100, toolkit::kOffset},
                    Row{"text slider on an empty range", 408, 1}}) {
        KorrinControl* owner = row.parm == 1 ? otherPanel : panel;
        PellanSliderText slider;
        Rect frame{50, 20, 68, int16_t(20 + row.width)};
        char rest[4] = "0";
        ASSERT_EQ(slider.IPellan(1, &frame, rest, owner), 0);
        slider.SetPublicParamID(row.parm);
        slider.InitFromKCCInfo(0);
        slider.GetPublicValue();
        EXPECT_EQ(slider.GetThumbOffset(), 0) << row.what;
        // Publishing must not move the thumb either.
        slider.MakeValuePublic();
        EXPECT_EQ(slider.GetThumbOffset(), 0) << row.what;
        const float before = slider.GetValue();
        // Only a release is queued, so the click in the track ends at tick 2.
        Post(kEventMouseUp, Point{59, 90}, 2);
        Point p{59, 80}; // in the track area of a wide frame
        slider.DoClickInSlider(&p, false);
        EXPECT_EQ(slider.GetValue(), before) << row.what << ": no movement";
        EXPECT_EQ(slider.GetThumbOffset(), 0) << row.what;
        SolvaneEvents::Reset();
    }
    delete otherPanel;
}

} // namespace
