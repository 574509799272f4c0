// Draws one port with every kind of drawing the editors use and saves it to build/snapshots/ for a
// person to look at; the pixel probes check the parts that can be checked by number.
#include "platform/toolbox/ui/CoreGraphics.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/ui/QuickDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{

const unsigned char* P(const char* s)
{
    static unsigned char buf[256];
    buf[0] = uint8_t(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
    return buf;
}

TEST(Snapshot, PortWithLinesRectsTextMaskedPictureAndScaledCopy)
{
    GWorldPtr port = nullptr, picture = nullptr, mask = nullptr;
    Rect bounds{0, 0, 200, 320}, pb{0, 0, 40, 40};
    ASSERT_EQ(NewGWorld(&port, 32, &bounds, nullptr, nullptr, 0), noErr);
    ASSERT_EQ(NewGWorld(&picture, 32, &pb, nullptr, nullptr, 0), noErr);
    ASSERT_EQ(NewGWorld(&mask, 32, &pb, nullptr, nullptr, 0), noErr);

    // The picture: a colour gradient with a black frame.
    SetGWorld(picture, nullptr);
    for (int v = 0; v < 40; ++v)
        for (int h = 0; h < 40; ++h)
            QDSetPixel32(GetPortBitMapForCopyBits(picture), h, v,
                         (uint32_t(h * 6) << 16) | (uint32_t(v * 6) << 8) | 0x80);
    ForeColor(blackColor);
    FrameRect(&pb);
    // The mask: a black disc on white (black selects the picture), with a grey ring.
    SetGWorld(mask, nullptr);
    ForeColor(blackColor);
    Rect disc{4, 4, 36, 36};
    PaintOval(&disc);
    for (int v = 0; v < 40; ++v)
        for (int h = 0; h < 40; ++h) {
            const double d = std::hypot(h + 0.5 - 20, v + 0.5 - 20);
            if (d > 16 && d < 19) QDSetPixel32(GetPortBitMapForCopyBits(mask), h, v, 0x808080);
        }

    SetGWorld(port, nullptr);
    RGBColor panel{52000, 54000, 56000};
    RGBBackColor(&panel);
    EraseRect(&bounds);
    // Lines in the four directions and a diagonal fan.
    ForeColor(blackColor);
    for (int i = 0; i < 8; ++i) {
        MoveTo(10, 10);
        LineTo(int16_t(10 + 60 * std::cos(i * 0.2)), int16_t(10 + 60 * std::sin(i * 0.2)));
    }
    // Rects: framed, painted, round, and a blended bar.
    Rect r1{80, 10, 110, 60}, r2{80, 70, 110, 120}, r3{120, 10, 150, 120};
    FrameRect(&r1);
    ForeColor(redColor);
    PaintRect(&r2);
    RGBColor fill{10000, 30000, 10000}, frame{20000, 60000, 20000};
    RGBForeColor(&fill);
    PaintRoundRect(&r3, 8, 8);
    RGBForeColor(&frame);
    FrameRoundRect(&r3, 8, 8);
    RGBColor half{32768, 32768, 32768};
    OpColor(&half);
    PenMode(blend);
    ForeColor(blueColor);
    Rect bar{60, 10, 70, 300};
    PaintRect(&bar);
    PenMode(patCopy);
    // Text in both faces, with the increment sign.
    ForeColor(blackColor);
    TextFont(21);
    TextSize(9);
    MoveTo(130, 20);
    DrawString(P("Helvetica 9: \xC6 1.2 kHz  -inf dB"));
    TextFont(3);
    MoveTo(130, 34);
    DrawString(P("Geneva 9: Gain +3.5 dB"));
    ForeColor(whiteColor);
    TextFont(21);
    MoveTo(int16_t(r3.left + 6), int16_t(r3.top + 18));
    DrawString(P("label box"));
    // The masked picture and a copy scaled up twice, and a 1-bit version.
    Rect masked{80, 130, 120, 170};
    CopyMask(GetPortBitMapForCopyBits(picture), GetPortBitMapForCopyBits(mask),
             GetPortBitMapForCopyBits(port), &pb, &pb, &masked);
    Rect big{80, 180, 160, 260};
    CopyBits(GetPortBitMapForCopyBits(picture), GetPortBitMapForCopyBits(port), &pb, &big, srcCopy, nullptr);
    // Core Graphics curve across the bottom.
    CGContextRef ctx = nullptr;
    ASSERT_EQ(QDBeginCGContext(port, &ctx), noErr);
    CGContextSetShouldAntialias(ctx, true);
    CGContextSetRGBStrokeColor(ctx, 0.9f, 0.5f, 0.1f, 1);
    CGContextSetLineWidth(ctx, 1.2f);
    CGContextBeginPath(ctx);
    CGContextMoveToPoint(ctx, 10, 20);
    for (int x = 10; x < 310; ++x)
        CGContextAddLineToPoint(ctx, float(x), 20 + 15 * std::sin(x * 0.05f));
    CGContextStrokePath(ctx);
    QDEndCGContext(port, &ctx);

    const BitMap* bits = GetPortBitMapForCopyBits(port);
    EXPECT_EQ(QDGetPixel32(bits, 80, 90), 0xFF0000u); // painted rect
    EXPECT_EQ(QDGetPixel32(bits, 10, 80), 0x000000u); // frame corner
    EXPECT_EQ(QDGetPixel32(bits, 150, 100),
              QDGetPixel32(GetPortBitMapForCopyBits(picture), 20, 20)); // disc centre
    EXPECT_EQ(QDGetPixel32(bits, 131, 81), 0xCBD2DAu); // white mask corner keeps the panel colour
    EXPECT_EQ(QDGetPixel32(bits, 181, 81), QDGetPixel32(GetPortBitMapForCopyBits(picture), 0, 0));
    EXPECT_EQ(QDGetPixel32(bits, 221, 121), QDGetPixel32(GetPortBitMapForCopyBits(picture), 20, 20));

    const std::filesystem::path dir = std::filesystem::path(SOLVANE_BINARY_DIR) / "snapshots";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(WritePortPNG(port, (dir / "quickdraw.png").c_str()), noErr);
    // A three times larger copy (nearest neighbour) for looking at single pixels.
    GWorldPtr zoom = nullptr;
    Rect zb{0, 0, 600, 960};
    ASSERT_EQ(NewGWorld(&zoom, 32, &zb, nullptr, nullptr, 0), noErr);
    CopyBits(bits, GetPortBitMapForCopyBits(zoom), &bounds, &zb, srcCopy, nullptr);
    EXPECT_EQ(WritePortPNG(zoom, (dir / "quickdraw_x3.png").c_str()), noErr);
    DisposeGWorld(zoom);
    SetGWorld(nullptr, nullptr);
    DisposeGWorld(port);
    DisposeGWorld(picture);
    DisposeGWorld(mask);
}

} // namespace
