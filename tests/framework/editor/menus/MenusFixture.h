// The panel of MenusPanel.h in a window at (kTop, kLeft) of the desktop, with its host, for the tests
// of this folder; the simulated clock and a fresh event queue for every test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

namespace menuspanel
{

class MenusFixture : public ::testing::Test
{
protected:
    void SetUp() override { Open(128, true); }
    void Open(int16_t dialogID, bool aboutPicture)
    {
        SolvaneClock::UseSimulated(10000000);
        SolvaneEvents::Reset();
        KorrinControl::ResetClickHistory();
        ResetShapedWindowDef();
        gLog.clear();
        gAboutID = 5000;
        savedRes = CurResFile();
        bundle = std::string(SOLVANE_BINARY_DIR) + "/menuspanel_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ref = MakeBundle(bundle, aboutPicture);
        ASSERT_GT(ref, 0);
        windows = SolvaneCountWindows();
        menus = SolvaneMenus::CountMenus();
        drags = SolvaneDrag::CountDrags();
        host = new MenusHost;
        host->Install(new MenusInfo);
        panel = new KorrinControl;
        panel->IKorrinControl(host, dialogID, 128);
        Rect frame{kTop, kLeft, kTop + 200, kLeft + 300};
        ASSERT_EQ(CreateNewWindow(kPlainWindowClass, 0, &frame, &window), noErr);
        ShowWindow(window);
        panel->SetWindow(GetWindowPort(window));
        SetPortWindowPort(window);
    }
    void TearDown() override
    {
        delete host; // deletes the panel
        DisposeWindow(window);
        CloseResFile(ref);
        UseResFile(savedRes);
        SolvaneEvents::Reset();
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

    MenusHost* host = nullptr;
    KorrinControl* panel = nullptr;
    WindowRef window = nullptr;
    std::string bundle;
    int16_t ref = 0, savedRes = 0;
    int windows = 0, menus = 0, drags = 0;
};

} // namespace menuspanel
