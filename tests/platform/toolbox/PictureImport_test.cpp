// Picture import (PNG, JPEG, refusing PICT and broken files), PNG saving, and the Core Graphics subset.
#include "platform/toolbox/ui/CoreGraphics.h"
#include "platform/toolbox/ui/PictureImport.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "tests/support/World.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using solvane_test::World;

// A per-process scratch folder that is deleted with its contents when the object goes out of
// scope; dir / "name" gives a path string inside it.
struct TempDir {
    fs::path path;
    TempDir()
    {
        path = fs::temp_directory_path() / ("qd_import_" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string operator/(const char* name) const { return (path / name).string(); }
};

// Writes an RGBA PNG with libpng directly (independent of the code under test).
void WriteRGBA(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng the rows are packed, w * 4 bytes each.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr));
}

// Writes a w by h JPEG filled with one colour; every scanline reuses the same row buffer.
void WriteJPEG(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[x * 3] = r;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = b;
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

TEST(PictureImport, PngWithAlphaLandsOnTheWorldsPixels)
{
    TempDir dir;
    // 3 x 2: opaque red, transparent, half-transparent blue; second row opaque green.
    std::vector<uint8_t> rgba = {255, 0,   0, 255, 0, 0,   0, 0,   0, 0,   255, 128,
                                 0,   255, 0, 255, 0, 255, 0, 255, 0, 255, 0,   255};
    WriteRGBA(dir / "a.png", 3, 2, rgba);
    GraphicsImportComponent gi = nullptr;
    ASSERT_EQ(GetGraphicsImporterForPath((dir / "a.png").c_str(), &gi), noErr);
    Rect b;
    GraphicsImportGetNaturalBounds(gi, &b);
    EXPECT_EQ(b.right, 3);
    EXPECT_EQ(b.bottom, 2);
    // Rect is top, left, bottom, right, so the world is 3 pixels wide and 2 tall, the picture's
    // size.
    World w(Rect{0, 0, 2, 3});
    // Fills the picture's area with the white background first, so transparent pixels show white.
    EraseRect(&b);
    GraphicsImportSetGWorld(gi, w.gw, nullptr);
    ASSERT_EQ(GraphicsImportDraw(gi), noErr);
    CloseComponent(gi);
    // At takes x, then y.
    EXPECT_EQ(w.At(0, 0), 0xFF0000u);
    EXPECT_EQ(w.At(1, 0), 0xFFFFFFu); // transparent shows white
    // Blue at alpha 128 over white turns red and green into 255 * (1 - 128/255) = 127, which is
    // 0x7F, while blue stays at 255.
    EXPECT_EQ(w.At(2, 0), 0x7F7FFFu); // half blue over white
    EXPECT_EQ(w.At(0, 1), 0x00FF00u);
}

TEST(PictureImport, JpegAndContentDecidesTheDecoder)
{
    TempDir dir;
    WriteJPEG(dir / "b.jpg", 8, 4, 200, 40, 40);
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    WriteRGBA(dir / "c.pct", 4, 4, rgba); // PNG data under a PICT name is read
    {
        std::FILE* f = std::fopen((dir / "d.pct").c_str(), "wb");
        std::vector<uint8_t> pict(600, 0); // a PICT header shape: 512 bytes of zeros then data
        std::fwrite(pict.data(), 1, pict.size(), f);
        std::fclose(f);
    }
    {
        std::FILE* f = std::fopen((dir / "e.png").c_str(), "wb");
        // A PNG signature followed by only the start of the IHDR chunk's header, its length 13 and
        // its type, with none of the chunk's data.
        const uint8_t truncated[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                     0,    0,   0,   13,  'I',  'H',  'D',  'R'};
        std::fwrite(truncated, 1, sizeof truncated, f);
        std::fclose(f);
    }
    GraphicsImportComponent gi = nullptr;
    ASSERT_EQ(GetGraphicsImporterForPath((dir / "b.jpg").c_str(), &gi), noErr);
    World w(Rect{0, 0, 4, 8});
    GraphicsImportDraw(gi); // into the current world
    CloseComponent(gi);
    const uint32_t p = w.At(3, 2);
    // JPEG is lossy, so the channels are compared within 6 of the written values.
    EXPECT_NEAR(int(p >> 16), 200, 6);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 40, 6);

    EXPECT_EQ(GetGraphicsImporterForPath((dir / "c.pct").c_str(), &gi), noErr);
    CloseComponent(gi);
    EXPECT_EQ(GetGraphicsImporterForPath((dir / "d.pct").c_str(), &gi), noDecoderErr);
    // A refused file leaves the out-parameter null.
    EXPECT_EQ(gi, nullptr);
    EXPECT_EQ(GetGraphicsImporterForPath((dir / "e.png").c_str(), &gi), badImageErr);
    EXPECT_EQ(GetGraphicsImporterForPath((dir / "none.png").c_str(), &gi), fnfErr);
}

// Reads a whole file into a vector; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> Slurp(const std::string& path)
{
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    int c;
    while (f && (c = std::fgetc(f)) != EOF)
        out.push_back(uint8_t(c));
    if (f) std::fclose(f);
    return out;
}

// Writes data to path, replacing any existing file; empty data leaves an empty file.
void Spit(const std::string& path, const std::vector<uint8_t>& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

TEST(PictureImport, HostileFilesAreRefusedOrReadNeverOverrun)
{
    TempDir dir;
    std::vector<uint8_t> rgba(16 * 16 * 4);
    // i * 7 wrapped to a byte gives every byte a different value from its neighbour.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 7);
    WriteRGBA(dir / "ok.png", 16, 16, rgba);
    WriteJPEG(dir / "ok.jpg", 16, 16, 10, 200, 30);
    // A fixed seed makes the corrupted files the same on every run.
    std::mt19937 rng(7);
    for (const char* name : {"ok.png", "ok.jpg"}) {
        const std::vector<uint8_t> good = Slurp(dir / name);
        ASSERT_GT(good.size(), 20u);
        std::vector<std::vector<uint8_t>> corpus;
        // Truncations at every fifth length, from empty up to just short of the whole file.
        for (size_t n = 0; n < good.size(); n += 5)
            corpus.emplace_back(good.begin(), good.begin() + long(n)); // truncated
        for (int k = 0; k < 200; ++k) {
            std::vector<uint8_t> bad = good; // a few bytes flipped past the signature
            for (int j = 0; j < 3; ++j)
                bad[8 + rng() % (bad.size() - 8)] ^= uint8_t(1 + rng() % 255);
            corpus.push_back(bad);
        }
        for (const auto& data : corpus) {
            Spit(dir / "x", data);
            GraphicsImportComponent gi = nullptr;
            const OSErr err = GetGraphicsImporterForPath((dir / "x").c_str(), &gi);
            // Any file that is accepted must report a positive width and draw without error into a
            // world of its own size.
            if (err == noErr) {
                Rect b;
                GraphicsImportGetNaturalBounds(gi, &b);
                EXPECT_GT(b.right, 0);
                World w(b);
                EXPECT_EQ(GraphicsImportDraw(gi), noErr);
                CloseComponent(gi);
            } else {
                // A refusal must be one of the two decoding errors and must leave the importer
                // null.
                EXPECT_TRUE(err == badImageErr || err == noDecoderErr) << err;
                EXPECT_EQ(gi, nullptr);
            }
        }
    }
    // A PNG header that claims a picture far larger than any of ours.
    std::vector<uint8_t> huge = Slurp(dir / "ok.png");
    // Bytes 16 to 19 are the IHDR width, coming after the 8-byte signature and the chunk's length
    // and type.
    huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0; // width 100000 (CRC now wrong too)
    Spit(dir / "huge.png", huge);
    GraphicsImportComponent gi = nullptr;
    EXPECT_EQ(GetGraphicsImporterForPath((dir / "huge.png").c_str(), &gi), badImageErr);
}

TEST(PortPNG, WritesWhatThePortHolds)
{
    TempDir dir;
    for (int16_t depth : {32, 16, 1}) {
        // Rect is top, left, bottom, right, so each world is 4 pixels wide and 3 tall, matching
        // the expected PNG size.
        World w(Rect{10, 20, 13, 24}, depth);
        ForeColor(blackColor);
        Rect r{10, 20, 11, 21};
        // Paints only the top-left pixel black, so rgb[0] is its red and rgb[3] is the next
        // pixel's red, which stays white.
        PaintRect(&r);
        const std::string path = dir / "port.png";
        ASSERT_EQ(WritePortPNG(w.gw, path.c_str()), noErr);
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        EXPECT_EQ(image.width, 4u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_EQ(rgb[0], 0);
        EXPECT_EQ(rgb[3], 255);
    }
    EXPECT_EQ(WritePortPNG(nullptr, "x.png"), paramErr);
}

TEST(CoreGraphics, YPointsUpFromThePortsLowerLeftAndClipBoxGivesTheOrigin)
{
    World w(Rect{0, 0, 50, 100});
    SetOrigin(0, 0);
    Rect clip{10, 20, 40, 80};
    ClipRect(&clip);
    CGContextRef ctx = nullptr;
    ASSERT_EQ(QDBeginCGContext(w.gw, &ctx), noErr);
    // CG y runs up from the bottom, so the clip's top 10, left 20, bottom 40 and right 80 in a
    // 50-row port give x 20, y 10, width 60 and height 30.
    const CGRect box = CGContextGetClipBoundingBox(ctx);
    EXPECT_EQ(CGRectGetMinX(box), 20);
    EXPECT_EQ(CGRectGetMinY(box), 10); // 50 - 40
    EXPECT_EQ(CGRectGetWidth(box), 60);
    EXPECT_EQ(CGRectGetHeight(box), 30);
    CGContextSetShouldAntialias(ctx, false);
    CGContextSetRGBStrokeColor(ctx, 1, 0, 0, 1);
    CGContextSetLineWidth(ctx, 1);
    // A horizontal line 5 pixels above the clip box's bottom, from its left edge 10 pixels right.
    const float x0 = CGRectGetMinX(box), y0 = CGRectGetMinY(box);
    CGContextBeginPath(ctx);
    // y0 + 5.5 is 15.5, the middle of a pixel row, so a 1-pixel line without antialiasing fills
    // exactly one row, from x 20 to 30.
    CGContextMoveToPoint(ctx, x0, y0 + 5.5f);
    CGContextAddLineToPoint(ctx, x0 + 10, y0 + 5.5f);
    CGContextStrokePath(ctx);
    // Also a line outside the clip, which must not show.
    CGContextBeginPath(ctx);
    // y 49.5 falls in the top row, which lies outside the clip's rows 10 to 39.
    CGContextMoveToPoint(ctx, 0, 49.5f);
    CGContextAddLineToPoint(ctx, 100, 49.5f);
    CGContextStrokePath(ctx);
    QDEndCGContext(w.gw, &ctx);
    // Ending the context clears the caller's reference.
    EXPECT_EQ(ctx, nullptr);
    // CG y 15.5 is row 50 - 15.5 = 34.5: pixel row 34.
    EXPECT_EQ(w.At(25, 34), 0xFF0000u);
    EXPECT_EQ(w.At(25, 33), 0xFFFFFFu);
    EXPECT_EQ(w.At(25, 35), 0xFFFFFFu);
    EXPECT_EQ(w.At(32, 34), 0xFFFFFFu); // past the end (x 30 plus half the width)
    EXPECT_EQ(w.At(25, 0), 0xFFFFFFu);  // clipped away
}

TEST(CoreGraphics, AntialiasedStrokeCoversEachPixelOnceAtJoints)
{
    World w(Rect{0, 0, 20, 20});
    CGContextRef ctx = nullptr;
    ASSERT_EQ(QDBeginCGContext(w.gw, &ctx), noErr);
    CGContextSetShouldAntialias(ctx, true);
    // Half-transparent black, so a pixel covered twice at the joint would come out darker than
    // 128.
    CGContextSetRGBStrokeColor(ctx, 0, 0, 0, 0.5f);
    CGContextSetLineWidth(ctx, 1.2f);
    CGContextBeginPath(ctx);
    CGContextMoveToPoint(ctx, 2, 10.5f);
    CGContextAddLineToPoint(ctx, 10, 10.5f);
    CGContextAddLineToPoint(ctx, 18, 10.5f); // collinear: the joint must not be darker
    CGContextStrokePath(ctx);
    QDEndCGContext(w.gw, &ctx);
    // Row 9 holds the centre line (y 10.5 from the bottom of 20 rows): half black over white.
    EXPECT_EQ(w.At(10, 9), w.At(6, 9));
    EXPECT_EQ(w.At(10, 9), w.At(14, 9));
    // Half black over white is 255 * 0.5, about 128.
    EXPECT_NEAR(int(w.At(10, 9) & 0xFF), 128, 2);
    // Neighbouring rows are lighter but touched (width 1.2 reaches 0.1 into them).
    EXPECT_GT(w.At(10, 8) & 0xFF, w.At(10, 9) & 0xFF);
    EXPECT_EQ(w.At(10, 5), 0xFFFFFFu);
}

} // namespace
