// The extra window: its close keys and close box (deleting itself from inside its own handler),
// handler and drawer clients, and resizing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPanel.h"
#include "framework/editor/KorrinControl.h"
#include "platform/toolbox/Resources.h"
#include "framework/editor/KorrinWindow.h"
#include "framework/editor/WindowHandler.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

using namespace testpanel;

namespace
{

// Global because the window, not the test, deletes the handlers.
int gHandlersDeleted = 0;

class CountingHandler : public WindowHandler
{
public:
    ~CountingHandler() override { ++gHandlersDeleted; }
    // Records the kind of each window event that reaches the handler.
    void DoWindowEvent(EventRef event) override { kinds.push_back(GetEventKind(event)); }
    std::vector<UInt32> kinds;
};

class Drawer : public Transceiver
{
public:
    void ReceiveMessage(Transceiver*, FourCharCode code, void* data) override
    {
        if (code != FourCC("drwX")) return;
        ++draws;
        // Copies the draw record, since the pointer is only good during the message.
        record = *static_cast<KorrinDrawRecord*>(data);
    }
    int draws = 0;
    KorrinDrawRecord record{};
};

class ExtraWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SolvaneClock::UseSimulated(0);
        SolvaneEvents::Reset();
        gHandlersDeleted = 0;
        windows = SolvaneCountWindows();
        Rect frame{100, 100, 300, 400};
        // The literal is split so that the E is not read as part of the hex escape. The title is a
        // Pascal string: a length byte of 5, then the text.
        unsigned char title[] = "\x05"
                                "Extra";
        extra = host.GetExtraWindow(&frame, title);
        ASSERT_NE(extra, nullptr);
    }
    void TearDown() override { SolvaneEvents::Reset(); }
    // Runs the event loop briefly so the posted key is dispatched before the test checks.
    void Key(char c, UInt32 modifiers)
    {
        SolvaneEvents::PostKey(c, modifiers);
        RunCurrentEventLoop(0.05);
    }
    PanelHost host;
    KorrinWindow* extra = nullptr;
    int windows = 0;
};

TEST_F(ExtraWindowTest, CommandWClosesOnlyWhileActiveAndDeletesOnce)
{
    auto* handler = new CountingHandler;
    extra->InitWindow(nullptr, handler);
    WindowRef w = extra->GetWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SolvaneCountWindows(), windows + 1);
    Str255 title;
    GetWTitle(w, title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Extra");

    SelectWindow(w);
    EXPECT_TRUE(extra->IsActive());
    // With Shift added, Command-W does not close.
    Key('w', cmdKey | shiftKey); // Command-Shift-W does not close
    EXPECT_EQ(host.PeekExtraWindow(), extra);
    Key('w', 0);
    EXPECT_EQ(host.PeekExtraWindow(), extra);

    // A second window takes activation, showing that IsActive follows the front window, and is
    // then disposed again.
    WindowRef other = nullptr;
    Rect r{0, 0, 10, 10};
    CreateNewWindow(kDocumentWindowClass, 0, &r, &other);
    ShowWindow(other);
    SelectWindow(other);
    EXPECT_FALSE(extra->IsActive());
    SelectWindow(w);
    DisposeWindow(other);
    ASSERT_EQ(ActiveWindow(), w);

    Key('w', cmdKey);
    EXPECT_EQ(host.PeekExtraWindow(), nullptr);
    EXPECT_EQ(gHandlersDeleted, 1);
    // The window, its handler and the host's record of it are all gone, and no event is left
    // queued.
    EXPECT_EQ(SolvaneCountWindows(), windows); // disposed once the dispatch unwound
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
}

TEST_F(ExtraWindowTest, CommandWWhileInactiveDoesNotClose)
{
    extra->InitWindow(nullptr, nullptr);
    EXPECT_FALSE(extra->IsActive());
    EventRef key = nullptr;
    CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, 0, &key);
    char c = 'w';
    UInt32 m = cmdKey;
    SetEventParameter(key, kEventParamKeyMacCharCodes, typeChar, 1, &c);
    SetEventParameter(key, kEventParamKeyModifiers, typeUInt32, sizeof m, &m);
    // The inactive window leaves Command-W unhandled.
    EXPECT_EQ(SendEventToEventTarget(key, GetWindowEventTarget(extra->GetWindow())), eventNotHandledErr);
    ReleaseEvent(key);
    EXPECT_EQ(host.PeekExtraWindow(), extra);
}

TEST_F(ExtraWindowTest, TheCloseBoxClosesAndDeletesOnce)
{
    auto* handler = new CountingHandler;
    extra->InitWindow(nullptr, handler);
    WindowRef w = extra->GetWindow();
    EventRef close = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, 0, &close);
    SetEventParameter(close, kEventParamDirectObject, typeWindowRef, sizeof w, &w);
    // The close event is posted, not sent, so it arrives through the event loop like a click on
    // the close box.
    PostEventToQueue(GetMainEventQueue(), close, kEventPriorityStandard);
    ReleaseEvent(close);
    RunCurrentEventLoop(0.05);
    EXPECT_EQ(host.PeekExtraWindow(), nullptr);
    EXPECT_EQ(gHandlersDeleted, 1);
    EXPECT_EQ(SolvaneCountWindows(), windows);
}

TEST_F(ExtraWindowTest, ReInitKeepsTheSameHandlerAndReplacesAnother)
{
    auto* first = new CountingHandler;
    extra->InitWindow(nullptr, first);
    // Passing the same handler again deletes nothing.
    extra->InitWindow(nullptr, first);
    EXPECT_EQ(gHandlersDeleted, 0);
    EXPECT_EQ(extra->GetHandler(), first);
    EXPECT_EQ(first->GetKorrinWindow(), extra);
    RunCurrentEventLoop(0.02); // the update after re-init reaches the handler
    EXPECT_FALSE(first->kinds.empty());
    auto* second = new CountingHandler;
    // A different handler replaces the first, which is deleted.
    extra->InitWindow(nullptr, second);
    EXPECT_EQ(gHandlersDeleted, 1);
    EXPECT_EQ(SolvaneCountWindows(), windows + 1); // one window throughout
    KorrinHost* owner = &host;
    // Closing through the KorrinHost base interface also deletes the current handler and the
    // window.
    owner->CloseExtraWindow(extra);
    EXPECT_EQ(gHandlersDeleted, 2);
    EXPECT_EQ(SolvaneCountWindows(), windows);
}

TEST_F(ExtraWindowTest, TheDrawerIsAskedWithTheBottomRaisedAndNeverAfterItIsGone)
{
    auto* drawer = new Drawer;
    extra->InitWindow(drawer, nullptr);
    RunCurrentEventLoop(0.02);
    EXPECT_EQ(drawer->draws, 1);
    EXPECT_EQ(drawer->record.window, extra);
    EXPECT_EQ(drawer->record.bounds.top, 0);
    // The window is 200 tall, but the drawer is given a bottom 19 higher.
    EXPECT_EQ(drawer->record.bounds.bottom, 200 - 19);
    EXPECT_EQ(drawer->record.bounds.right, 300);
    delete drawer;
    Rect all{0, 0, 200, 300};
    InvalWindowRect(extra->GetWindow(), &all);
    RunCurrentEventLoop(0.02); // no drawer left: drawn by nobody, still handled
    Rect size{100, 100, 150, 200};
    // A 'rsze' message resizes the content to the rect's size, 50 by 100.
    extra->ReceiveMessage(nullptr, FourCC("rsze"), &size);
    EXPECT_TRUE(extra->WasResized());
    Rect bounds;
    GetPortBounds(GetWindowPort(extra->GetWindow()), &bounds);
    EXPECT_EQ(bounds.bottom, 50);
    EXPECT_EQ(bounds.right, 100);
}

} // namespace

#include "framework/editor/KorrinDebugView.h"

namespace
{

TEST_F(ExtraWindowTest, TheInspectorDrawsTheControlItWasSent)
{
    int16_t saved = CurResFile();
    const int16_t ref = MakeBundle(std::string(SOLVANE_BINARY_DIR) + "/testpanel_inspector");
    ASSERT_GT(ref, 0);
    host.Install(new TestPanelInfo);
    auto* panel = new KorrinControl;
    panel->IKorrinControl(&host, 128, 128);
    auto* inspector = new KorrinInspector;
    extra->InitWindow(nullptr, inspector);
    inspector->ReceiveMessage(nullptr, FourCC("insp"), panel->FindPellanFromID(10));
    RunCurrentEventLoop(0.02);
    // Text was drawn in black near the first line.
    const BitMap* bits = GetPortBitMapForCopyBits(GetWindowPort(extra->GetWindow()));
    int dark = 0;
    for (int v = 5; v < 60; ++v)
        for (int h = 15; h < 200; ++h)
            dark += (QDGetPixel32(bits, h, v) & 0xFF) < 0x40;
    EXPECT_GT(dark, 50);
    delete panel;
    CloseResFile(ref);
    UseResFile(saved);
}

} // namespace
