// The editor panel, driven like a host's view: layout from resources, click routing with touch and
// release, double-clicks, idle and its redraws, a scripted drag, in-place text editing, help balloons,
// and a snapshot of the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "TestPanel.h"
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

using namespace testpanel;

namespace
{

// The id that GetPublicParamID reports for a control bound to no parameter, and the value DoClick
// returns for every click these tests make, including on a panel whose dialog is missing.
constexpr uint32_t kUnbound = 0x5F5F5F5F;
// Posted mouse events and balloon bounds are in desktop coordinates, so the tests add these
// offsets to panel-local points such as 30,120.
constexpr int kLeft = 100, kTop = 100; // the panel window's place on the desktop

// Each test starts from a simulated clock, an empty event queue, cleared click history and log,
// and its own bundle named after the test. It then gets a panel built from layouts 128,128 in a
// plain 300 by 200 window.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SolvaneClock::UseSimulated(10000000);
        SolvaneEvents::Reset();
        // Click history is reset through a static call, so it outlives any one panel; without
        // this, the last click of an earlier test could pair with this test's first click as a
        // double-click.
        KorrinControl::ResetClickHistory();
        gLog.clear();
        // Saved so TearDown can restore the current resource file after closing this test's
        // bundle.
        savedRes = CurResFile();
        ref = MakeBundle(std::string(SOLVANE_BINARY_DIR) + "/testpanel_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_GT(ref, 0);
        // Recorded so TearDown can check that every window opened during the test, help balloons
        // included, is gone again.
        windows = SolvaneCountWindows();
        host = new PanelHost;
        // The host is given its description before the panel is built against it, since the
        // panel's controls are bound to the host's parameters.
        host->Install(new TestPanelInfo);
        panel = new KorrinControl;
        // The first number selects the layout: 129 is a layout whose control fails and 555 is a
        // missing dialog, both in tests below.
        panel->IKorrinControl(host, 128, 128);
        // Rect fields run top, left, bottom, right, so this is 300 wide and 200 tall, matching the
        // frame the first test reads back.
        Rect frame{kTop, kLeft, kTop + 200, kLeft + 300};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, 0, &frame, &window), noErr);
        ShowWindow(window);
        panel->SetWindow(GetWindowPort(window));
        // Making the window's port current lets drawing and Pixel read the same bitmap.
        SetPortWindowPort(window);
    }
    void TearDown() override
    {
        // The host owns the panel, so the panel is never deleted on its own here, and it goes
        // before its window.
        delete host; // deletes the panel
        DisposeWindow(window);
        CloseResFile(ref);
        UseResFile(savedRes);
        SolvaneEvents::Reset();
        EXPECT_EQ(SolvaneCountWindows(), windows);
    }
    // Points are panel-local and given vertical first, as in Point.
    uint32_t Click(int v, int h, int32_t modifiers = 0)
    {
        Point p{int16_t(v), int16_t(h)};
        return panel->DoClick(&p, modifiers);
    }
    // Tests call this before a click that must not pair with the previous one as a double-click.
    void Later(UInt32 ticks = 120) { SolvaneClock::AdvanceTicks(ticks); }
    // QDGetPixel32 takes h before v, so the arguments are swapped to keep this helper's v,h order.
    uint32_t Pixel(int v, int h)
    {
        return QDGetPixel32(GetPortBitMapForCopyBits(GetWindowPort(window)), h, v);
    }
    // gLog is filled by the test panel's controls with lines such as "click 30" or "touch 4".
    bool Logged(const std::string& line) { return std::find(gLog.begin(), gLog.end(), line) != gLog.end(); }
    size_t Count(const std::string& line) { return size_t(std::count(gLog.begin(), gLog.end(), line)); }

    PanelHost* host = nullptr;
    KorrinControl* panel = nullptr;
    WindowRef window = nullptr;
    int16_t ref = 0, savedRes = 0;
    int windows = 0;
};

TEST_F(PanelTest, BuildsItsControlsFromTheLayout)
{
    ASSERT_TRUE(panel->IsReady());
    EXPECT_EQ(panel->CountPellans(), 8); // the button item is skipped
    Rect frame;
    panel->GetFrame(&frame);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.bottom, 200);
    EXPECT_EQ(frame.right, 300);
    // The panel registers itself with its host's list of controls.
    EXPECT_EQ(host->GetControls().size(), 1u);
    struct Row {
        int32_t pellan;
        uint32_t parm;
    };
    // Ids 32 and 20 are present but bound to nothing, so they report kUnbound.
    for (Row row : {Row{10, kGain}, Row{12, kLevel}, Row{11, kMode}, Row{13, kSwitch}, Row{30, kRecA},
                    Row{31, kRecB}, Row{32, kUnbound}, Row{20, kUnbound}}) {
        PellanControl* c = panel->FindPellanFromID(row.pellan);
        ASSERT_NE(c, nullptr) << row.pellan;
        EXPECT_EQ(c->GetPublicParamID(), row.parm) << row.pellan;
    }
    // An id with no control gives null.
    EXPECT_EQ(panel->FindPellanFromID(99), nullptr);
}

// FindParmID answers -1, not kUnbound, both for unbound controls and for a spot with no control.
// Where controls overlap, the first in list order decides.
TEST_F(PanelTest, FindParmIDReportsUnboundControlsAsNone)
{
    struct Row {
        int v, h;
        int32_t id;
    };
    for (Row row : {Row{30, 100, int32_t(kGain)}, Row{180, 30, -1} /* the unbound KCPellan */,
                    Row{110, 240, -1} /* unbound recorder */, Row{195, 295, -1} /* nothing */,
                    Row{130, 100, int32_t(kRecA)} /* overlap: the first in list order */}) {
        EXPECT_EQ(panel->FindParmID(Point{int16_t(row.v), int16_t(row.h)}), row.id) << row.v << "," << row.h;
    }
}

// Every control under the point gets the click, in list order. Only automatable ones are wrapped
// in touch and release, and DoClick's result stays kUnbound throughout.
TEST_F(PanelTest, ClicksReachEveryControlUnderThePointInOrderWithTouchAndRelease)
{
    struct Row {
        const char* what;
        int v, h;
        std::vector<std::string> log;
    };
    const std::vector<Row> rows = {
        {"overlap: both, touch only for the automatable one",
         125,
         80,
         {"touch 4", "click 30", "release 4", "click 31"}},
        {"a control that takes no clicks", 110, 240, {}},
        {"non-automatable box: no touch", 70, 160, {"click 11"}},
        {"automatable box (disabled item bit does not matter)",
         70,
         190,
         {"touch 3", "click 13", "release 3"}},
        {"background and unbound logo", 180, 30, {}},
    };
    for (const Row& row : rows) {
        // Each row waits first, so no row's click pairs with the one before it as a double-click.
        Later();
        gLog.clear();
        EXPECT_EQ(Click(row.v, row.h), kUnbound) << row.what;
        EXPECT_EQ(gLog, row.log) << row.what;
    }
    panel->FindPellanFromID(30)->Disable();
    Later();
    gLog.clear();
    Click(125, 80);
    EXPECT_EQ(gLog, (std::vector<std::string>{"click 31"})); // the disabled one is skipped
    // Re-enabled so the double-click below still reaches control 30.
    panel->FindPellanFromID(30)->Enable();

    // A double-click: touch, click, release, then the double-click.
    Later();
    // The first click of the pair. The second, 5 ticks later at the same point, logs the
    // single-click sequence again and then "dbl 30".
    Click(105, 30);
    gLog.clear();
    Later(5);
    Click(105, 30);
    EXPECT_EQ(gLog, (std::vector<std::string>{"touch 4", "click 30", "release 4", "dbl 30"}));
}

// The allowed distance is not symmetric. To the right 4 counts and 5 does not, to the left 5
// counts. Downward 4 counts and 5 does not, upward 5 counts and 6 does not. In time exactly
// GetDblTime still counts and one tick more does not.
TEST_F(PanelTest, DoubleClickBoundariesInSpaceAndTime)
{
    const UInt32 dbl = GetDblTime();
    struct Row {
        int dv, dh;
        UInt32 dt;
        bool doubled;
    };
    for (Row row : {Row{0, 4, 1, true}, Row{0, 5, 1, false}, Row{0, -5, 1, true}, Row{4, 0, 1, true},
                    Row{5, 0, 1, false}, Row{-5, 0, 1, true}, Row{-6, 0, 1, false}, Row{0, 0, dbl, true},
                    Row{0, 0, dbl + 1, false}}) {
        Later();
        // Clears any pairing left from the row before, on top of the wait.
        KorrinControl::ResetClickHistory();
        Click(120, 50);
        Later(row.dt);
        gLog.clear();
        Click(120 + row.dv, 50 + row.dh);
        EXPECT_EQ(Logged("dbl 30"), row.doubled) << row.dv << "," << row.dh << " after " << row.dt;
    }
}

// Calls Idle again from inside its own 'idle' message, to show that a nested Idle neither recurses
// nor sends a second message.
class Reenter : public Transceiver
{
public:
    explicit Reenter(KorrinControl* p) : panel(p) {}
    void ReceiveMessage(Transceiver*, FourCharCode code, void*) override
    {
        if (code == FourCC("idle")) panel->Idle(); // must do nothing: the panel is already idling
        ++heard;
    }
    KorrinControl* panel;
    int heard = 0;
};

// Reports its own deletion through a counter; it is created with new and left to the panel, which
// deletes it after its first message.
class OneShot : public Transceiver
{
public:
    explicit OneShot(int* deleted) : fDeleted(deleted) {}
    ~OneShot() override { ++*fDeleted; }
    bool IsOneShot() const override { return true; }

private:
    int* fDeleted;
};

TEST_F(PanelTest, IdleWaitsForTheFirstDrawAndNeverNests)
{
    // Before the first Draw, Idle does nothing, so no "idle 10" is logged.
    panel->Idle();
    EXPECT_FALSE(Logged("idle 10"));
    panel->Draw(nullptr);
    gLog.clear();
    Reenter reenter(panel);
    reenter.TuneIn(panel);
    int deleted = 0;
    (new OneShot(&deleted))->TuneIn(panel);
    panel->Idle();
    EXPECT_EQ(Count("idle 10"), 1u);
    EXPECT_EQ(reenter.heard, 1);
    EXPECT_EQ(deleted, 1); // the one-shot listener went after its first 'idle'
    // The second idle reaches Reenter again, but the one-shot listener is already gone.
    panel->Idle();
    EXPECT_EQ(reenter.heard, 2);
    // Reenter lives on the stack, so it is tuned out before it is destroyed.
    reenter.TuneOut(panel);
}

TEST_F(PanelTest, IdleRedrawsOnlyBoundChangedControlsAndKeepsTheFlag)
{
    panel->Draw(nullptr);
    KorrinSettings* settings = host->GetSettings();
    // Validates parameters 0 to 5 so that nothing counts as changed before the first Idle.
    for (uint32_t id = 0; id < 6; ++id)
        settings->ValidateParam(id);
    gLog.clear();
    panel->Idle();
    EXPECT_FALSE(Logged("draw 10"));
    settings->InvalidateParam(kGain);
    panel->Idle();
    panel->Idle();
    // Two idles after one invalidation give two redraws, since the panel never validates the
    // parameter itself.
    EXPECT_EQ(Count("draw 10"), 2u); // the flag is not cleared by the panel
}

TEST_F(PanelTest, AScriptedDragPublishesRedrawsThroughTheHostEchoAndEndsOnRelease)
{
    panel->Draw(nullptr);
    const uint32_t track = Pixel(30, 160);
    EXPECT_NE(track & 0xFF0000, 0xFF0000u); // value 0.5: the bar ends at 120
    // Press at 0.5, drag to 0.6 and 0.75, release.
    SolvaneEvents::PostMouse(kEventMouseDown, Point{kTop + 30, kLeft + 120});
    SolvaneEvents::PostMouse(kEventMouseDragged, Point{kTop + 30, kLeft + 140}, 0, 1);
    SolvaneEvents::PostMouse(kEventMouseDragged, Point{kTop + 30, kLeft + 170}, 0, 2);
    SolvaneEvents::PostMouse(kEventMouseUp, Point{kTop + 30, kLeft + 170}, 0, 3);
    EventRef down = nullptr;
    // Takes the posted press off the queue, because Click itself delivers the press. The drags and
    // release left behind drive the tracking inside DoClick.
    ASSERT_EQ(ReceiveNextEvent(0, nullptr, 0, true, &down), noErr);
    ReleaseEvent(down);
    host->ClearCalls();
    gLog.clear();
    // Host calls, log and idle count are cleared so that only what the drag does is counted.
    host->idles = 0;
    Click(30, 120);
    std::vector<float> published;
    for (const TestHost::Call& call : host->calls)
        if (call.kind == TestHost::CallKind::PutFloat && call.id == kGain)
            published.push_back(call.floatValue);
    ASSERT_GE(published.size(), 3u);
    EXPECT_FLOAT_EQ(published.front(), 0.5f);
    EXPECT_FLOAT_EQ(published[1], 0.6f);
    EXPECT_FLOAT_EQ(published.back(), 0.75f);
    EXPECT_GE(host->idles, 3);
    // The scripted release leaves the mouse button up.
    EXPECT_FALSE(Button());
    // The idle inside the drag ran in full and redrew the slider from the echoed value.
    EXPECT_GE(Count("idle 10"), 3u);
    EXPECT_GE(Count("draw 10"), 1u);
    EXPECT_EQ(gLog.front(), "touch 0");
    EXPECT_EQ(gLog.back(), "release 0");
    const uint32_t bar = Pixel(30, 160);
    // At 0.75 the bar reaches past h 160, so the pixel that was track before now has the bar
    // colour seen in the drawing test.
    EXPECT_EQ(bar, 0xFF7500u);
}

std::string EditText(KorrinControl* panel)
{
    TEHandle te = panel->GetTextEdit();
    if (!te) return "<none>";
    Handle h = TEGetText(te);
    return std::string(*h, size_t(GetHandleSize(h)));
}

EventRecord Key(char c)
{
    // A key-down event with the character in the message field and no modifiers.
    EventRecord e{keyDown, UInt32(uint8_t(c)), 0, Point{0, 0}, 0};
    return e;
}

TEST_F(PanelTest, ADoubleClickWithConsentStartsAnEditThatKeysChangeAndEscapeKeeps)
{
    panel->Draw(nullptr);
    Click(70, 40);
    EXPECT_EQ(EditText(panel), "<none>"); // a single click: only the control's own click
    Later(2);
    Click(70, 40);
    // The edit opens with the control's text, "25.0", fully selected, so the first key replaces
    // all four characters.
    ASSERT_EQ(EditText(panel), "25.0");
    EXPECT_EQ((**panel->GetTextEdit()).selStart, 0);
    EXPECT_EQ((**panel->GetTextEdit()).selEnd, 4);
    EXPECT_TRUE(panel->FindPellanFromID(12)->HasKeyFocus());
    EventRecord k = Key('7');
    EXPECT_TRUE(panel->DoKey(&k));
    EXPECT_EQ(EditText(panel), "7");
    k = Key('x'); // refused by the control: undone
    // A refused key is still reported as taken.
    EXPECT_TRUE(panel->DoKey(&k));
    EXPECT_EQ(EditText(panel), "7");
    k = Key('5');
    panel->DoKey(&k);
    // A click inside the editor goes to the editor only.
    Later();
    gLog.clear();
    // Point 70,30 lies inside the open editor, so no control logs anything.
    Click(70, 30);
    EXPECT_TRUE(gLog.empty());
    gLog.clear();
    k = Key(27); // escape ends the edit and keeps the text
    EXPECT_TRUE(panel->DoKey(&k));
    EXPECT_EQ(EditText(panel), "<none>");
    // Ending the edit sends the text to control 12 inside a touch and release, and the host's echo
    // sets kLevel to 75.
    EXPECT_EQ(gLog, (std::vector<std::string>{"touch 2", "text 12 75", "release 2"}));
    EXPECT_FLOAT_EQ(host->GetSettings()->GetParamFloat(kLevel), 75.0f);
    EXPECT_FALSE(panel->FindPellanFromID(12)->HasKeyFocus());
    k = Key('1');
    // With no edit open, DoKey does not take the key.
    EXPECT_FALSE(panel->DoKey(&k)); // no edit: not taken
}

TEST_F(PanelTest, EndKeysAndOtherClicksEndTheEditKeepingTheText)
{
    // Each of the codes 13, 3 and 9 ends the edit and keeps the typed text.
    for (char end : {char(13), char(3), char(9)}) {
        Later();
        Click(70, 40);
        Later(1);
        Click(70, 40);
        ASSERT_NE(panel->GetTextEdit(), nullptr);
        EventRecord k = Key('4');
        panel->DoKey(&k);
        gLog.clear();
        k = Key(end);
        panel->DoKey(&k);
        EXPECT_EQ(panel->GetTextEdit(), nullptr);
        // The typed 4 replaced the whole selected text.
        EXPECT_TRUE(Logged("text 12 4")) << int(end);
    }
    // A click on a control that cannot take focus ends it too.
    Later();
    Click(70, 40);
    Later(1);
    Click(70, 40);
    ASSERT_NE(panel->GetTextEdit(), nullptr);
    Later();
    // Control 11 takes no focus, so clicking it closes the edit.
    Click(70, 160);
    EXPECT_EQ(panel->GetTextEdit(), nullptr);
}

TEST_F(PanelTest, WithoutTheHostsConsentNoEditStarts)
{
    // With the host refusing focus, the double-click starts no edit and no control gets focus.
    host->grantFocus = false;
    Click(70, 40);
    Later(1);
    Click(70, 40);
    EXPECT_EQ(panel->GetTextEdit(), nullptr);
    EXPECT_FALSE(panel->FindPellanFromID(12)->HasKeyFocus());
}

TEST_F(PanelTest, HelpModeShowsOneBalloonAtATime)
{
    // Help mode makes AdjustCursor open a balloon for the control under the point.
    panel->SetHelp(1);
    Point over{70, 40};
    panel->AdjustCursor(&over);
    PellanControl* text = panel->FindPellanFromID(12);
    WindowRef balloon = text->GetHelpWindow();
    ASSERT_NE(balloon, nullptr);
    float alpha = 0;
    GetWindowAlpha(balloon, &alpha);
    EXPECT_FLOAT_EQ(alpha, 0.8f);
    Rect r;
    GetWindowBounds(balloon, kWindowContentRgn, &r);
    // The balloon's corner is control 12's bottom-right corner in desktop coordinates, moved out
    // by 5: top 100 + 80 - 5 = 175, left 100 + 120 - 5 = 215.
    EXPECT_EQ(r.top, kTop + 80 - 5); // at the control's bottom-right, grown by 5
    EXPECT_EQ(r.left, kLeft + 120 - 5);
    // A height of 24, grown by 5 on each side.
    EXPECT_EQ(r.bottom - r.top, 24 + 10);
    const int count = SolvaneCountWindows();
    panel->AdjustCursor(&over);
    EXPECT_EQ(SolvaneCountWindows(), count); // no second window
    EXPECT_EQ(text->GetHelpWindow(), balloon);
    Point away{195, 295}; // the panel, no control
    // Moving off every control closes the balloon, and coming back opens a new one.
    panel->AdjustCursor(&away);
    EXPECT_EQ(text->GetHelpWindow(), nullptr);
    panel->AdjustCursor(&over);
    EXPECT_NE(text->GetHelpWindow(), nullptr);
    panel->Activate(true); // activation ends help mode
    EXPECT_EQ(panel->GetHelp(), 0);
    EXPECT_EQ(text->GetHelpWindow(), nullptr);
}

TEST_F(PanelTest, SetFrameMovesControlsOnlyWhenTheTopLeftChanges)
{
    Rect same{0, 0, 50, 50};
    // The top-left is unchanged, so the call does nothing: the frame keeps its bottom of 200 even
    // though this rect is smaller.
    panel->SetFrame(&same);
    Rect frame;
    panel->GetFrame(&frame);
    EXPECT_EQ(frame.bottom, 200);
    Rect moved{10, 20, 210, 320};
    panel->SetFrame(&moved);
    panel->FindPellanFromID(10)->GetFrame(&frame);
    // The offset of 10,20 moves control 10 from 20,20 to 30,40.
    EXPECT_EQ(frame.top, 30);
    EXPECT_EQ(frame.left, 40);
}

TEST_F(PanelTest, DrawsTheBackgroundAndControlsAndWritesASnapshot)
{
    panel->Draw(nullptr);
    // Idle is switched on only by a Draw of a ready panel.
    EXPECT_TRUE(panel->IsIdleEnabled());
    EXPECT_NE(Pixel(150, 290), 0xFFFFFFu); // background picture, not white
    EXPECT_EQ(Pixel(30, 60), 0xFF7500u);   // the slider's bar (value 0.5)
    EXPECT_EQ(Pixel(70, 190), 0xFFFFFFu);  // the switch box, off
    Click(70, 190);                        // on: published, echoed, drawn green
    EXPECT_EQ(Pixel(70, 190), 0x00C300u);
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots";
    // The result is ignored, since the directory may already exist.
    mkdir(dir.c_str(), 0755);
    EXPECT_EQ(WritePortPNG(GetWindowPort(window), (dir + "/editor_test_panel.png").c_str()), noErr);
}

TEST_F(PanelTest, TheDemoHookWritesAPanelPicture)
{
    const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots";
    mkdir(dir.c_str(), 0755);
    const std::string png = dir + "/editor_demo_panel.png";
    // The old picture is removed so that stat can only find a freshly written one.
    std::remove(png.c_str());
    EXPECT_EQ(WriteTestPanelPNG((std::string(SOLVANE_BINARY_DIR) + "/testpanel_demo").c_str(), png.c_str()),
              noErr);
    struct stat st {
    };
    EXPECT_EQ(stat(png.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 1000);
}

TEST_F(PanelTest, AFailingControlStopsTheLayoutWithTheAlert)
{
    auto* failed = new KorrinControl;
    // Layout 129 fails at its second item.
    failed->IKorrinControl(host, 129, 128);
    EXPECT_FALSE(failed->IsReady());
    EXPECT_EQ(failed->CountPellans(), 1); // made before the failure; later items are not read
    failed->Draw(nullptr);
    EXPECT_FALSE(failed->IsIdleEnabled()); // not ready: never draws
    // The panel that failed still registers with the host until it is deleted.
    EXPECT_EQ(host->GetControls().size(), 2u);
    delete failed;
    EXPECT_EQ(host->GetControls().size(), 1u);
}

TEST_F(PanelTest, AMissingDialogLeavesThePanelEmptyAndUnregistered)
{
    // On the stack, since a panel that never registers is not owned by the host.
    KorrinControl empty;
    empty.IKorrinControl(host, 555, 128);
    EXPECT_FALSE(empty.IsReady());
    EXPECT_EQ(empty.GetHost(), nullptr);
    EXPECT_EQ(host->GetControls().size(), 1u);
    Point p{5, 5};
    // A click and an idle on the empty panel still return normally.
    EXPECT_EQ(empty.DoClick(&p, 0), kUnbound);
    empty.Idle();
}

} // namespace
