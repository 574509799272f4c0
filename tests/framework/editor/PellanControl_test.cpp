// The control base: item text parsing, hiding in 32 bits, offscreens, the help balloon and GetMouse
// from any port and origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "TestPanel.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PellanControl.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

using namespace testpanel;

namespace
{

// Each row gives the text after the item's ID. IPellan reads the number before the first comma as
// the help picture ID, skipping a leading space and stopping at the first non-digit, and rewrites
// the buffer to what follows that comma. So " 12x,a" gives 12 and "a", and ",7" gives no help
// picture but keeps "7". The remaining checks are the defaults every row's control starts with.
TEST(PellanControl, IPellanSplitsTheHelpPictureFromTheExtraText)
{
    struct Row {
        const char* rest;
        int16_t help;
        const char* extra;
    };
    for (Row row : {Row{"6001", 6001, ""}, Row{"", 0, ""}, Row{",7", 0, "7"}, Row{"6001,3,4", 6001, "3,4"},
                    Row{" 12x,a", 12, "a"}}) {
        PellanControl c;
        // IPellan writes into the text, so each row's literal is first copied to a writable
        // buffer.
        char rest[256];
        std::strcpy(rest, row.rest);
        Rect frame{1, 2, 3, 4};
        EXPECT_EQ(c.IPellan(7, &frame, rest, nullptr), 0);
        EXPECT_EQ(c.GetHelpPictResID(), row.help) << row.rest;
        EXPECT_STREQ(rest, row.extra) << row.rest;
        EXPECT_EQ(c.GetPellanID(), 7);
        EXPECT_EQ(c.GetPublicParamID(), 0x5F5F5F5Fu);
        EXPECT_FALSE(c.ReceivesClick());
        EXPECT_TRUE(c.Enabled());
    }
}

// Item text splits at commas into keyword, ID and rest. The keyword keeps any trailing space, the
// ID may be negative, a missing ID reads as 0, and a trailing comma leaves an empty rest.
TEST(PellanControl, ParseDITLItemSplitsKeywordIDAndRest)
{
    struct Row {
        const char* text;
        const char* keyword;
        int32_t id;
        const char* rest;
    };
    for (Row row : {Row{"KCPellan", "KCPellan", 0, ""}, Row{"KCKnob,12", "KCKnob", 12, ""},
                    Row{"KCKnob,12,6001,3,4", "KCKnob", 12, "6001,3,4"}, Row{"", "", 0, ""},
                    Row{"KCKnob ,-3,", "KCKnob ", -3, ""}}) {
        // The buffer is zeroed and aligned so it can stand in for a DITLStruct whose data holds
        // the row's text; dataLength is a single byte, which every row's text fits.
        alignas(4) char buffer[200] = {};
        auto* item = reinterpret_cast<DITLStruct*>(buffer);
        item->itemType = 8;
        item->dataLength = uint8_t(std::strlen(row.text));
        std::memcpy(item->data, row.text, item->dataLength);
        char keyword[256], rest[256];
        // Starting at -99 shows that ParseDITLItem writes 0 when the text has no ID, rather than
        // leaving the variable alone.
        int32_t id = -99;
        ParseDITLItem(item, keyword, &id, rest);
        EXPECT_STREQ(keyword, row.keyword) << row.text;
        EXPECT_EQ(id, row.id) << row.text;
        EXPECT_STREQ(rest, row.rest) << row.text;
    }
}

// Hide moves the 32-bit frame 30000 down and right. For top 29999 that gives 59999, which does not
// fit in 16 bits: the 16-bit frame saturates at 32767 while the 32-bit one keeps the exact value,
// and 2767 lands on 32767 exactly. A second Hide must not move it again, and two Shows bring back
// the original frame.
TEST(PellanControl, HideAndShowWorkIn32BitsAndAreIdempotent)
{
    for (int16_t top : {int16_t(10), int16_t(2767), int16_t(29999)}) {
        PellanControl c;
        char rest[1] = {0};
        Rect frame{top, 20, int16_t(top + 10), 40};
        c.IPellan(1, &frame, rest, nullptr);
        c.Hide();
        QDRect32 r;
        c.GetFrame32(&r);
        EXPECT_EQ(r.top, top + 30000);
        EXPECT_EQ(r.left, 30020);
        EXPECT_FALSE(c.IsVisible());
        Rect shown;
        c.GetFrame(&shown);
        EXPECT_EQ(shown.top, int16_t(std::min(top + 30000, 32767))); // saturated, still outside
        c.Hide();
        c.GetFrame32(&r);
        EXPECT_EQ(r.top, top + 30000);
        c.Show();
        c.Show();
        c.GetFrame(&shown);
        EXPECT_EQ(shown.top, top);
        EXPECT_EQ(shown.left, 20);
        EXPECT_TRUE(c.IsVisible());
    }
}

// Builds a KorrinControl panel from the testpanel_control bundle and gives it a plain window made
// with frame (200, 300)-(400, 600). The clock and event queue are reset so that mouse positions
// come only from the test.
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SolvaneClock::UseSimulated(0);
        SolvaneEvents::Reset();
        savedRes = CurResFile();
        ref = MakeBundle(std::string(SOLVANE_BINARY_DIR) + "/testpanel_control");
        ASSERT_GT(ref, 0);
        host.Install(new TestPanelInfo);
        panel = new KorrinControl;
        panel->IKorrinControl(&host, 128, 128);
        Rect frame{200, 300, 400, 600};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, 0, &frame, &window), noErr);
        panel->SetWindow(GetWindowPort(window));
    }
    // The panel is deleted while its window and resource file are still open; then the earlier
    // resource file is made current again.
    void TearDown() override
    {
        delete panel;
        DisposeWindow(window);
        CloseResFile(ref);
        UseResFile(savedRes);
    }
    PanelHost host;
    KorrinControl* panel = nullptr;
    WindowRef window = nullptr;
    int16_t ref = 0, savedRes = 0;
};

// The global mouse (v 250, h 350) less the window's top-left (200, 300) is (50, 50); with origin v
// -40, h -30 it becomes (10, 20). The loop runs once with the window current and once with an
// unrelated GWorld current. The answer must not change, and GetMouse must leave the same port
// current as before.
TEST_F(ControlTest, GetMouseIsInPanelCoordinatesFromAnyPortAndOrigin)
{
    PellanControl* c = panel->FindPellanFromID(10);
    SolvaneEvents::SetMouse(Point{250, 350}); // global
    GWorldPtr foreign = nullptr;
    Rect fr{0, 0, 10, 10};
    ASSERT_EQ(NewGWorld(&foreign, 32, &fr, nullptr, nullptr, 0), noErr);
    for (bool foreignCurrent : {false, true}) {
        for (Point origin : {Point{0, 0}, Point{-40, -30}}) {
            SetPortWindowPort(window);
            SetOrigin(origin.h, origin.v); // the Audio Unit view's origin = minus the pane's top-left
            if (foreignCurrent) SetPort(foreign);
            Point p{};
            c->GetMouse(&p);
            EXPECT_EQ(p.v, 50 + origin.v) << foreignCurrent;
            EXPECT_EQ(p.h, 50 + origin.h) << foreignCurrent;
            EXPECT_EQ(QDCurrentPort(), foreignCurrent ? foreign : GetWindowPort(window));
        }
    }
    SetPortWindowPort(window);
    SetOrigin(0, 0);
    DisposeGWorld(foreign);
}

// Showing twice makes only one window. Hiding disposes it, so the count drops back, and the next
// Show builds a fresh one.
TEST_F(ControlTest, HelpBalloonIsMadeOnceAndReloadedAfterHiding)
{
    PellanControl* c = panel->FindPellanFromID(12);
    const int before = SolvaneCountWindows();
    c->ShowHelpBalloon();
    c->ShowHelpBalloon();
    EXPECT_EQ(SolvaneCountWindows(), before + 1);
    WindowAttributes attrs = 0;
    GetWindowAttributes(c->GetHelpWindow(), &attrs);
    EXPECT_EQ(attrs, 0x20060000u);
    // Drawn on update: the picture inside a 5-pixel border and a 1-pixel frame.
    SolvaneUpdateWindows();
    const BitMap* bits = GetPortBitMapForCopyBits(GetWindowPort(c->GetHelpWindow()));
    // The corner is the 1-pixel black frame. (6, 6) lies past the frame and the 5-pixel border,
    // inside the picture, and only its red byte is checked.
    EXPECT_EQ(QDGetPixel32(bits, 0, 0), 0x000000u);
    EXPECT_EQ(QDGetPixel32(bits, 6, 6) >> 16, 0xFFu); // the yellow picture
    c->HideHelpBalloon();
    EXPECT_EQ(SolvaneCountWindows(), before);
    c->ShowHelpBalloon();
    EXPECT_EQ(SolvaneCountWindows(), before + 1);
    c->HideHelpBalloon();
    // A control without a help picture shows none.
    panel->FindPellanFromID(10)->ShowHelpBalloon();
    EXPECT_EQ(SolvaneCountWindows(), before);
}

// StartOffscreen fills the control's buffer with what lies beneath it, read in panel coordinates
// at the frame's own corner. StopOffscreen copies the buffer to the window and drops it, so the
// window then shows the same pixel.
TEST_F(ControlTest, OffscreensCarryTheBackgroundAndGoOnscreen)
{
    PellanControl* c = panel->FindPellanFromID(32);
    c->StopOffscreen(); // without a start: nothing
    c->StartOffscreen();
    ASSERT_NE(c->GetOffscreen(), nullptr);
    Rect frame;
    c->GetFrame(&frame);
    PixMapHandle pm = nullptr;
    c->GetOffscreen()->QueryPixelMap(&pm);
    const uint32_t under = QDGetPixel32(QDBits(pm), frame.left + 3, frame.top + 3);
    EXPECT_NE(under, 0xFFFFFFu); // background, not the white start
    c->StopOffscreen();
    EXPECT_EQ(c->GetOffscreen(), nullptr);
    EXPECT_EQ(QDGetPixel32(GetPortBitMapForCopyBits(GetWindowPort(window)), frame.left + 3, frame.top + 3),
              under);
    EXPECT_EQ(QDCurrentPort(), GetWindowPort(window)); // PutOnscreen leaves the window current
}

} // namespace
