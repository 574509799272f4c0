// The check box and the help button: the toggle on the mouse-down and what it shows, and the help
// button's armed press, which switches the panel's help mode only when released inside.
#include "ControlsFixture.h"

#include "framework/core/KorrinSettings.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"

using namespace controls;

namespace
{

// Control numbers the fixture's panel uses to find the frames of the check box and the help
// button.
constexpr int32_t kCheckBox = 6, kHelp = 9;

class ButtonsTest : public ControlsTest
{
public:
    // True when the window shows picture id exactly over the control's frame.
    bool Shows(int32_t control, int16_t id)
    {
        // The scope is held while the picture is loaded and converted to 32 bits.
        WithShLibRes scope;
        PixMapHandle picture = PictToPixMap(id, 32);
        // A picture that cannot be loaded counts as not shown.
        if (!picture) return false;
        const Rect r = FrameOf(control);
        bool same = true;
        for (int v = r.top; v < r.bottom && same; ++v)
            for (int h = r.left; h < r.right && same; ++h)
                same = Pixel(v, h) == QDGetPixel32(QDBits(picture), h - r.left, v - r.top);
        DisposePixMapAndBits(picture);
        return same;
    }

protected:
    Point Inside(int32_t control)
    {
        const Rect r = FrameOf(control);
        // The centre of the control's frame, vertical first as Point requires.
        return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    }
};

TEST_F(ButtonsTest, TheCheckBoxTogglesOnTheMouseDownAndShowsItsState)
{
    EXPECT_TRUE(Shows(kCheckBox, 7060)) << "Enable starts on";
    host->ClearCalls();
    // A press and release with no moves: the check box acts on the mouse-down, publishing 0
    // between the touch and the release.
    Drag(Inside(kCheckBox), {});
    EXPECT_EQ(Published(toolkit::kEnable), std::vector<float>{0});
    EXPECT_EQ(Order(toolkit::kEnable), (std::vector<std::string>{"touch", "value", "release"}));
    EXPECT_TRUE(Shows(kCheckBox, 7061));
    host->ClearCalls();
    Drag(Inside(kCheckBox), {});
    EXPECT_EQ(Published(toolkit::kEnable), std::vector<float>{1});
    EXPECT_TRUE(Shows(kCheckBox, 7060));
}

TEST_F(ButtonsTest, AnyValueButZeroIsOnAndTheNextClickGivesZero)
{
    SolvaneCheckBox box; // on a long parameter with room for a 2: Steps, 0..10
    Rect frame = FrameOf(kCheckBox);
    char rest[4] = "0";
    ASSERT_EQ(box.IPellan(6, &frame, rest, panel), 0);
    box.SetPublicParamID(toolkit::kSteps);
    // Set up by hand on Steps rather than Enable, so the stored value can be 2 instead of 0 or 1.
    box.InitFromKCCInfo(0);
    host->GetSettings()->SetParamLong(toolkit::kSteps, 2);
    box.GetPublicValue();
    box.Draw();
    EXPECT_TRUE(Shows(kCheckBox, 7060));
    host->ClearCalls();
    Point p = Inside(kCheckBox);
    box.DoClick(&p, 0);
    ASSERT_EQ(host->calls.size(), 1u);
    // Exactly one call is expected, carrying 0: a value of 2 counts as on and the click turns it
    // off.
    EXPECT_EQ(host->calls[0].longValue, 0);
    EXPECT_TRUE(Shows(kCheckBox, 7061));
}

TEST_F(ButtonsTest, TheHelpButtonSwitchesHelpModeOnAReleaseInside)
{
    EXPECT_TRUE(Shows(kHelp, 6035));
    Drag(Inside(kHelp), {});
    EXPECT_EQ(panel->GetHelp(), 1);
    EXPECT_TRUE(Shows(kHelp, 6036));
    EXPECT_TRUE(host->calls.empty()) << "it uses no parameter";
    // A move of 3 pixels that stays inside the button still counts as a release inside, so help
    // turns back off.
    Drag(Inside(kHelp), {{Inside(kHelp).v, int16_t(Inside(kHelp).h + 3)}});
    EXPECT_EQ(panel->GetHelp(), 0);
    EXPECT_TRUE(Shows(kHelp, 6035));
}

TEST_F(ButtonsTest, ReleasingTheHelpButtonOutsideChangesNothing)
{
    for (int32_t mode : {0, 1}) {
        panel->SetHelp(mode);
        panel->Draw(nullptr);
        const Point in = Inside(kHelp);
        // The mouse leaves by 40 pixels across, then 40 down, and is released there, so help mode
        // must stay as it was.
        Drag(in, {{in.v, int16_t(in.h + 40)}, {int16_t(in.v + 40), int16_t(in.h + 40)}});
        EXPECT_EQ(panel->GetHelp(), mode);
        EXPECT_TRUE(Shows(kHelp, mode ? 6036 : 6035)) << "redrawn in its current mode";
    }
}

TEST_F(ButtonsTest, AHelpPressShowsTheOtherStateOnlyWhileTheMouseIsInside)
{
    struct Look {
        ButtonsTest* test;
        std::vector<bool> showsOn;
        // Called during tracking; each call records whether the window shows the pressed picture
        // 6036 at that moment.
        static void Peek(void* data)
        {
            auto* l = static_cast<Look*>(data);
            l->showsOn.push_back(l->test->Shows(kHelp, 6036));
        }
    } look{this, {}};
    SolvaneEvents::SetTrackingIdleHook(Look::Peek, &look);
    const Point in = Inside(kHelp);
    const Point out{in.v, int16_t(in.h + 60)};
    Post(kEventMouseDragged, out, 3);
    Post(kEventMouseDragged, in, 6);
    Post(kEventMouseUp, in, 9);
    Press(in);
    SolvaneEvents::SetTrackingIdleHook(nullptr, nullptr);
    // Armed (on shown), outside (off shown), back inside (on shown), released: help on.
    auto on = std::find(look.showsOn.begin(), look.showsOn.end(), true);
    auto off = std::find(on, look.showsOn.end(), false);
    auto again = std::find(off, look.showsOn.end(), true);
    EXPECT_EQ(on, look.showsOn.begin()) << "armed at once";
    EXPECT_NE(off, look.showsOn.end()) << "disarmed outside";
    EXPECT_NE(again, look.showsOn.end()) << "armed again inside";
    EXPECT_EQ(panel->GetHelp(), 1);
}

} // namespace
