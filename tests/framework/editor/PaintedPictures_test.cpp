// The test pictures (tests/support/TestPictures.cpp) painted at build time, loaded by ID and drawn the
// way the controls draw: background into an offscreen in panel coordinates, a thumb through its mask, a
// frame of a strip.
#include "framework/editor/Offscreen.h"
#include "framework/editor/PictBitmap.h"
#include "framework/editor/PixMapUtils.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// A resource file beside copies of the painted pictures, current for the test.
class PaintedPictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qd_painted_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path painted = fs::path(SOLVANE_BINARY_DIR) / "test-pictures";
        for (const char* name : {"128.png", "2001.png", "2003.png", "2004.png", "2005.png"})
            fs::copy_file(painted / name, dir / name);
        const std::string res = (dir / "Test.rsrc").string();
        ASSERT_EQ(CreateResFileAtPath(res.c_str()), noErr);
        savedRes = CurResFile();
        refNum = OpenResFileAtPath(res.c_str(), fsRdPerm);
        ASSERT_GT(refNum, 0);
    }
    void TearDown() override
    {
        CloseResFile(refNum);
        UseResFile(savedRes);
        fs::remove_all(dir);
    }
    fs::path dir;
    int16_t savedRes = 0, refNum = -1;
};

uint32_t Pixel(PixMapHandle pm, int h, int v)
{
    return QDGetPixel32(QDBits(pm), h, v);
}

TEST_F(PaintedPictures, ControlDrawingFromPaintedPictures)
{
    PictBitmap background(128, 32), strip(2001, 32), thumb(2003, 32), mask(2004, 32), label(2005, 32);
    PixMapHandle bg = nullptr, st = nullptr, th = nullptr, mk = nullptr, lb = nullptr;
    background.QueryPixelMap(&bg);
    strip.QueryPixelMap(&st);
    thumb.QueryPixelMap(&th);
    mask.QueryPixelMap(&mk);
    label.QueryPixelMap(&lb);
    ASSERT_TRUE(bg && st && th && mk && lb);
    Rect r;
    strip.QueryRect(&r);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 160);

    // A control at frame (30, 40)-(70, 100) in panel coordinates.
    const Rect frame{30, 40, 70, 100};
    Offscreen off(frame);
    off.CopyBitmapToOffscreen(&background, frame, Point{frame.top, frame.left});
    PixMapHandle pm = nullptr;
    off.QueryPixelMap(&pm);
    for (int v = frame.top; v < frame.bottom; ++v)
        for (int h = frame.left; h < frame.right; ++h)
            ASSERT_EQ(Pixel(pm, h, v), (uint32_t(h) << 8) | uint32_t(v));

    // Frame 3 of the strip, scaled twice, at the control's left; the thumb through its mask.
    Rect src{60, 0, 80, 20}, dst{30, 40, 70, 80};
    CopyPixMapBits(st, pm, &src, &dst);
    EXPECT_EQ(Pixel(pm, 40, 30), Pixel(st, 0, 60));  // corner of the frame
    EXPECT_EQ(Pixel(pm, 61, 51), Pixel(st, 10, 70)); // near its centre
    Rect tsrc{0, 0, 12, 12}, tdst{50, 84, 62, 96};
    CopyPixMapMask(th, mk, pm, &tsrc, &tsrc, &tdst);
    EXPECT_EQ(Pixel(pm, 90, 56), Pixel(th, 6, 6));                    // inside the disc: the thumb
    EXPECT_EQ(Pixel(pm, 84, 50), (uint32_t(84) << 8) | uint32_t(50)); // corner: the background
    Rect lsrc{0, 0, 20, 30}, ldst{50, 40, 70, 70};
    CopyPixMapBits(lb, pm, &lsrc, &ldst);

    const fs::path snapshots = fs::path(SOLVANE_BINARY_DIR) / "snapshots";
    fs::create_directories(snapshots);
    EXPECT_EQ(WritePixMapPNG(pm, (snapshots / "painted_pictures.png").c_str()), noErr);
}

} // namespace
