// Drennic's envelope choice and its picture menu: the menu definition driven message by message, and
// the choice clicked on the panel with a scripted menu.
#include "DrennicPanelRig.h"

#include "framework/editor/CustomMenu.h"
#include "platform/toolbox/ui/Menus.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/ui/Windows.h"
#include "plugins/drennic/editor/DrennicEnvelopChoice.h"
#include "plugins/drennic/editor/DrennicEnvelopeMenu.h"

#include <gtest/gtest.h>

#include <string>

using dnctest::PanelRig;
using dnctest::Pt;

namespace
{

constexpr int32_t kEnvelopeID = 1028;
constexpr int kRowW = 120, kRowH = 22; // the size of picture 6130

bool IsAmber(uint32_t c)
{
    return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0x80 && (c & 0xFF) < 0x90;
}

// What the open-menu hook saw, and the row it then chooses (0: a release outside the menu).
struct Script {
    int choose = 0;
    int opened = 0;
    Rect bounds{0, 0, 0, 0};
    CharParameter mark[5] = {};
    static void Hook(MenuRef menu, const Rect* bounds, void* data)
    {
        auto* s = static_cast<Script*>(data);
        ++s->opened;
        s->bounds = *bounds;
        for (MenuItemIndex i = 1; i <= 4; ++i)
            GetItemMark(menu, i, &s->mark[i]);
        if (s->opened == 1) {
            // The panel with the menu open, as a picture to look at.
            Rect area{PanelRig::kTop, PanelRig::kLeft, int16_t(PanelRig::kTop + 340),
                      int16_t(PanelRig::kLeft + 520)};
            GWorldPtr desk = nullptr;
            if (NewGWorld(&desk, 32, &area, nullptr, nullptr, 0) == noErr) {
                SolvaneComposeDesktop(desk, &area);
                WritePortPNG(
                    desk, (std::string(SOLVANE_BINARY_DIR) + "/snapshots/drennic-envelope-menu.png").c_str());
                DisposeGWorld(desk);
            }
        }
        const Point at = s->choose ? Point{int16_t(bounds->top + kRowH * (s->choose - 1) + kRowH / 2),
                                           int16_t(bounds->left + 30)}
                                   : Point{int16_t(bounds->bottom + 40), int16_t(bounds->right + 40)};
        SolvaneEvents::PostMouse(kEventMouseDragged, at, 0, 1);
        SolvaneEvents::PostMouse(kEventMouseUp, at, 0, 2);
    }
};

} // namespace

TEST(DrennicEnvelopeMenu, TheDefinitionAnswersEveryMessage)
{
    PanelRig rig; // the bundle's pictures
    ASSERT_TRUE(rig.Ok());
    const int menus = SolvaneMenus::CountMenus();
    MenuDefSpec spec{kMenuDefProcPtr, {NewMenuDefUPP(EnvelopeMenuDefProc)}};
    MenuRef menu = nullptr;
    // Init: the object is made and kept as item 0's property.
    ASSERT_EQ(CreateCustomMenu(&spec, DrennicEnvelopChoice::kMenuID, 0, &menu), noErr);
    ASSERT_NE(menu, nullptr);
    auto* object = dynamic_cast<DrennicEnvelopeMenu*>(GetCustomMenu(menu));
    ASSERT_NE(object, nullptr);
    UInt32 size = 0;
    EXPECT_EQ(GetMenuItemPropertySize(menu, 0, kCustomMenuCreator, kCustomMenuTag, &size), noErr);
    EXPECT_EQ(size, sizeof(void*));
    for (char digit : {'0', '1', '2', '3'}) {
        const unsigned char text[2] = {1, static_cast<unsigned char>(digit)};
        AppendMenuItemText(menu, text);
    }
    // Size: every row the size of picture 6130.
    EnvelopeMenuDefProc(kMenuSizeMsg, menu, nullptr, Point{2000, 2000}, nullptr);
    EXPECT_EQ(GetMenuWidth(menu), kRowW);
    EXPECT_EQ(GetMenuHeight(menu), 4 * kRowH);
    EXPECT_TRUE(object->IsItemEnabled(1));
    EXPECT_TRUE(object->IsItemEnabled(4));
    EXPECT_FALSE(object->IsItemEnabled(0));
    EXPECT_FALSE(object->IsItemEnabled(5));
    // Pop-up: item 3 placed at the anchor.
    Rect desktop{0, 0, 1000, 1600};
    SInt16 item = 3;
    EnvelopeMenuDefProc(kMenuPopUpMsg, menu, &desktop, Point{300, 400}, &item);
    EXPECT_EQ(desktop.top, 300 - 2 * kRowH);
    EXPECT_EQ(desktop.left, 400);
    EXPECT_EQ(desktop.bottom - desktop.top, 4 * kRowH);
    // Draw and highlight into a world over the menu's place (global coordinates).
    const Rect menuRect = desktop;
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 32, &menuRect, nullptr, nullptr, 0), noErr);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    Rect r = menuRect;
    EnvelopeMenuDefProc(kMenuDrawMsg, menu, &r, Point{0, 0}, nullptr);
    const auto at = [&](int row) {
        return QDGetPixel32(GetPortBitMapForCopyBits(world), menuRect.left + 3,
                            menuRect.top + kRowH * (row - 1) + 3) &
               0xFFFFFF;
    };
    for (int row = 1; row <= 4; ++row)
        EXPECT_FALSE(IsAmber(at(row))) << row;
    // Find: the row under a point.
    MenuTrackingData tracking{};
    EnvelopeMenuDefProc(kMenuFindItemMsg, menu, &r,
                        Point{int16_t(menuRect.top + kRowH + 5), int16_t(menuRect.left + 20)},
                        reinterpret_cast<SInt16*>(&tracking));
    EXPECT_EQ(tracking.itemSelected, 2);
    EXPECT_EQ(tracking.itemUnderMouse, 2);
    // Highlight: 0 -> 2 lights row 2; 2 -> 4 puts row 2 back and lights row 4.
    MDEFHiliteItemData hilite{0, 2, nullptr};
    EnvelopeMenuDefProc(kMenuHiliteItemMsg, menu, &r, Point{0, 0}, reinterpret_cast<SInt16*>(&hilite));
    EXPECT_TRUE(IsAmber(at(2))) << std::hex << at(2);
    hilite = {2, 4, nullptr};
    EnvelopeMenuDefProc(kMenuHiliteItemMsg, menu, &r, Point{0, 0}, reinterpret_cast<SInt16*>(&hilite));
    EXPECT_FALSE(IsAmber(at(2)));
    EXPECT_TRUE(IsAmber(at(4)));
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    // Dispose: the object goes and the property with it.
    EnvelopeMenuDefProc(kMenuDisposeMsg, menu, nullptr, Point{0, 0}, nullptr);
    EXPECT_EQ(GetCustomMenu(menu), nullptr);
    EXPECT_NE(GetMenuItemPropertySize(menu, 0, kCustomMenuCreator, kCustomMenuTag, &size), noErr);
    DisposeMenu(menu);
    EXPECT_EQ(SolvaneMenus::CountMenus(), menus);
}

TEST(DrennicEnvelopChoice, ClicksChooseFromTheMenuOptionClickGivesTheDefault)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    auto* choice = dynamic_cast<DrennicEnvelopChoice*>(rig.Find(kEnvelopeID));
    ASSERT_NE(choice, nullptr);
    const Rect f = rig.FrameOf(kEnvelopeID);
    const int menus = SolvaneMenus::CountMenus();
    Script script;
    SolvaneMenus::SetOpenMenuHook(Script::Hook, &script);

    // Envelope 4: the menu opens with item 4 at the control's top-left corner, checked; item 3 chosen.
    rig.SetLong(kDrennicEnvelope, 4);
    rig.Draw();
    script.choose = 3;
    rig.Drag(Pt(f.left + 10, f.top + 5), {}, 0, 30);
    EXPECT_EQ(script.opened, 1);
    EXPECT_EQ(script.bounds.top + 3 * kRowH, f.top + PanelRig::kTop);
    EXPECT_EQ(script.bounds.left, f.left + PanelRig::kLeft);
    EXPECT_EQ(script.mark[4], checkMark);
    EXPECT_EQ(script.mark[3], noMark);
    EXPECT_EQ(rig.GetLong(kDrennicEnvelope), 3);
    EXPECT_EQ(choice->Choice(), 3);

    // Dismissed: the choice stays and is published again.
    script.choose = 0;
    rig.host->ClearCalls();
    rig.Drag(Pt(f.left + 10, f.top + 5), {}, 0, 30);
    EXPECT_EQ(script.opened, 2);
    EXPECT_EQ(rig.GetLong(kDrennicEnvelope), 3);

    // Option-click: the default (square), no menu.
    rig.Click(f.left + 10, f.top + 5, optionKey);
    EXPECT_EQ(script.opened, 2);
    EXPECT_EQ(rig.GetLong(kDrennicEnvelope), 2);
    SolvaneMenus::SetOpenMenuHook(nullptr, nullptr);
    EXPECT_EQ(SolvaneMenus::CountMenus(), menus);
}

TEST(DrennicEnvelopChoice, DrawsTheChosenShapeAndGuardsAChoiceOutsideOneToFour)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    const Rect f = rig.FrameOf(kEnvelopeID);
    // The shapes differ: a pixel on the square's top edge is lit only for the square.
    uint32_t shown[5] = {};
    for (int32_t e = 1; e <= 4; ++e) {
        rig.SetLong(kDrennicEnvelope, e);
        rig.Draw();
        shown[e] = rig.Pixel(f.left + 3 + 11, f.top + 3);
    }
    EXPECT_NE(shown[2], shown[1]);
    EXPECT_NE(shown[2], shown[4]);
    // The arrow margin is the panel's.
    rig.Draw();
    EXPECT_NE(rig.Pixel(f.right - 7, f.top + 7), rig.Pixel(f.left + 40, f.top + 7));
    // Rows outside 1..4 are never asked for.
    for (int32_t c : {-3, 0, 5, 99}) {
        const Rect row = DrennicEnvelopChoice::StripRow(c, 66);
        EXPECT_GE(row.top, 0) << c;
        EXPECT_LE(row.bottom, 66) << c;
    }
    rig.Snapshot("drennic-envelope");
}
