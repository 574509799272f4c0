// The panel of MenusPanel.h in a window at (kTop, kLeft) of the desktop, with its host, for the tests
// of this folder, in the shared panel rig of tests/support: the simulated clock and a fresh event
// queue for every test, the real clock back after it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "MenusPanel.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/ShapedWindow.h"
#include "platform/toolbox/ui/Drag.h"
#include "platform/toolbox/ui/Menus.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/Time.h"
#include "platform/toolbox/ui/Windows.h"
#include "tests/support/PanelRig.h"

namespace menuspanel
{

class MenusFixture : public ::testing::Test
{
protected:
    void SetUp() override { Open(128, true); }
    void Open(int16_t dialogID, bool aboutPicture)
    {
        rig = std::make_unique<solvanetest::PanelRig>(int16_t(kTop), int16_t(kLeft), 10000000);
        ResetShapedWindowDef();
        gLog.clear();
        gAboutID = 5000;
        bundle = std::string(SOLVANE_BINARY_DIR) + "/menuspanel_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ref = MakeBundle(bundle, aboutPicture);
        rig->AdoptResources(ref);
        ASSERT_GT(ref, 0);
        windows = SolvaneCountWindows();
        menus = SolvaneMenus::CountMenus();
        drags = SolvaneDrag::CountDrags();
        host = new MenusHost;
        rig->host = host;
        host->Install(new MenusInfo);
        panel = rig->NewPanel(dialogID, 128);
        ASSERT_EQ(rig->OpenWindow(Rect{0, 0, 200, 300}), noErr);
        window = rig->window;
    }
    void TearDown() override
    {
        // The host with the panel, the window, the bundle's resource file, the real clock.
        if (rig) rig->Close();
        SolvaneMenus::SetOpenMenuHook(nullptr, nullptr);
        ResetShapedWindowDef();
        EXPECT_EQ(SolvaneCountWindows(), windows);
        EXPECT_EQ(SolvaneMenus::CountMenus(), menus);
        EXPECT_EQ(SolvaneDrag::CountDrags(), drags);
    }
    void Click(int v, int h, int32_t modifiers = 0)
    {
        Point p{int16_t(v), int16_t(h)};
        panel->DoClick(&p, modifiers);
    }
    // Takes the next queued event (the mouse-down a host would have dispatched to the panel).
    void TakeDown()
    {
        EventRef down = nullptr;
        ASSERT_EQ(ReceiveNextEvent(0, nullptr, 0, true, &down), noErr);
        ReleaseEvent(down);
    }
    uint32_t Pixel(int v, int h)
    {
        return QDGetPixel32(GetPortBitMapForCopyBits(GetWindowPort(window)), h, v);
    }

public:
    // The desktop over area, as a user sees it; the caller disposes the world.
    static GWorldPtr Desktop(Rect area)
    {
        GWorldPtr screen = nullptr;
        NewGWorld(&screen, 32, &area, nullptr, nullptr, 0);
        SolvaneComposeDesktop(screen, &area);
        return screen;
    }
    static void Save(GWorldPtr world, const char* name)
    {
        const std::filesystem::path dir = std::filesystem::path(SOLVANE_BINARY_DIR) / "snapshots";
        std::filesystem::create_directories(dir);
        WritePortPNG(world, (dir / name).c_str());
    }
    static uint32_t At(GWorldPtr world, int v, int h)
    {
        return QDGetPixel32(GetPortBitMapForCopyBits(world), h, v);
    }

protected:
    bool Logged(const std::string& line) const
    {
        return std::find(gLog.begin(), gLog.end(), line) != gLog.end();
    }

    std::unique_ptr<solvanetest::PanelRig> rig;
    MenusHost* host = nullptr;
    KorrinControl* panel = nullptr;
    WindowRef window = nullptr;
    std::string bundle;
    int16_t ref = 0;
    int windows = 0, menus = 0, drags = 0;
};

} // namespace menuspanel
