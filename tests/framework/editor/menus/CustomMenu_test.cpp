// CustomMenu's geometry (rows, cutting to the screen, the arrows, scrolling by distance), its find-item
// answer, its failure with rows below 1 pixel, and a custom menu tracked by PopUpMenuSelect.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "framework/editor/CustomMenu.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"

namespace
{

// Items listed in `disabled` draw and answer as disabled; every other item is enabled.
std::set<int16_t> gDisabled;
// Row height that Shapes reports; tests set it to 0 or -3 to force failures, and SetUp puts it
// back to 15 so one test's value never leaks into the next.
int16_t gRowHeight = 15;

// A CustomMenu whose enabled items and row height come from the globals gDisabled and gRowHeight,
// so a test can change them between calls without touching the menu object.
class Shapes : public CustomMenu
{
public:
    using CustomMenu::CustomMenu;
    // Item 0 and negative items count as disabled, as does any number listed in gDisabled.
    bool IsItemEnabled(int16_t item) override { return item >= 1 && !gDisabled.count(item); }
    int16_t GetItemHeight() override { return gRowHeight; }
};

// Factory handed to HandleCustomMenuMessage, which calls it when it needs a Shapes object for the
// menu.
CustomMenu* MakeShapes(MenuRef menu)
{
    return new Shapes(menu);
}

// Menu definition proc registered through NewMenuDefUPP; every message goes to
// HandleCustomMenuMessage along with the factory.
void ShapesDef(SInt16 message, MenuRef menu, Rect* r, Point hit, SInt16* which)
{
    HandleCustomMenuMessage(MakeShapes, message, menu, r, hit, which);
}

// Builds menu 500, titled "M", with items "Item 1" to "Item n". Each title is turned into a Pascal
// string: a length byte followed by the characters.
MenuRef Items(int n)
{
    MenuRef m = NewMenu(500, reinterpret_cast<const unsigned char*>("\x01M"));
    for (int i = 1; i <= n; ++i) {
        const std::string text = "Item " + std::to_string(i);
        Str255 s;
        s[0] = uint8_t(text.size());
        std::memcpy(s + 1, text.data(), text.size());
        AppendMenuItemText(m, s);
    }
    return m;
}

// Red pixels (the arrows' colour) in the row of r at its top (top = true) or bottom.
int RedIn(GWorldPtr world, const Rect& r, bool top)
{
    // Each band is 15 pixels tall, one row: the top band starts at r.top and the bottom band ends
    // at r.bottom.
    const int v0 = top ? r.top : r.bottom - 15;
    int count = 0;
    for (int v = v0; v < v0 + 15; ++v)
        for (int h = r.left; h < r.right; ++h) {
            const uint32_t p = QDGetPixel32(GetPortBitMapForCopyBits(world), h, v);
            // Counts strongly red pixels only: the top byte must be above 0xC0, and the two lower
            // bytes below 0x40.
            if ((p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40) ++count;
        }
    return count;
}

class CustomMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A simulated clock with a fixed start keeps any timing inside menu code the same from run
        // to run.
        SolvaneClock::UseSimulated(1000000);
        SolvaneEvents::Reset();
        gDisabled.clear();
        gRowHeight = 15;
        // TearDown compares against this count, so every menu a test makes must be disposed.
        menus = SolvaneMenus::CountMenus();
        Rect desk{0, 0, 1200, 1920};
        // A 32-bit offscreen world the size of the desktop stands in as the screen; SetPort sends
        // all drawing here.
        NewGWorld(&screen, 32, &desk, nullptr, nullptr, 0);
        SetPort(screen);
    }
    void TearDown() override
    {
        DisposeGWorld(screen);
        SolvaneEvents::Reset();
        EXPECT_EQ(SolvaneMenus::CountMenus(), menus);
    }
    GWorldPtr screen = nullptr;
    int menus = 0;
};

TEST_F(CustomMenuTest, GeometryTable)
{
    struct Row {
        const char* name;
        int items;
        Rect bounds; // the area the menu may cover
        Point where;
        int16_t item;
        int16_t rows, first, top; // visible rows, first visible item, visible top
        bool up, down;            // arrows drawn
    };
    const Rect screenRect{0, 0, 1200, 1920};
    for (const Row& row : {
             // Worked case: with item 3 at v 300, the top is 300 - 2 * 15 = 270. In "cut at the
             // top", 195 of the 200 pixels fit 13 rows; item 10 sits at 50, so the top is 50 - 3 *
             // 15 = 5 and the first row is item 7.
             Row{"4 items at item 3, room", 4, screenRect, Point{300, 400}, 3, 4, 1, 270, false, false},
             Row{"cut at the top", 30, Rect{0, 0, 200, 1920}, Point{50, 400}, 10, 13, 7, 5, true, true},
             // Cut at the bottom only: rows are added above item 1 (drawn blank) while the top has room.
             Row{"blank rows above item 1", 30, Rect{0, 0, 200, 1920}, Point{20, 400}, 1, 13, 0, 5, false,
                 true},
             Row{"every item shown: no rows added", 3, Rect{0, 0, 200, 1920}, Point{100, 400}, 1, 3, 1, 100,
                 false, false},
         }) {
        MenuRef m = Items(row.items);
        Shapes menu(m);
        ASSERT_TRUE(menu.Init());
        Rect bounds = row.bounds;
        menu.Pop(&bounds, row.where, row.item);
        EXPECT_EQ(menu.VisibleRows(), row.rows) << row.name;
        EXPECT_EQ(menu.GetFirstVisible(), row.first) << row.name;
        EXPECT_EQ(bounds.top, row.top) << row.name;
        // The height is always whole rows of 15 pixels; every case here expects a width of 100.
        EXPECT_EQ(GetMenuHeight(m), row.rows * 15) << row.name;
        EXPECT_EQ(GetMenuWidth(m), 100) << row.name;
        Rect item;
        menu.Item2Rect(row.item, &item);
        // Only an item that is in view has a row to check against the pointer.
        if (row.first <= row.item) {
            EXPECT_EQ(item.top, row.where.v) << row.name; // the item is at the pointer
        }
        // Erasing first keeps arrows from the previous case out of the red count.
        EraseRect(&screenRect);
        menu.Draw(&bounds);
        EXPECT_EQ(RedIn(screen, bounds, true) > 0, row.up) << row.name;
        EXPECT_EQ(RedIn(screen, bounds, false) > 0, row.down) << row.name;
        DisposeMenu(m);
    }
}

TEST_F(CustomMenuTest, SizeCutsWholeRowsToTheLargestHeight)
{
    MenuRef m = Items(30);
    Shapes menu(m);
    ASSERT_TRUE(menu.Init());
    // The point's v is the height available: 300 / 15 gives exactly 20 rows, and 299 drops to 19
    // whole rows.
    menu.Size(Point{300, 1000});
    EXPECT_EQ(menu.VisibleRows(), 20);
    EXPECT_EQ(GetMenuHeight(m), 300);
    menu.Size(Point{299, 1000});
    EXPECT_EQ(menu.VisibleRows(), 19);
    // Two items hidden below the visible rows: the bottom row shows "v".
    MenuRef ten = Items(10);
    Shapes small(ten);
    ASSERT_TRUE(small.Init());
    // 120 / 15 = 8 rows of 10 items, so items 9 and 10 are hidden and only the bottom arrow is
    // drawn.
    small.Size(Point{120, 1000});
    Rect r{500, 500, 620, 600};
    small.Draw(&r);
    EXPECT_EQ(small.VisibleRows(), 8);
    EXPECT_GT(RedIn(screen, r, false), 0);
    EXPECT_EQ(RedIn(screen, r, true), 0);
    DisposeMenu(m);
    DisposeMenu(ten);
}

TEST_F(CustomMenuTest, ThePointerOutsideTheMenuScrollsByATenthOfItsDistance)
{
    MenuRef m = Items(30);
    Shapes menu(m);
    ASSERT_TRUE(menu.Init());
    Rect bounds{100, 0, 400, 1920};
    // 300 pixels hold 20 rows of 15, and item 1 sits at the top, v 100.
    menu.Pop(&bounds, Point{100, 400}, 1); // rows 100..400: items 1..20
    ASSERT_EQ(menu.GetFirstVisible(), 1);
    int16_t item = -1;
    menu.Choose(Point{435, 450}, &item); // 35 pixels below: 3 rows
    // The pointer is outside the menu, so nothing is chosen; it only scrolls.
    EXPECT_EQ(item, 0);
    EXPECT_EQ(menu.GetFirstVisible(), 4);
    menu.Choose(Point{435, 450}, &item);
    EXPECT_EQ(menu.GetFirstVisible(), 7);
    // The last first row possible is 30 - 20 + 1 = 11, so the scroll stops there.
    menu.Choose(Point{499, 450}, &item); // 99 below: 9 more, but only 4 items remain
    EXPECT_EQ(menu.GetFirstVisible(), 11);
    menu.Choose(Point{435, 300}, &item); // outside the menu's width: nothing
    EXPECT_EQ(menu.GetFirstVisible(), 11);
    menu.Choose(Point{75, 450}, &item); // 25 above: 2 rows back
    EXPECT_EQ(menu.GetFirstVisible(), 9);
    // On the top row with items above: one row back, nothing chosen.
    menu.Choose(Point{105, 450}, &item);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(menu.GetFirstVisible(), 8);
    // Rows start at 100, 115 and 130, so v 130 is the third row; counting from item 8, that is
    // item 10.
    menu.Choose(Point{130, 450}, &item); // the third row: item 10
    EXPECT_EQ(item, 10);
    EXPECT_EQ(menu.GetChosenItem(), 10);
    DisposeMenu(m);
}

TEST_F(CustomMenuTest, FindItemReportsADisabledItemUnderTheMouseButSelectsNothing)
{
    // Item 2 is disabled for this test.
    gDisabled = {2};
    MenuDefSpec spec{kMenuDefProcPtr, {NewMenuDefUPP(ShapesDef)}};
    MenuRef m = nullptr;
    ASSERT_EQ(CreateCustomMenu(&spec, 501, 0, &m), noErr);
    for (const char* item : {"\x04Sine", "\x06Square", "\x04Ramp"})
        AppendMenuItemText(m, reinterpret_cast<const unsigned char*>(item));
    // The object is kept pointer-sized under ('me  ', 'menu').
    UInt32 size = 0;
    // The size is read from item 0, the menu itself, under the creator and tag constants.
    ASSERT_EQ(GetMenuItemPropertySize(m, 0, kCustomMenuCreator, kCustomMenuTag, &size), noErr);
    EXPECT_EQ(size, sizeof(void*));
    CustomMenu* object = GetCustomMenu(m);
    ASSERT_NE(object, nullptr);
    CalcMenuSize(m);
    Rect r{0, 0, 1200, 1920};
    SInt16 which = 1;
    // Pops the menu with item 1 at v 200, so item k's row starts at 200 + 15 (k - 1).
    ShapesDef(kMenuPopUpMsg, m, &r, Point{200, 300}, &which);
    for (int16_t item : {int16_t(1), int16_t(2), int16_t(3)}) {
        MenuTrackingData data{};
        // Aims 5 pixels into each row. For this message, the `which` pointer carries a
        // MenuTrackingData.
        ShapesDef(kMenuFindItemMsg, m, &r, Point{int16_t(200 + 15 * (item - 1) + 5), 320},
                  reinterpret_cast<SInt16*>(&data));
        EXPECT_EQ(data.itemUnderMouse, item);
        // The disabled item is still reported under the mouse, but itemSelected stays 0.
        EXPECT_EQ(data.itemSelected, item == 2 ? 0 : item);
        EXPECT_EQ(data.itemRect.top, 200 + 15 * (item - 1));
    }
    DisposeMenu(m);
}

TEST_F(CustomMenuTest, RowsBelowOnePixelFailTheMenuInsteadOfDividing)
{
    // With rows of height 0, creation fails and leaves the menu null.
    gRowHeight = 0;
    MenuDefSpec spec{kMenuDefProcPtr, {NewMenuDefUPP(ShapesDef)}};
    MenuRef m = nullptr;
    EXPECT_NE(CreateCustomMenu(&spec, 502, 0, &m), noErr);
    EXPECT_EQ(m, nullptr);
    // A menu whose rows shrink after it was made is never shown.
    gRowHeight = 15;
    ASSERT_EQ(CreateCustomMenu(&spec, 503, 0, &m), noErr);
    AppendMenuItemText(m, reinterpret_cast<const unsigned char*>("\x01x"));
    // The height goes negative only after creation; the pop-up then returns 0 and opens no window.
    gRowHeight = -3;
    const int windows = SolvaneCountWindows();
    EXPECT_EQ(PopUpMenuSelect(m, 100, 100, 1), 0);
    EXPECT_EQ(SolvaneCountWindows(), windows);
    DisposeMenu(m);
}

// Hook run when a menu opens: it composes the desktop 10 pixels beyond the menu's bounds on every
// side and writes it as a PNG.
struct Shot {
    static void Take(MenuRef, const Rect* bounds, void*)
    {
        GWorldPtr desk = nullptr;
        Rect area = *bounds;
        InsetRect(&area, -10, -10);
        NewGWorld(&desk, 32, &area, nullptr, nullptr, 0);
        SolvaneComposeDesktop(desk, &area);
        const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots";
        WritePortPNG(desk, (dir + "/custom_menu_open.png").c_str());
        DisposeGWorld(desk);
    }
};

TEST_F(CustomMenuTest, PopUpMenuSelectTracksACustomMenu)
{
    // Item 3 is disabled, so releasing on it selects nothing.
    gDisabled = {3};
    MenuDefSpec spec{kMenuDefProcPtr, {NewMenuDefUPP(ShapesDef)}};
    MenuRef m = nullptr;
    ASSERT_EQ(CreateCustomMenu(&spec, 504, 0, &m), noErr);
    for (const char* item : {"\x04Sine", "\x08Triangle", "\x06Square", "\x04Ramp"})
        AppendMenuItemText(m, reinterpret_cast<const unsigned char*>(item));
    SolvaneMenus::SetOpenMenuHook(Shot::Take, nullptr);
    struct Case {
        int release;
        SInt32 result;
    };
    // Releasing on item 4 gives menu ID 504 in the high word and item 4 in the low word; releasing
    // on the disabled item 3 gives 0.
    for (Case c : {Case{4, 504 << 16 | 4}, Case{3, 0}}) {
        // Popped at item 2 at (300, 400): item k's row starts at 300 + 15 (k - 2).
        SolvaneEvents::PostMouse(kEventMouseDown, Point{305, 420});
        // The +7 lands mid-row: for item 4, 300 + 30 + 7 = 337.
        const Point at{int16_t(300 + 15 * (c.release - 2) + 7), 420};
        SolvaneEvents::PostMouse(kEventMouseDragged, at, 0, 2);
        SolvaneEvents::PostMouse(kEventMouseUp, at, 0, 4);
        // The mouse-down is taken from the queue here, so PopUpMenuSelect tracks only the drag and
        // the release.
        EventRef down = nullptr;
        ReceiveNextEvent(0, nullptr, 0, true, &down);
        ReleaseEvent(down);
        EXPECT_EQ(PopUpMenuSelect(m, 300, 400, 2), c.result) << c.release;
    }
    // Clears the hook so later tests write no snapshot.
    SolvaneMenus::SetOpenMenuHook(nullptr, nullptr);
    DisposeMenu(m);
}

} // namespace
