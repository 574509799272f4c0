// The Menu Manager: items from metacharacter text and from 'MENU' resources, properties, and
// PopUpMenuSelect driven through the event queue as a user would (choose, dismiss, escape), with a
// custom definition's messages in order, timers flowing while the menu is open, and the open menu on
// the desktop.
#include "platform/toolbox/ui/Menus.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Turns a C string into a Pascal string in one of four static buffers used in turn, so up to four
// results can be alive at once; the fifth call overwrites the first.
const unsigned char* P(const char* s)
{
    static unsigned char buf[4][256];
    static int next = 0;
    unsigned char* b = buf[next++ % 4];
    b[0] = uint8_t(std::strlen(s));
    std::memcpy(b + 1, s, b[0]);
    return b;
}

// Reads an item's text back as a std::string; the length byte s[0] gives the byte count.
std::string Text(MenuRef m, MenuItemIndex i)
{
    Str255 s;
    GetMenuItemText(m, i, s);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
}

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is simulated and the event queue emptied so each test begins with no leftover
        // input.
        SolvaneClock::UseSimulated(1000000);
        SolvaneEvents::Reset();
        menus = SolvaneMenus::CountMenus();
        windows = SolvaneCountWindows();
    }
    void TearDown() override
    {
        // Clears the open-menu hook so a later menu never calls back into a Shot that no longer
        // exists.
        SolvaneMenus::SetOpenMenuHook(nullptr, nullptr);
        SolvaneEvents::Reset();
        EXPECT_EQ(SolvaneMenus::CountMenus(), menus);
        EXPECT_EQ(SolvaneCountWindows(), windows);
    }
    // A menu of four items (the third disabled) for the pop-up tests.
    MenuRef Four()
    {
        MenuRef m = NewMenu(300, P("Shapes"));
        // Semicolons split the items and "(" disables one, giving Sine, Triangle, a disabled
        // Square and Ramp.
        AppendMenu(m, P("Sine;Triangle;(Square;Ramp"));
        InsertMenu(m, hierMenu);
        return m;
    }
    // Done takes the menu out of the menu list before disposing of it, which reverses Four.
    void Done(MenuRef m)
    {
        DeleteMenu(GetMenuID(m));
        DisposeMenu(m);
    }
    int menus = 0, windows = 0;
};

TEST_F(MenuTest, AppendMenuReadsTheMetacharacters)
{
    MenuRef m = NewMenu(5, P("T"));
    // The literal is split so the hex escape stops at \x12, because "\x12ee" would read the e's as
    // hex digits. "!" takes the next byte as item 4's mark, "-" makes a disabled separator, and
    // "/F" is a command key kept out of the item text.
    AppendMenu(m, P("One;(Two;-;Thr!\x12"
                    "ee;Four/F"));
    ASSERT_EQ(CountMenuItems(m), 5);
    struct Row {
        MenuItemIndex item;
        const char* text;
        bool enabled;
        CharParameter mark;
    };
    for (Row row : {Row{1, "One", true, 0}, Row{2, "Two", false, 0}, Row{3, "-", false, 0},
                    Row{4, "Three", true, checkMark}, Row{5, "Four", true, 0}}) {
        EXPECT_EQ(Text(m, row.item), row.text);
        EXPECT_EQ(bool(IsMenuItemEnabled(m, row.item)), row.enabled) << row.text;
        CharParameter mark = -1;
        GetItemMark(m, row.item, &mark);
        EXPECT_EQ(mark, row.mark) << row.text;
    }
    CheckMenuItem(m, 1, true);
    CheckMenuItem(m, 4, false);
    CharParameter mark = 0;
    GetItemMark(m, 1, &mark);
    EXPECT_EQ(mark, checkMark);
    GetItemMark(m, 4, &mark);
    EXPECT_EQ(mark, 0);
    // Item 0 stands for the whole menu, so disabling it makes item 1 report disabled too.
    DisableMenuItem(m, 0);
    EXPECT_FALSE(IsMenuItemEnabled(m, 1));
    EXPECT_EQ(Text(m, 0), "");
    EXPECT_EQ(Text(m, 6), "");
    DisposeMenu(m);
}

TEST_F(MenuTest, PropertiesKeepPointersWhole)
{
    MenuRef m = NewMenu(6, P("T"));
    AppendMenu(m, P("a;b"));
    // The upper 32 bits of this value are not zero, so a store that kept only 32 bits would return
    // a different pointer.
    void* pointer = reinterpret_cast<void*>(uintptr_t(0x123456789ABCDEF0ull));
    ASSERT_EQ(SetMenuItemProperty(m, 0, FourCC("me  "), FourCC("menu"), sizeof pointer, &pointer), noErr);
    void* back = nullptr;
    UInt32 size = 0;
    ASSERT_EQ(GetMenuItemProperty(m, 0, FourCC("me  "), FourCC("menu"), sizeof back, &size, &back), noErr);
    EXPECT_EQ(size, sizeof(void*));
    EXPECT_EQ(back, pointer);
    // Properties belong to one item, and item 1 has none.
    EXPECT_EQ(GetMenuItemProperty(m, 1, FourCC("me  "), FourCC("menu"), sizeof back, &size, &back),
              menuPropertyNotFoundErr);
    // The menu has two items, so item 3 does not exist.
    EXPECT_EQ(SetMenuItemProperty(m, 3, FourCC("me  "), FourCC("menu"), 1, "x"), menuItemNotFoundErr);
    EXPECT_EQ(RemoveMenuItemProperty(m, 0, FourCC("me  "), FourCC("menu")), noErr);
    EXPECT_EQ(GetMenuItemPropertySize(m, 0, FourCC("me  "), FourCC("menu"), &size), menuPropertyNotFoundErr);
    DisposeMenu(m);
}

TEST_F(MenuTest, GetMenuReadsACompiledMenuResource)
{
    // ID 77, enable flags: the menu, items 1 and 3 (item 2 disabled); item 3 carries a check mark.
    std::vector<uint8_t> d{0, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0b1011, 5, 'S', 'c', 'a', 'l', 'e'};
    for (const char* item : {"Major", "Minor", "Blues"}) {
        d.push_back(uint8_t(std::strlen(item)));
        d.insert(d.end(), item, item + std::strlen(item));
        // Four bytes follow each name; only Blues sets one of them, which holds its mark.
        d.insert(d.end(), {0, 0, uint8_t(std::strcmp(item, "Blues") == 0 ? checkMark : 0), 0});
    }
    d.push_back(0);
    const std::string path = std::string(SOLVANE_BINARY_DIR) + "/menus_test.rsrc";
    std::remove(path.c_str());
    const SInt16 saved = CurResFile();
    ASSERT_EQ(CreateResFileAtPath(path.c_str()), noErr);
    const SInt16 ref = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
    ASSERT_GT(ref, 0);
    // The table is written big-endian, as in a resource file, and is converted in place before it
    // becomes a resource.
    ASSERT_TRUE(ResourceBigEndianToNative(FourCC("MENU"), d.data(), d.size()));
    Handle h = nullptr;
    PtrToHand(d.data(), &h, Size(d.size()));
    AddResource(h, FourCC("MENU"), 5110, nullptr);
    MenuRef m = GetMenu(5110);
    ASSERT_NE(m, nullptr);
    // The menu ID comes from the resource data, 77, and not from the resource ID 5110.
    EXPECT_EQ(GetMenuID(m), 77);
    ASSERT_EQ(CountMenuItems(m), 3);
    EXPECT_EQ(Text(m, 3), "Blues");
    EXPECT_TRUE(IsMenuItemEnabled(m, 1));
    EXPECT_FALSE(IsMenuItemEnabled(m, 2));
    CharParameter mark = 0;
    GetItemMark(m, 3, &mark);
    EXPECT_EQ(mark, checkMark);
    DisposeMenu(m);
    EXPECT_EQ(GetMenu(5111), nullptr);
    CloseResFile(ref);
    UseResFile(saved);
}

// Row tops of the standard menu: 4 pixels of margin, 20 per row.
constexpr int kAnchorV = 300, kAnchorH = 400;
// Gives the centre of an item's row when the menu opens on item 2. That row starts at kAnchorV and
// each row is 20 tall, so Row(4) is 300 + 40 + 10 = 350 and Row(1) is 290; h is 30 pixels in from
// the left.
Point Row(int item)
{
    return Point{int16_t(kAnchorV + 20 * (item - 2) + 10), int16_t(kAnchorH + 30)};
}

TEST_F(MenuTest, APressDragReleaseChoosesTheItemUnderTheMouse)
{
    struct Case {
        const char* name;
        Point release;
        SInt32 result;
    };
    // Opened on item 2: its row starts at the anchor.
    for (Case c : {Case{"on Ramp", Row(4), 300 << 16 | 4}, Case{"on Sine", Row(1), 300 << 16 | 1},
                   Case{"on the disabled Square", Row(3), 0}, Case{"outside", Point{100, 100}, 0}}) {
        MenuRef m = Four();
        SolvaneEvents::PostMouse(kEventMouseDown, Row(2));
        SolvaneEvents::PostMouse(kEventMouseDragged, Point{int16_t(Row(2).v + 7), Row(2).h}, 0, 2);
        SolvaneEvents::PostMouse(kEventMouseDragged, c.release, 0, 4);
        SolvaneEvents::PostMouse(kEventMouseUp, c.release, 0, 6);
        // The mouse-down is taken off the queue here, as an event loop would before calling
        // PopUpMenuSelect, so the menu sees only the drags and the release.
        EventRef down = nullptr;
        ASSERT_EQ(ReceiveNextEvent(0, nullptr, 0, true, &down), noErr);
        ReleaseEvent(down);
        // The result packs the menu ID above the item: 300 << 16 | 4 is 19660804, and 0 means
        // nothing was chosen.
        EXPECT_EQ(PopUpMenuSelect(m, kAnchorV, kAnchorH, 2), c.result) << c.name;
        EXPECT_FALSE(Button());
        EXPECT_EQ(SolvaneMenus::OpenMenu(), nullptr);
        Done(m);
    }
}

TEST_F(MenuTest, WithTheButtonUpAPressOutsideOrEscapeDismissesAndAPressInsideChooses)
{
    MenuRef m = Four();
    // No press is pending here, so the menu opens with the button up and waits for a click.
    SolvaneEvents::PostClick(Row(4), 0, 2);
    EXPECT_EQ(PopUpMenuSelect(m, kAnchorV, kAnchorH, 2), 300 << 16 | 4);
    SolvaneEvents::PostClick(Point{10, 10}, 0, 2);
    SolvaneEvents::PostClick(Row(1), 0, 6);
    // The click at (10, 10) is outside and closes the menu first, so the later click on Sine is
    // never used.
    EXPECT_EQ(PopUpMenuSelect(m, kAnchorV, kAnchorH, 2), 0);
    SolvaneEvents::Reset();
    // Character 27 is Escape, which closes the menu before the queued click is read.
    SolvaneEvents::PostKey(27, 0, 53, 1);
    SolvaneEvents::PostClick(Row(1), 0, 6);
    EXPECT_EQ(PopUpMenuSelect(m, kAnchorV, kAnchorH, 2), 0);
    SolvaneEvents::Reset();
    // No script at all: the menu closes at once with nothing chosen.
    EXPECT_EQ(PopUpMenuSelect(m, kAnchorV, kAnchorH, 2), 0);
    Done(m);
}

// Records every message a menu sends its definition. It refuses init for a menu of 99 items by
// setting *which to -1, and hands everything else to the standard definition.
struct Recorder {
    static std::vector<int> messages;
    static void Def(SInt16 message, MenuRef menu, Rect* r, Point hit, SInt16* which)
    {
        messages.push_back(message);
        if (message == kMenuInitMsg && CountMenuItems(menu) == 99) {
            *which = -1;
            return;
        }
        SolvaneMenus::StandardMenuDef(message, menu, r, hit, which);
    }
};
std::vector<int> Recorder::messages;

TEST_F(MenuTest, ACustomDefinitionGetsTheMessagesInAMenuManagersOrder)
{
    Recorder::messages.clear();
    MenuDefSpec spec{kMenuDefProcPtr, {NewMenuDefUPP(Recorder::Def)}};
    MenuRef m = nullptr;
    // Creating the custom menu sends its init message at once, before any item exists.
    ASSERT_EQ(CreateCustomMenu(&spec, 301, 0, &m), noErr);
    EXPECT_EQ(Recorder::messages, std::vector<int>{kMenuInitMsg});
    AppendMenu(m, P("Sine;Triangle;Square"));
    Recorder::messages.clear();
    SolvaneEvents::PostMouse(kEventMouseDown, Row(1));
    SolvaneEvents::PostMouse(kEventMouseDragged, Row(2), 0, 2);
    SolvaneEvents::PostMouse(kEventMouseUp, Row(2), 0, 4);
    EventRef down = nullptr;
    ReceiveNextEvent(0, nullptr, 0, true, &down);
    ReleaseEvent(down);
    EXPECT_EQ(PopUpMenuSelect(m, kAnchorV, kAnchorH, 2), 301 << 16 | 2);
    // After the five opening messages the rest follow mouse movement, so only their kinds are
    // checked and not their count.
    ASSERT_GE(Recorder::messages.size(), 6u);
    EXPECT_EQ(
        std::vector<int>(Recorder::messages.begin(), Recorder::messages.begin() + 5),
        (std::vector<int>{kMenuSizeMsg, kMenuPopUpMsg, kMenuDrawMsg, kMenuFindItemMsg, kMenuHiliteItemMsg}));
    for (size_t i = 5; i < Recorder::messages.size(); ++i)
        EXPECT_TRUE(Recorder::messages[i] == kMenuFindItemMsg || Recorder::messages[i] == kMenuHiliteItemMsg);
    Recorder::messages.clear();
    DisposeMenu(m);
    EXPECT_EQ(Recorder::messages, std::vector<int>{kMenuDisposeMsg});
}

TEST_F(MenuTest, ADefinitionThatFailsItsInitMakesNoMenu)
{
    // The recorder refuses a menu that already has 99 items; SetMenuDefinition keeps the standard one.
    MenuRef m = NewMenu(302, P("T"));
    for (int i = 0; i < 99; ++i)
        AppendMenu(m, P("x"));
    MenuDefSpec spec{kMenuDefProcPtr, {NewMenuDefUPP(Recorder::Def)}};
    // The definition's init fails for this 99-item menu, so the call returns an error.
    EXPECT_NE(SetMenuDefinition(m, &spec), noErr);
    Recorder::messages.clear();
    DisposeMenu(m);
    EXPECT_TRUE(Recorder::messages.empty());
}

void CountTimer(EventLoopTimerRef, void* data)
{
    ++*static_cast<int*>(data);
}

// The open-menu hook counts calls and keeps the menu bounds. It then composes the desktop into a
// 32-bit world around the anchor, saves that world as a PNG snapshot and checks two pixels.
struct Shot {
    int calls = 0;
    Rect bounds{};
    static void Take(MenuRef, const Rect* bounds, void* data)
    {
        auto* shot = static_cast<Shot*>(data);
        ++shot->calls;
        shot->bounds = *bounds;
        // Rect order is top, left, bottom, right, so this area is 300 wide and 200 tall and
        // surrounds the anchor at v 300, h 400.
        Rect area{250, 350, 450, 650};
        GWorldPtr screen = nullptr;
        NewGWorld(&screen, 32, &area, nullptr, nullptr, 0);
        SolvaneComposeDesktop(screen, &area);
        const std::filesystem::path dir = std::filesystem::path(SOLVANE_BINARY_DIR) / "snapshots";
        std::filesystem::create_directories(dir);
        WritePortPNG(screen, (dir / "popup_menu.png").c_str());
        // The menu is on the desktop: light rows inside, the open menu's border at its edge.
        const BitMap* bits = GetPortBitMapForCopyBits(screen);
        EXPECT_EQ(QDGetPixel32(bits, bounds->left + 60, bounds->top + 2), 0xF9F9F9u);
        EXPECT_EQ(QDGetPixel32(bits, bounds->left, bounds->top + 10), 0x999999u);
        DisposeGWorld(screen);
    }
};

TEST_F(MenuTest, TheOpenMenuIsOnTheDesktopAndTimersKeepFiring)
{
    MenuRef m = Four();
    CheckMenuItem(m, 2, true);
    int fired = 0;
    EventLoopTimerRef timer = nullptr;
    // Fires every 1/30 second from the start, so a menu held open for about a second counts close
    // to 30.
    InstallEventLoopTimer(GetMainEventLoop(), 0, 1.0 / 30, CountTimer, &fired, &timer);
    Shot shot;
    SolvaneMenus::SetOpenMenuHook(Shot::Take, &shot);
    SolvaneEvents::PostMouse(kEventMouseDown, Row(2));
    SolvaneEvents::PostMouse(kEventMouseUp, Row(2), 0, 60);
    EventRef down = nullptr;
    ReceiveNextEvent(0, nullptr, 0, true, &down);
    ReleaseEvent(down);
    EXPECT_EQ(PopUpMenuSelect(m, kAnchorV, kAnchorH, 2), 300 << 16 | 2);
    // The timer is removed while fired is still in scope, since its callback writes through a
    // pointer to it.
    RemoveEventLoopTimer(timer);
    EXPECT_EQ(shot.calls, 1);
    // The expected top is 300 - 24, made of 4 pixels of margin plus item 1's 20-pixel row above
    // item 2.
    EXPECT_EQ(shot.bounds.top, kAnchorV - 24); // item 2's row starts at the anchor
    EXPECT_EQ(shot.bounds.left, kAnchorH);
    EXPECT_GE(fired, 25); // about a second held open at 30 per second
    Done(m);
}

} // namespace
