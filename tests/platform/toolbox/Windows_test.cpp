// The window server: ports on a desktop, activation, clicks routed by the dispatcher, deferred
// disposal from a window's own handler, custom window definitions, groups and composition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

namespace
{

// Each test runs on the simulated clock with an empty event queue, and TearDown fails any test
// that leaves behind more windows than it found.
class WindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SolvaneClock::UseSimulated(0);
        SolvaneEvents::Reset();
        baseline = SolvaneCountWindows();
    }
    void TearDown() override
    {
        SolvaneEvents::Reset();
        EXPECT_EQ(SolvaneCountWindows(), baseline); // nothing leaked
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; on failure the
    // caller gets nullptr.
    WindowRef Make(Rect r, WindowClass cls = kDocumentWindowClass, WindowAttributes attrs = 0)
    {
        WindowRef w = nullptr;
        EXPECT_EQ(CreateNewWindow(cls, attrs, &r, &w), noErr);
        return w;
    }
    // Window count before the test, compared again in TearDown.
    int baseline = 0;
};

struct Recorder {
    std::vector<std::string> log;
    WindowRef disposeOn = nullptr; // disposes this window from inside the handler
};

// Logs each event's kind as a decimal string and returns eventNotHandledErr, so the event still
// reaches the window's other handlers, such as the standard one.
OSStatus Record(EventHandlerCallRef, EventRef event, void* data)
{
    auto* r = static_cast<Recorder*>(data);
    r->log.push_back(std::to_string(GetEventKind(event)));
    // Only the content-region click triggers the disposal, and disposeOn is cleared afterwards, so
    // it happens at most once.
    if (r->disposeOn && GetEventKind(event) == kEventWindowClickContentRgn) {
        DisposeWindow(r->disposeOn);
        // Still usable until the dispatch unwinds.
        r->log.push_back(GetWindowPort(r->disposeOn) ? "port alive" : "port gone");
        r->disposeOn = nullptr;
    }
    return eventNotHandledErr;
}

const EventTypeSpec kWindowKinds[] = {
    {kEventClassWindow, kEventWindowActivated},       {kEventClassWindow, kEventWindowDeactivated},
    {kEventClassWindow, kEventWindowClickContentRgn}, {kEventClassWindow, kEventWindowHandleContentClick},
    {kEventClassWindow, kEventWindowClosed},          {kEventClassWindow, kEventWindowUpdate},
    {kEventClassWindow, kEventWindowDrawContent},     {kEventClassKeyboard, kEventRawKeyDown}};

TEST_F(WindowsTest, AWindowIsAPortAtItsPlace)
{
    // Rect fields are top, left, bottom, right. The content is 200 high and 400 wide and sits at
    // (100, 50) on the desktop, while the port's own bounds start at 0,0.
    WindowRef w = Make(Rect{100, 50, 300, 450});
    CGrafPtr port = GetWindowPort(w);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(GetWindowFromPort(port), w);
    Rect bounds;
    GetPortBounds(port, &bounds);
    EXPECT_EQ(bounds.bottom, 200);
    EXPECT_EQ(bounds.right, 400);
    GetWindowBounds(w, kWindowStructureRgn, &bounds);
    EXPECT_EQ(bounds.top, 78); // a 22-pixel title bar
    SetPortWindowPort(w);
    Point p{0, 0};
    LocalToGlobal(&p);
    EXPECT_EQ(p.v, 100);
    EXPECT_EQ(p.h, 50);
    // MoveWindow takes the horizontal coordinate first, so the port's origin lands at v 20, h 10.
    MoveWindow(w, 10, 20, false);
    p = Point{0, 0};
    LocalToGlobal(&p);
    EXPECT_EQ(p.v, 20);
    EXPECT_EQ(p.h, 10);
    // SizeWindow takes the width first, then the height.
    SizeWindow(w, 100, 60, true);
    GetPortBounds(port, &bounds);
    EXPECT_EQ(bounds.right, 100);
    EXPECT_EQ(bounds.bottom, 60);
    Str255 title;
    SetWTitle(w, reinterpret_cast<const unsigned char*>("\x03"
                                                        "abc"));
    GetWTitle(w, title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "abc");
    DisposeWindow(w);
}

TEST_F(WindowsTest, SelectingActivatesAndDeactivates)
{
    WindowRef a = Make(Rect{0, 0, 100, 100}), b = Make(Rect{0, 200, 100, 300});
    WindowRef help = Make(Rect{0, 400, 50, 450}, kHelpWindowClass, kWindowNoActivatesAttribute);
    Recorder ra, rb;
    InstallWindowEventHandler(a, Record, 8, kWindowKinds, &ra, nullptr);
    InstallWindowEventHandler(b, Record, 8, kWindowKinds, &rb, nullptr);
    ShowWindow(a);
    ShowWindow(b);
    ShowWindow(help);
    SelectWindow(a);
    SelectWindow(b);
    // Selecting b deactivates a, so a logs activation then deactivation and b logs one activation;
    // no update entries are expected at this point.
    EXPECT_EQ(ra.log, (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(rb.log, (std::vector<std::string>{"5"}));
    SelectWindow(help); // comes to the front, never active
    EXPECT_EQ(FrontWindow(), help);
    EXPECT_EQ(ActiveWindow(), b);
    DisposeWindow(help);
    DisposeWindow(b);
    DisposeWindow(a);
}

TEST_F(WindowsTest, AClickGoesToTheWindowUnderIt)
{
    // front covers 50 to 150 in both directions, so the click at 20,20 falls only in back and in
    // the ghost.
    WindowRef back = Make(Rect{0, 0, 200, 200}), front = Make(Rect{50, 50, 150, 150});
    WindowRef ghost = Make(Rect{0, 0, 200, 200}, kHelpWindowClass, kWindowIgnoreClicksAttribute);
    Recorder rb, rf;
    InstallWindowEventHandler(back, Record, 8, kWindowKinds, &rb, nullptr);
    InstallWindowEventHandler(front, Record, 8, kWindowKinds, &rf, nullptr);
    ShowWindow(back);
    ShowWindow(front);
    ShowWindow(ghost);
    SelectWindow(back);
    SelectWindow(front);
    rb.log.clear();
    rf.log.clear();
    SolvaneEvents::PostClick(Point{20, 20}); // only the back window (the ghost ignores clicks)
    RunCurrentEventLoop(0.1);
    // back gets its first update, is activated, then receives the region click followed by the
    // content click.
    EXPECT_EQ(rb.log, (std::vector<std::string>{"1", "5", "37", "85"}));
    EXPECT_EQ(rf.log, (std::vector<std::string>{"1", "6"})); // its first update, then deactivated
    EXPECT_EQ(ActiveWindow(), back);
    // Keys go to the active window.
    rb.log.clear();
    // back is now active, so the key reaches its handler and adds a single entry.
    SolvaneEvents::PostKey('x');
    RunCurrentEventLoop(0.1);
    EXPECT_EQ(rb.log, (std::vector<std::string>{"1"}));
    DisposeWindow(ghost);
    DisposeWindow(front);
    DisposeWindow(back);
}

TEST_F(WindowsTest, DisposingFromItsOwnHandlerWaitsForTheDispatch)
{
    WindowRef w = Make(Rect{0, 0, 100, 100});
    Recorder r;
    r.disposeOn = w;
    InstallWindowEventHandler(w, Record, 8, kWindowKinds, &r, nullptr);
    ShowWindow(w);
    // Flushes the window's first update, so after clearing, the log starts with the click's
    // activation.
    SolvaneUpdateWindows();
    r.log.clear();
    SolvaneEvents::PostClick(Point{10, 10});
    RunCurrentEventLoop(0.1);
    // Activated, the click (still alive inside), then closed exactly once; no content click follows.
    EXPECT_EQ(r.log, (std::vector<std::string>{"5", "37", "port alive", "73"}));
    // The dispose that was requested inside the handler has finished by the time the dispatch
    // unwinds; TearDown's count check confirms that no window is left.
    EXPECT_FALSE(IsValidWindowPtr(w));
}

TEST_F(WindowsTest, TheStandardHandlerClosesAndDraws)
{
    // With the standard handler attribute, the window closes and draws by itself; Record declines
    // every event, so each one still reaches that handler.
    WindowRef w = Make(Rect{0, 0, 100, 100}, kDocumentWindowClass, kWindowStandardHandlerAttribute);
    Recorder r;
    InstallWindowEventHandler(w, Record, 8, kWindowKinds, &r, nullptr);
    ShowWindow(w);
    // Returns the number of windows updated: one for the newly shown window, then none until part
    // of it is invalidated.
    EXPECT_EQ(SolvaneUpdateWindows(), 1);
    EXPECT_EQ(SolvaneUpdateWindows(), 0);
    Rect part{10, 10, 20, 20};
    InvalWindowRect(w, &part);
    EXPECT_EQ(SolvaneUpdateWindows(), 1);
    EventRef close = nullptr;
    CreateEvent(nullptr, kEventClassWindow, kEventWindowClose, 0, 0, &close);
    // Record declines the close, yet the result is noErr because the standard handler takes it and
    // disposes the window, which logs the closed kind last.
    EXPECT_EQ(SendEventToEventTarget(close, GetWindowEventTarget(w)), noErr);
    ReleaseEvent(close);
    // Each update pass adds two entries, so the two passes account for the first four.
    EXPECT_EQ(r.log, (std::vector<std::string>{"1", "2", "1", "2", "73"}));
    EXPECT_FALSE(IsValidWindowPtr(w));
}

// A diamond-shaped window definition. It answers the features request by writing through the
// pointer in param and answers hit tests by distance from the content centre; every other message
// returns 0.
SInt32 DiamondDef(SInt16, WindowRef window, SInt16 message, intptr_t param)
{
    if (message == kWindowMsgGetFeatures) {
        *reinterpret_cast<UInt32*>(param) = 0x40001212;
        return 1;
    }
    if (message != kWindowMsgHitTest) return 0;
    // The hit-test point arrives packed in param, with the vertical coordinate in the low 16 bits
    // and the horizontal in the next 16.
    const int16_t v = int16_t(param & 0xFFFF), h = int16_t((param >> 16) & 0xFFFF);
    Rect c;
    GetWindowBounds(window, kWindowContentRgn, &c);
    const int dv = v - (c.top + c.bottom) / 2, dh = h - (c.left + c.right) / 2;
    // The hit area is a diamond of radius 20 around the centre. For 40 by 40 content at the origin
    // the centre is 20,20, so 2,2 is 18 + 18 = 36 away and misses.
    return std::abs(dv) + std::abs(dh) <= 20 ? wInContent : wNoHit;
}

TEST_F(WindowsTest, ACustomDefinitionAnswersHitTests)
{
    WindowDefSpec def{kWindowDefProcPtr, {DiamondDef}};
    WindowRef shaped = nullptr;
    Rect r{0, 0, 40, 40};
    ASSERT_EQ(CreateCustomWindow(&def, kDocumentWindowClass, 0, &r, &shaped), noErr);
    ShowWindow(shaped);
    WindowRef hit = nullptr;
    // The centre itself, at distance 0.
    EXPECT_EQ(FindWindow(Point{20, 20}, &hit), inContent);
    EXPECT_EQ(hit, shaped);
    EXPECT_EQ(FindWindow(Point{2, 2}, &hit), inDesk); // a corner outside the diamond
    EXPECT_EQ(hit, nullptr);
    DisposeWindow(shaped);
}

TEST_F(WindowsTest, GroupsLayerTogether)
{
    WindowRef a = Make(Rect{0, 0, 10, 10}), b = Make(Rect{0, 0, 10, 10}), c = Make(Rect{0, 0, 10, 10});
    for (WindowRef w : {a, b, c})
        ShowWindow(w);
    WindowGroupRef group = nullptr;
    ASSERT_EQ(CreateWindowGroup(kWindowGroupAttrLayerTogether, &group), noErr);
    SetWindowGroup(a, group);
    SetWindowGroup(c, group);
    EXPECT_EQ(CountWindowGroupContents(group), 2u);
    SelectWindow(b);
    // Bringing a to the front pulls its group mate c directly behind it, so the order becomes a,
    // c, b even though b was selected more recently than c.
    SelectWindow(a); // c follows a above b
    EXPECT_EQ(FrontWindow(), a);
    EXPECT_EQ(GetNextWindow(a), c);
    EXPECT_EQ(GetNextWindow(c), b);
    // Releasing the group created here also detaches its windows, as the next check requires.
    ReleaseWindowGroup(group);
    EXPECT_EQ(GetWindowGroup(a), nullptr);
    for (WindowRef w : {a, b, c})
        DisposeWindow(w);
}

TEST_F(WindowsTest, TheDesktopComposesWithAlpha)
{
    // A plain window with 20 by 20 content at 10,10, painted black through its own port before it
    // is shown.
    WindowRef w = Make(Rect{10, 10, 30, 30}, kPlainWindowClass);
    SetPortWindowPort(w);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    Rect all{0, 0, 20, 20};
    PaintRect(&all);
    SetWindowAlpha(w, 0.5f);
    ShowWindow(w);
    GWorldPtr screen = nullptr;
    Rect area{0, 0, 40, 40};
    // A 40 by 40 offscreen stands for the screen; after erasing, the check at 5,5 expects white
    // there.
    ASSERT_EQ(NewGWorld(&screen, 32, &area, nullptr, nullptr, 0), noErr);
    SetPort(screen);
    EraseRect(&area);
    SolvaneComposeDesktop(screen, &area);
    const BitMap* bits = GetPortBitMapForCopyBits(screen);
    // 5,5 lies outside the window, so only the erased screen shows there.
    EXPECT_EQ(QDGetPixel32(bits, 5, 5), 0xFFFFFFu);
    // 20,20 is inside the window, where half-transparent black over white leaves about half of 255
    // in the lowest channel.
    const uint32_t mid = QDGetPixel32(bits, 20, 20) & 0xFF;
    EXPECT_NEAR(double(mid), 127.5, 2.0);
    DisposeGWorld(screen);
    DisposeWindow(w);
}

} // namespace
