// The shaped window definition through the window server: the shape of the about picture's dark part
// less its outer pixel row for hit tests and for what the desktop shows, scaled with the window, the
// region codes, and no shape (and no frame) when the about picture is missing or there is none.
#include "MenusFixture.h"

#include "framework/editor/ShapedWindow.h"

using namespace menuspanel;

namespace
{

class ShapedTest : public MenusFixture
{
protected:
    // A shaped window at (300, 400) of size h x w; shown.
    WindowRef Shaped(int16_t h, int16_t w)
    {
        WindowDefSpec def{kWindowDefProcPtr, {NewWindowDefUPP(myWindowDef)}};
        Rect r{300, 400, int16_t(300 + h), int16_t(400 + w)};
        WindowRef shaped = nullptr;
        EXPECT_EQ(CreateCustomWindow(&def, kDocumentWindowClass, 0, &r, &shaped), noErr);
        ShowWindow(shaped);
        SolvaneUpdateWindows(); // the definition draws the frame
        return shaped;
    }
    static Rect Bounds(WindowRef w, WindowRegionCode code)
    {
        RgnHandle rgn = NewRgn();
        Rect r{};
        EXPECT_EQ(GetWindowRegion(w, code, rgn), noErr);
        GetRegionBounds(rgn, &r);
        DisposeRgn(rgn);
        return r;
    }
    static WindowRef Hit(int v, int h)
    {
        WindowRef w = nullptr;
        FindWindow(Point{int16_t(v), int16_t(h)}, &w);
        return w;
    }
};

TEST_F(ShapedTest, TheDarkShapeLessItsOuterRowIsTheWindowForHitsAndTheDesktop)
{
    // The about picture (100 x 120) is dark over (20,30)-(80,90).
    WindowRef w = Shaped(100, 120);
    for (WindowRegionCode code : {kWindowStructureRgn, kWindowContentRgn}) {
        const Rect r = Bounds(w, code);
        EXPECT_EQ(r.top, 321);
        EXPECT_EQ(r.left, 431);
        EXPECT_EQ(r.bottom, 379);
        EXPECT_EQ(r.right, 489);
    }
    EXPECT_EQ(Hit(321, 431), w);
    EXPECT_EQ(Hit(378, 488), w);
    EXPECT_EQ(Hit(320, 450), nullptr); // the outer dark row is not part of the shape
    EXPECT_EQ(Hit(305, 405), nullptr); // white
    short part = FindWindow(Point{350, 460}, nullptr);
    EXPECT_EQ(part, inContent);
    GWorldPtr desk = Desktop(Rect{290, 390, 410, 530});
    Save(desk, "shaped_window.png");
    EXPECT_EQ(At(desk, 350, 460), 0x1F2736u); // the frame picture's dark part shows
    EXPECT_EQ(At(desk, 305, 405), 0xFFFFFFu); // outside the shape: the empty desktop
    EXPECT_EQ(At(desk, 320, 450), 0xFFFFFFu);
    DisposeGWorld(desk);
    DisposeWindow(w);
}

TEST_F(ShapedTest, AWindowTwiceThePicturesSizeScalesShapeAndFrame)
{
    WindowRef w = Shaped(200, 240);
    const Rect r = Bounds(w, kWindowStructureRgn);
    EXPECT_EQ(r.top, 300 + 42);
    EXPECT_EQ(r.left, 400 + 62);
    EXPECT_EQ(r.bottom, 300 + 158);
    EXPECT_EQ(r.right, 400 + 178);
    EXPECT_EQ(Hit(300 + 100, 400 + 120), w);
    EXPECT_EQ(Hit(300 + 41, 400 + 120), nullptr);
    GWorldPtr desk = Desktop(Rect{300, 400, 500, 640});
    EXPECT_EQ(At(desk, 300 + 100, 400 + 120), 0x1F2736u);
    DisposeGWorld(desk);
    DisposeWindow(w);
}

TEST_F(ShapedTest, RegionCodes)
{
    WindowRef w = Shaped(100, 120);
    RgnHandle rgn = NewRgn();
    Rect marker{1, 2, 3, 4};
    for (WindowRegionCode code : {0, 1, 2, 3, 5, 6, 7}) {
        RectRgn(rgn, &marker);
        GetWindowRegionRec rec{rgn, code};
        EXPECT_EQ(myWindowDef(0, w, kWindowMsgGetRegion, reinterpret_cast<intptr_t>(&rec)), 0) << code;
        EXPECT_TRUE(EmptyRgn(rgn)) << code;
    }
    RectRgn(rgn, &marker);
    GetWindowRegionRec update{rgn, kWindowUpdateRgn};
    EXPECT_EQ(myWindowDef(0, w, kWindowMsgGetRegion, reinterpret_cast<intptr_t>(&update)), 0);
    Rect kept;
    GetRegionBounds(rgn, &kept);
    EXPECT_TRUE(EqualRect(&kept, &marker));
    for (WindowRegionCode code : {4, 8, 31, 35}) {
        GetWindowRegionRec rec{rgn, code};
        EXPECT_EQ(myWindowDef(0, w, kWindowMsgGetRegion, reinterpret_cast<intptr_t>(&rec)), -30593) << code;
    }
    UInt32 features = 0;
    EXPECT_EQ(myWindowDef(0, w, kWindowMsgGetFeatures, reinterpret_cast<intptr_t>(&features)), 1);
    EXPECT_EQ(features, 0x40001212u);
    DisposeRgn(rgn);
    DisposeWindow(w);
}

class MissingAboutPicture : public ShapedTest
{
protected:
    void SetUp() override { Open(128, false); }
};

TEST_F(MissingAboutPicture, GivesNoShapeNoFrameAndNoHit)
{
    for (int32_t aboutID : {5000, 0}) {
        ResetShapedWindowDef();
        gAboutID = aboutID;
        WindowRef w = Shaped(100, 120);
        RgnHandle rgn = NewRgn();
        EXPECT_EQ(GetWindowRegion(w, kWindowStructureRgn, rgn), noErr);
        EXPECT_TRUE(EmptyRgn(rgn)) << aboutID;
        DisposeRgn(rgn);
        EXPECT_EQ(Hit(350, 460), nullptr);
        GWorldPtr desk = Desktop(Rect{290, 390, 410, 530});
        EXPECT_EQ(At(desk, 350, 460), 0xFFFFFFu); // nothing of it shows
        DisposeGWorld(desk);
        DisposeWindow(w);
    }
}

} // namespace
