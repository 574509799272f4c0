// An offscreen world for drawing tests: a GWorld of the given bounds and depth, current for the
// object's lifetime (the world that was current before is current again afterwards), with pixel
// probes. Used by the QuickDraw, text, picture and editor tests.
//
//     World w(Rect{0, 0, 20, 30});      // top, left, bottom, right; 32 bits deep
//     PaintRect(&r);
//     EXPECT_EQ(w.At(5, 5), 0x000000u);  // 0xRRGGBB at h = 5, v = 5
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace solvane_test
{

class World
{
public:
    explicit World(Rect bounds, int16_t depth = 32)
    {
        GetGWorld(&fSaved, nullptr);
        if (NewGWorld(&gw, depth, &bounds, nullptr, nullptr, 0) != noErr || !gw) {
            // Nothing in a drawing test can go on without its world.
            std::fprintf(stderr, "World: NewGWorld(depth %d) failed\n", int(depth));
            std::abort();
        }
        SetGWorld(gw, nullptr);
    }
    ~World()
    {
        SetGWorld(fSaved, nullptr);
        DisposeGWorld(gw);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const BitMap* Bits() const { return GetPortBitMapForCopyBits(gw); }
    // The pixel at (h, v) as 0xRRGGBB.
    uint32_t At(int h, int v) const { return QDGetPixel32(Bits(), h, v); }
    // Leftmost and rightmost columns with ink (any pixel that is not white); -1, -1 when none.
    std::pair<int, int> InkColumns() const
    {
        int lo = -1, hi = -1;
        const Rect& b = Bits()->bounds;
        for (int h = b.left; h < b.right; ++h)
            for (int v = b.top; v < b.bottom; ++v)
                if (At(h, v) != 0xFFFFFF) {
                    if (lo < 0) lo = h;
                    hi = h;
                }
        return {lo, hi};
    }

    GWorldPtr gw = nullptr;

private:
    CGrafPtr fSaved = nullptr;
};

} // namespace solvane_test
