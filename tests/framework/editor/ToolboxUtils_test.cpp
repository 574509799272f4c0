// Stack savers and the toolbox helpers of the editor toolkit.
#include "framework/editor/StackSavers.h"
#include "framework/editor/ToolboxUtils.h"
#include "tests/support/World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
using solvane_test::World;

bool Same(const RGBColor& a, const RGBColor& b)
{
    // Compares the three channels only, since RGBColor has no equality operator.
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(StackSavers, RestoreOnEveryExit)
{
    World a(Rect{0, 0, 10, 10});
    GWorldPtr other = nullptr;
    Rect r{0, 0, 5, 5};
    ASSERT_EQ(NewGWorld(&other, 32, &r, nullptr, nullptr, 0), noErr);
    const RGBColor fg{1, 2, 3}, bg{4, 5, 6};
    RGBForeColor(&fg);
    RGBBackColor(&bg);
    TextFont(3);
    TextSize(12);
    // The body runs twice, once returning before StPort is created and once through to the end, so
    // restoring is checked both with and without the port switch.
    auto body = [&](bool early) {
        StForeColor f(65535, 0, 0);
        StBackColor b(0, 65535, 0);
        // Sets text font 21 and size 9 together, both to be undone when the body exits.
        StFontSize s(21, 9);
        RGBColor now;
        GetForeColor(&now);
        EXPECT_EQ(now.red, 65535);
        GetBackColor(&now);
        EXPECT_EQ(now.green, 65535);
        EXPECT_EQ(GetPortTextFont(a.gw), 21);
        EXPECT_EQ(GetPortTextSize(a.gw), 9);
        if (early) return;
        StPort p(other);
        EXPECT_EQ(QDCurrentPort(), other);
    };
    body(false);
    body(true);
    // After both runs, the port, both colours, font 3 and size 12 must all be as set before the
    // body.
    EXPECT_EQ(QDCurrentPort(), a.gw);
    RGBColor now;
    GetForeColor(&now);
    EXPECT_TRUE(Same(now, fg));
    GetBackColor(&now);
    EXPECT_TRUE(Same(now, bg));
    EXPECT_EQ(GetPortTextFont(a.gw), 3);
    EXPECT_EQ(GetPortTextSize(a.gw), 12);
    DisposeGWorld(other);
}

TEST(ToolboxUtils, OriginAndGlobalRects)
{
    World w(Rect{0, 0, 100, 200});
    SetPortWindowPosition(w.gw, 50, 60);
    Point o{-1, -1};
    GetPortOrigin(&o);
    EXPECT_EQ(o.h, 0);
    EXPECT_EQ(o.v, 0);
    // Point is vertical first, so this origin is h 3, v 7, as the next checks read back.
    SetOrigin(Point{7, 3}); // v, h
    int16_t h = 0, v = 0;
    GetPortOrigin(&h, &v);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(v, 7);
    Rect r{10, 20, 30, 40};
    // Converting subtracts the origin and adds the window position: left 20 - 3 + 50 = 67, top 10
    // - 7 + 60 = 63.
    Local2Global(r);
    EXPECT_EQ(r.left, 20 - 3 + 50);
    EXPECT_EQ(r.top, 10 - 7 + 60);
    EXPECT_EQ(r.right, 40 - 3 + 50);
    EXPECT_EQ(r.bottom, 30 - 7 + 60);
}

TEST(ToolboxUtils, DrawStringAtRestoresColourAndClampsLongCStrings)
{
    World w(Rect{0, 0, 20, 400});
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    TextFont(21);
    TextSize(9);
    std::string longText(300, 'i');
    DrawCStringAt(longText.c_str(), 0, 12, RGBColor{65535, 0, 0});
    RGBColor now;
    GetForeColor(&now);
    EXPECT_TRUE(Same(now, black));
    Point pen;
    GetPen(&pen);
    Str255 p;
    p[0] = 255;
    std::memset(p + 1, 'i', 255);
    // Drawing started at h 0, so the pen ends at the width of exactly 255 i characters.
    EXPECT_EQ(pen.h, StringWidth(p)); // 255 characters drawn, not 300
    // Red ink somewhere.
    bool red = false;
    const BitMap* bits = GetPortBitMapForCopyBits(w.gw);
    // A pixel counts as red only when its red channel is full and its green below 0xC0, which
    // excludes white and pale pixels.
    for (int x = 0; x < 400 && !red; ++x)
        for (int y = 0; y < 20; ++y)
            if (const uint32_t px = QDGetPixel32(bits, x, y); (px >> 16) == 0xFF && ((px >> 8) & 0xFF) < 0xC0)
                red = true;
    EXPECT_TRUE(red);
}

TEST(ToolboxUtils, FolderQueries)
{
    namespace fs = std::filesystem;
    // The process id makes the folder name distinct between test runs sharing the temporary
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("qd_folder_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    std::FILE* f = std::fopen((dir / "file").c_str(), "wb");
    std::fclose(f);
    FSSpec folder, file, missing;
    ASSERT_EQ(FSPathMakeFSSpec((dir / "sub").c_str(), &folder), noErr);
    ASSERT_EQ(FSPathMakeFSSpec((dir / "file").c_str(), &file), noErr);
    EXPECT_EQ(FSPathMakeFSSpec((dir / "gone").c_str(), &missing), fnfErr);
    EXPECT_TRUE(IsFolder(&folder));
    EXPECT_FALSE(IsFolder(&file));
    EXPECT_FALSE(IsFolder(&missing));
    int32_t id = 0;
    ASSERT_EQ(GetFolderDirID(&folder, &id), noErr);
    int32_t expect = 0;
    ASSERT_EQ(GetDirectoryID((dir / "sub").c_str(), &expect), noErr);
    EXPECT_EQ(id, expect);
    // Asking a plain file for its directory id must fail rather than return an id.
    EXPECT_NE(GetFolderDirID(&file, &id), noErr);
    fs::remove_all(dir);
}

} // namespace
