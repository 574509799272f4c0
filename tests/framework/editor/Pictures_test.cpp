// Pictures by ID, the pixel-map copy helpers, and the offscreen buffer.
#include "framework/core/ConsoleLog.h"
#include "framework/core/KorrinLog.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PictBitmap.h"
#include "framework/editor/PixMapUtils.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A folder holding a resource file (current while the fixture lives) and the pictures beside it.
class PictureFolder : public ::testing::Test
{
protected:
    // The folder name carries the process ID and the test's name so tests cannot share files, and
    // any leftover folder is removed first. The GWorld current at setup is kept so each test can
    // check that loading and drawing put it back.
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qd_pictures_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string res = (dir / "Test.rsrc").string();
        ASSERT_EQ(CreateResFileAtPath(res.c_str()), noErr);
        savedRes = CurResFile();
        refNum = OpenResFileAtPath(res.c_str(), fsRdPerm);
        ASSERT_GT(refNum, 0);
        GetGWorld(&savedPort, nullptr);
    }
    // The resource file is closed before the earlier one is made current again and the folder is
    // deleted.
    void TearDown() override
    {
        CloseResFile(refNum);
        UseResFile(savedRes);
        fs::remove_all(dir);
    }

    // A PNG of w x h pixels whose colour at (x, y) is pixel(x, y) as 0xAARRGGBB.
    template <typename F> void Png(const std::string& name, int w, int h, F pixel)
    {
        // Pixels are laid out row by row as R, G, B, A bytes, the order PNG_FORMAT_RGBA expects,
        // so 0xFF00FF00 becomes 00 FF 00 FF. A row stride of 0 tells libpng the rows are packed.
        std::vector<uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = pixel(x, y);
                rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
            }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = w;
        image.height = h;
        image.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(png_image_write_to_file(&image, (dir / name).c_str(), 0, rgba.data(), 0, nullptr));
    }
    // Writes a 4 x 4 JPEG of one colour at quality 100, every scanline the same row, to keep the
    // decoded colour close to rgb for Near.
    void Jpeg(const std::string& name, uint32_t rgb)
    {
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        FILE* f = std::fopen((dir / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        jpeg_stdio_dest(&c, f);
        c.image_width = 4;
        c.image_height = 4;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 100, TRUE);
        jpeg_start_compress(&c, TRUE);
        uint8_t row[12];
        for (int x = 0; x < 4; ++x) {
            row[x * 3] = uint8_t(rgb >> 16);
            row[x * 3 + 1] = uint8_t(rgb >> 8);
            row[x * 3 + 2] = uint8_t(rgb);
        }
        while (c.next_scanline < c.image_height) {
            JSAMPROW rows[1] = {row};
            jpeg_write_scanlines(&c, rows, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        std::fclose(f);
    }
    // A file with a picture's name but no picture inside, for the rows where an unreadable file
    // must count as missing.
    void Junk(const std::string& name)
    {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        std::fputs("not a picture of any kind", f);
        std::fclose(f);
    }
    // Removes every file except the resource file, so each row of a table test finds only its own
    // pictures.
    void ClearPictures()
    {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() != ".rsrc") fs::remove(e.path());
    }
    // Fails the test if the current GWorld is not the one saved in SetUp.
    void ExpectWorldUnchanged()
    {
        CGrafPtr now = nullptr;
        GetGWorld(&now, nullptr);
        EXPECT_EQ(now, savedPort);
    }

    fs::path dir;
    int16_t savedRes = 0, refNum = -1;
    CGrafPtr savedPort = nullptr;
};

uint32_t Pixel(PixMapHandle pm, int h, int v)
{
    return QDGetPixel32(QDBits(pm), h, v);
}

// Compares the blue, green and red bytes, ignores the top byte, and allows 8 either way to absorb
// JPEG loss and alpha rounding. So 0x7F7F7F and 0x808080 are near, but 0x7F7F7F and 0x8A7F7F are
// not.
bool Near(uint32_t a, uint32_t b)
{
    for (int c = 0; c < 24; c += 8)
        if (std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)) > 8) return false;
    return true;
}

TEST_F(PictureFolder, SearchOrderIsPctThenPngThenJpg)
{
    enum Kind { png, jpg, junk };
    struct File {
        const char* name;
        Kind kind;
        uint32_t rgb;
    };
    struct Row {
        std::vector<File> files;
        uint32_t expect;
    };
    const Row rows[] = {
        {{{"5000.png", png, 0xFF0000}, {"5000.jpg", jpg, 0x0000FF}}, 0xFF0000}, // png beats jpg
        {{{"5000.pct", png, 0x00FF00}, {"5000.png", png, 0xFF0000}, {"5000.jpg", jpg, 0x0000FF}},
         0x00FF00}, // pct first
        {{{"5000.pct", junk, 0}, {"5000.png", png, 0xFF0000}},
         0xFF0000}, // an unreadable pct counts as missing
        {{{"5000.png", junk, 0}, {"5000.jpg", jpg, 0x0000FF}}, 0x0000FF}, // and so does a broken png
        {{{"5000.jpg", jpg, 0xFFFF00}}, 0xFFFF00},
    };
    for (const Row& row : rows) {
        ClearPictures();
        for (const File& f : row.files) {
            if (f.kind == png)
                Png(f.name, 4, 4, [&](int, int) { return 0xFF000000u | f.rgb; });
            else if (f.kind == jpg)
                Jpeg(f.name, f.rgb);
            else
                Junk(f.name);
        }
        // The caller owns the returned pixel map and frees it with DisposePixMapAndBits; the world
        // check follows every row.
        PixMapHandle pm = PictToPixMap(5000, 32);
        ASSERT_NE(pm, nullptr);
        EXPECT_TRUE(Near(Pixel(pm, 1, 1), row.expect)) << std::hex << Pixel(pm, 1, 1);
        DisposePixMapAndBits(pm);
        ExpectWorldUnchanged();
    }
}

// The 1.png beside the resource file must not be taken for ID 4242. The logger is detached before
// the checks because it is a local that goes out of scope at the end of the test.
TEST_F(PictureFolder, AMissingPictureIsNullAndLogged)
{
    Png("1.png", 2, 2, [](int, int) { return 0xFF000000u; });
    ConsoleLog logger;
    gKorrinLogger.store(&logger);
    PixMapHandle pm = PictToPixMap(4242, 32);
    gKorrinLogger.store(nullptr);
    EXPECT_EQ(pm, nullptr);
    EXPECT_NE(std::string(logger.GetLastLine()).find("PictToPixMap didn't find 4242"), std::string::npos)
        << logger.GetLastLine();
    ExpectWorldUnchanged();
    DisposePixMapAndBits(nullptr); // nothing happens
    {
        PictBitmap missing(4242, 32);
        // Starting from the non-null value 1 shows that QueryPixelMap writes nullptr for a missing
        // picture rather than leaving the handle untouched.
        PixMapHandle none = reinterpret_cast<PixMapHandle>(1);
        missing.QueryPixelMap(&none);
        EXPECT_EQ(none, nullptr);
        Rect r{1, 1, 1, 1};
        missing.QueryRect(&r);
        EXPECT_EQ(r.right, 0);
    }
}

// The 30 x 20 picture encodes x in red (x * 8) and y in blue (y * 12), so its last pixel (29, 19)
// is red 232, blue 228. At 32 bits each row is 30 * 4 = 120 bytes, and the bits take at least 20 *
// 120 = 2400.
TEST_F(PictureFolder, A20By30PictureAtDepth32)
{
    Png("7000.png", 30, 20,
        [](int x, int y) { return 0xFF000000u | (uint32_t(x * 8) << 16) | uint32_t(y * 12); });
    PixMapHandle pm = PictToPixMap(7000, 32);
    ASSERT_NE(pm, nullptr);
    const Rect b = (**pm).bounds;
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.bottom, 20);
    EXPECT_EQ(b.right, 30);
    EXPECT_EQ((**pm).pixelSize, 32);
    EXPECT_EQ(GetPixRowBytes(pm), 120);
    EXPECT_GE(GetPtrSize((**pm).baseAddr), 20 * 120);
    EXPECT_EQ(Pixel(pm, 29, 19), (uint32_t(29 * 8) << 16) | uint32_t(19 * 12));
    {
        PictBitmap bmp(7000, 32);
        Rect r;
        bmp.QueryRect(&r);
        EXPECT_EQ(r.right, 30);
        EXPECT_EQ(bmp.QueryBytesPerPixel(), 4);
        EXPECT_EQ(bmp.QueryBytesPerRow(), 120);
        EXPECT_EQ(bmp.QueryBitdepth(), 32);
    }
    DisposePixMapAndBits(pm);
    // Other depths: 16 keeps five bits a channel, 1 bit black and white; 0 means 32.
    PixMapHandle p16 = PictToPixMap(7000, 16), p1 = PictToPixMap(7000, 1), p0 = PictToPixMap(7000, 0);
    ASSERT_TRUE(p16 && p1 && p0);
    EXPECT_EQ((**p16).pixelSize, 16);
    EXPECT_EQ((**p1).pixelSize, 1);
    EXPECT_EQ((**p0).pixelSize, 32);
    EXPECT_EQ(Pixel(p1, 0, 0), 0u);           // black
    EXPECT_EQ(Pixel(p1, 29, 0), 0u);          // dark red (232, 0, 0): luminance below half
    // 0xEF is 239 and 0xE7 is 231: 232 and 228 with their low three bits replaced by 111.
    EXPECT_EQ(Pixel(p16, 29, 19), 0xEF00E7u); // (232, 0, 228) to five bits and back
    DisposePixMapAndBits(p16);
    DisposePixMapAndBits(p1);
    DisposePixMapAndBits(p0);
    ExpectWorldUnchanged();
}

// The left pixel is fully transparent and shows white. The right one is black at alpha 0x80, and
// 255 * (1 - 128/255) = 127 gives about 0x7F7F7F.
TEST_F(PictureFolder, AlphaLandsOnWhite)
{
    Png("6000.png", 2, 1, [](int x, int) { return x == 0 ? 0x00000000u : 0x80000000u; });
    PixMapHandle pm = PictToPixMap(6000, 32);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(Pixel(pm, 0, 0), 0xFFFFFFu);
    EXPECT_TRUE(Near(Pixel(pm, 1, 0), 0x7F7F7F));
    DisposePixMapAndBits(pm);
}

// The background encodes each pixel as (x << 8) | y. The offscreen covers v 10..39 and h 20..59,
// 40 pixels by 30, so a row is 40 * 4 = 160 bytes; it starts white and its pixels are read at
// their panel coordinates.
TEST_F(PictureFolder, OffscreenInPanelCoordinates)
{
    // A background whose every pixel names its place.
    Png("128.png", 100, 80, [](int x, int y) { return 0xFF000000u | (uint32_t(x) << 8) | uint32_t(y); });
    PictBitmap background(128, 32);
    Offscreen off(Rect{10, 20, 40, 60});
    EXPECT_EQ(off.QueryBytesPerRow(), 160);
    EXPECT_EQ(off.QueryBytesPerPixel(), 4);
    PixMapHandle pm = nullptr;
    off.QueryPixelMap(&pm);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(GetPixRowBytes(pm), 160);
    for (int v = 10; v < 40; ++v)
        for (int h = 20; h < 60; ++h)
            ASSERT_EQ(Pixel(pm, h, v), 0xFFFFFFu);
    ExpectWorldUnchanged();
    // With the rect and the point at the same place, every pixel must match the background pixel
    // at the same coordinates.
    off.CopyBitmapToOffscreen(&background, Rect{10, 20, 40, 60}, Point{10, 20});
    for (int v = 10; v < 40; ++v)
        for (int h = 20; h < 60; ++h)
            ASSERT_EQ(Pixel(pm, h, v), (uint32_t(h) << 8) | uint32_t(v)) << h << "," << v;
    // Drawing into it with QuickDraw uses the same coordinates.
    off.MakeOffCurrentPort();
    ForeColor(redColor);
    // The rect (15, 25)-(16, 26) covers the single pixel h 25, v 15.
    Rect dot{15, 25, 16, 26};
    PaintRect(&dot);
    off.MakeOnCurrentPort();
    ExpectWorldUnchanged();
    EXPECT_EQ(Pixel(pm, 25, 15), 0xFF0000u);

    // PutOnscreen copies exactly the buffer's rect and leaves the port current.
    GWorldPtr window = nullptr;
    Rect wb{0, 0, 80, 100};
    ASSERT_EQ(NewGWorld(&window, 32, &wb, nullptr, nullptr, 0), noErr);
    off.PutOnscreen(window);
    CGrafPtr now = nullptr;
    GetGWorld(&now, nullptr);
    EXPECT_EQ(now, window);
    const BitMap* wbits = GetPortBitMapForCopyBits(window);
    EXPECT_EQ(QDGetPixel32(wbits, 25, 15), 0xFF0000u);
    // (59, 39) is the buffer's last pixel. One step right or down from it, and one step before its
    // top-left, the window stays white.
    EXPECT_EQ(QDGetPixel32(wbits, 59, 39), (59u << 8) | 39u);
    EXPECT_EQ(QDGetPixel32(wbits, 60, 39), 0xFFFFFFu);
    EXPECT_EQ(QDGetPixel32(wbits, 59, 40), 0xFFFFFFu);
    EXPECT_EQ(QDGetPixel32(wbits, 19, 10), 0xFFFFFFu);
    // Without a port (a panel given no window yet) nothing is copied and the current port stays.
    off.PutOnscreen(nullptr);
    GetGWorld(&now, nullptr);
    EXPECT_EQ(now, window);
    // The saved world is made current again before the window world is disposed, so the current
    // port never refers to a disposed world.
    SetGWorld(savedPort, nullptr);
    DisposeGWorld(window);

    // MoveTo re-creates it elsewhere, white again.
    off.MoveTo(0, 0);
    off.QueryPixelMap(&pm);
    Rect r;
    off.QueryRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ((**pm).bounds.right, 40);
    EXPECT_EQ(Pixel(pm, 0, 0), 0xFFFFFFu);
}

// Each helper is given a null source, mask, destination or bitmap. The buffer must stay white, and
// the current pixel map must still be the saved port's.
TEST_F(PictureFolder, CopyHelpersDoNothingOnNull)
{
    Offscreen off(Rect{0, 0, 4, 4});
    PixMapHandle pm = nullptr;
    off.QueryPixelMap(&pm);
    Rect r{0, 0, 4, 4};
    CopyPixMapBits(nullptr, pm, &r, &r);
    CopyPixMapBits(pm, nullptr, &r, &r, srcCopy, nullptr);
    CopyPixMapMask(pm, nullptr, pm, &r, &r, &r);
    CopyPixMapMask(nullptr, pm, pm, &r, &r, &r);
    off.CopyBitmapToOffscreen(nullptr, r, Point{0, 0});
    EXPECT_EQ(Pixel(pm, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(GetCurrentPixMap(), GetPortPixMap(savedPort));
}

// Picture 10 is red on its diagonal and blue elsewhere; picture 11 is black in its left column.
// Scaling 2 x 2 to 8 x 8 makes 4 x 4 blocks: (3, 3) lies in block (0, 0), red; (4, 3) in block (1,
// 0), blue; (7, 7) in block (1, 1), red.
TEST_F(PictureFolder, ScaledCopyAndMaskedCopyBetweenPictures)
{
    Png("10.png", 2, 2, [](int x, int y) { return x == y ? 0xFFFF0000u : 0xFF0000FFu; });
    Png("11.png", 2, 2,
        [](int x, int) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; }); // mask: left column black
    PictBitmap src(10, 32), mask(11, 32);
    PixMapHandle s = nullptr, m = nullptr;
    src.QueryPixelMap(&s);
    mask.QueryPixelMap(&m);
    Offscreen off(Rect{0, 0, 8, 8});
    PixMapHandle d = nullptr;
    off.QueryPixelMap(&d);
    Rect sr{0, 0, 2, 2}, dr{0, 0, 8, 8};
    CopyPixMapBits(s, d, &sr, &dr); // scaled four times
    EXPECT_EQ(Pixel(d, 3, 3), 0xFF0000u);
    EXPECT_EQ(Pixel(d, 4, 3), 0x0000FFu);
    EXPECT_EQ(Pixel(d, 7, 7), 0xFF0000u);
    Offscreen white(Rect{0, 0, 2, 2});
    PixMapHandle w = nullptr;
    white.QueryPixelMap(&w);
    // Source, mask and destination share one rect, so each of the four pixels is decided by its
    // own mask pixel.
    CopyPixMapMask(s, m, w, &sr, &sr, &sr);
    EXPECT_EQ(Pixel(w, 0, 0), 0xFF0000u); // black mask: source
    EXPECT_EQ(Pixel(w, 0, 1), 0x0000FFu);
    EXPECT_EQ(Pixel(w, 1, 0), 0xFFFFFFu); // white mask: destination kept
    off.CopyBitmapToOffscreenBlend(&src, &mask, Rect{0, 0, 2, 2}, Point{0, 0}, Point{0, 0});
    EXPECT_EQ(Pixel(d, 0, 0), 0xFF0000u);
    ExpectWorldUnchanged();
}

} // namespace
