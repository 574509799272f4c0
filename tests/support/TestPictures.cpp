// Pictures the tests load by ID: a background whose pixels name their place, a strip of frames, a
// thumb with its mask (black where the thumb shows), and a label with text.
#include "resources/paint/PaintKit.h"

#include <cmath>

// Every pixel is 0x00HHVV: h in green, v in blue, so a copy can be checked pixel by pixel.
SOLVANE_PICTURE(128, 200, 150, "test background: green = h, blue = v")
{
    for (int v = 0; v < c.Height(); ++v)
        for (int h = 0; h < c.Width(); ++h)
            c.Set(h, v, (uint32_t(h & 0xFF) << 8) | uint32_t(v & 0xFF));
}

// A knob-like strip of 8 frames of 20 x 20, frame k with a needle at angle k.
SOLVANE_PICTURE(2001, 20, 160, "test strip: 8 frames")
{
    c.Fill(0x303030);
    for (int k = 0; k < 8; ++k) {
        const float cx = 10, cy = 20 * k + 10.0f;
        c.FillDisc(cx, cy, 8, 0x909090);
        const float a = -2.4f + 4.8f * float(k) / 7.0f;
        c.Stroke({{cx, cy}, {cx + 7 * std::sin(a), cy - 7 * std::cos(a)}}, 1.5f, 0xFFFFFF);
    }
}

SOLVANE_PICTURE(2003, 12, 12, "test thumb")
{
    c.VerticalGradient(MakeRect(0, 0, 12, 12), 0xE0E0E0, 0x606060);
    c.Bevel(MakeRect(0, 0, 12, 12), 0xFFFFFF, 0x202020);
}

SOLVANE_PICTURE(2004, 12, 12, "test thumb mask: black selects the thumb")
{
    c.Fill(0xFFFFFF);
    c.FillDisc(6, 6, 5.5f, 0x000000);
}

SOLVANE_PICTURE(2005, 30, 20, "test label")
{
    c.FillRoundRect(MakeRect(0, 0, 30, 20), 8, 0x203040);
    c.TextCentred(MakeRect(0, 0, 30, 20), "\xC6 dB", 0xFFFFFF);
}
