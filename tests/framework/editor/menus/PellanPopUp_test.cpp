// The pop-up control driven as a host drives a panel: a press on the control opens its menu with the
// current item checked under the pointer, a drag and release chooses and publishes between the touch
// and the release, a dismissed menu publishes the unchanged item (which the settings keep from the
// host), and the open menu shows on the desktop.
#include "MenusFixture.h"

#include "framework/core/KorrinSettings.h"
#include "framework/editor/PellanPopUp.h"

using namespace menuspanel;

namespace
{

// The menu's anchor: the control's top-left (20, 20) less (3, 1), in global coordinates; item k's row
// then starts 20 (k - chosen) pixels below it.
constexpr int kAnchorV = kTop + 17, kAnchorH = kLeft + 19;
Point RowOf(int item, int chosen)
{
    return Point{int16_t(kAnchorV + 20 * (item - chosen) + 10), int16_t(kAnchorH + 30)};
}

class PopUpTest : public MenusFixture
{
protected:
    std::vector<int32_t> PublishedToHost()
    {
        std::vector<int32_t> out;
        for (const TestHost::Call& call : host->calls)
            if (call.kind == TestHost::CallKind::PutLong && call.id == kShape) out.push_back(call.longValue);
        return out;
    }
    // Press on the control, drag to `to`, release there; the click goes through the panel.
    void PressDragRelease(Point to)
    {
        const Point press{kTop + 30, kLeft + 70};
        SolvaneEvents::PostMouse(kEventMouseDown, press);
        SolvaneEvents::PostMouse(kEventMouseDragged, Point{int16_t(press.v + 6), press.h}, 0, 2);
        SolvaneEvents::PostMouse(kEventMouseDragged, to, 0, 4);
        SolvaneEvents::PostMouse(kEventMouseUp, to, 0, 6);
        TakeDown();
        host->ClearCalls();
        gLog.clear();
        Click(30, 70);
    }
};

TEST_F(PopUpTest, ChoosingAnItemPublishesItBetweenTouchAndRelease)
{
    panel->Draw(nullptr);
    ASSERT_EQ(panel->GetParamLong(kShape), 1);
    PressDragRelease(RowOf(4, 1));
    EXPECT_EQ(PublishedToHost(), std::vector<int32_t>{4});
    EXPECT_EQ(gLog, (std::vector<std::string>{"touch 0", "publish 4", "release 0"}));
    EXPECT_EQ(panel->GetParamLong(kShape), 4); // the host echoed it
    auto* popUp = dynamic_cast<PellanPopUp*>(panel->GetPellan(0));
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->GetChosenItem(), 4);
    // The next menu opens with item 4 under the anchor: its row 2 is item 5.
    PressDragRelease(RowOf(5, 4));
    EXPECT_EQ(PublishedToHost(), std::vector<int32_t>{5});
    EXPECT_FALSE(Button());
}

TEST_F(PopUpTest, ADismissedMenuRepublishesTheSameItemWhichNeverReachesTheHost)
{
    panel->Draw(nullptr);
    for (Point release : {Point{kTop + 190, kLeft + 280}, Point{5, 5}}) {
        PressDragRelease(release);
        EXPECT_EQ(gLog, (std::vector<std::string>{"touch 0", "publish 1", "release 0"}));
        EXPECT_TRUE(PublishedToHost().empty());
        EXPECT_EQ(panel->GetParamLong(kShape), 1);
    }
}

struct MenuShot {
    int opened = 0;
    uint32_t checkColumn = 0, row2Text = 0;
    static void Take(MenuRef menu, const Rect* bounds, void* data)
    {
        auto* shot = static_cast<MenuShot*>(data);
        ++shot->opened;
        EXPECT_EQ(CountMenuItems(menu), 5);
        EXPECT_EQ(bounds->top, kAnchorV - 4); // item 1 (the value) starts at the anchor
        EXPECT_EQ(bounds->left, kAnchorH);
        GWorldPtr desk = MenusFixture::Desktop(Rect{kTop - 20, kLeft - 20, kTop + 240, kLeft + 340});
        MenusFixture::Save(desk, "pellan_popup_open.png");
        // Darkest pixel of the check mark column of item 1, and of item 2's text.
        shot->checkColumn = 0xFFFFFF;
        shot->row2Text = 0xFFFFFF;
        for (int v = 0; v < 20; ++v)
            for (int h = 0; h < 60; ++h) {
                const uint32_t mark = MenusFixture::At(desk, kAnchorV + v, kAnchorH + 2 + (h % 20));
                const uint32_t text = MenusFixture::At(desk, kAnchorV + 20 + v, kAnchorH + 24 + h);
                shot->checkColumn = std::min(shot->checkColumn, mark & 0xFF);
                shot->row2Text = std::min(shot->row2Text, text & 0xFF);
            }
        DisposeGWorld(desk);
    }
};

TEST_F(PopUpTest, TheOpenMenuShowsOnTheDesktopWithTheValueChecked)
{
    panel->Draw(nullptr);
    MenuShot shot;
    SolvaneMenus::SetOpenMenuHook(MenuShot::Take, &shot);
    EXPECT_TRUE(OpenFirstPopUp(panel)); // as a tool opens it: no script, so it is dismissed after
    EXPECT_EQ(shot.opened, 1);
    EXPECT_LT(shot.checkColumn, 0x80u);
    EXPECT_LT(shot.row2Text, 0x80u);
    EXPECT_TRUE(Logged("publish 1"));
    EXPECT_TRUE(PublishedToHost().empty());
}

} // namespace
