// CopyBits and CopyMask in megapixels per second, unscaled and scaled, between 32-bit worlds.
//
//   case                 source        destination   what the editors do with it
//   CopyBits/unscaled    420 x 410     420 x 410     background into an offscreen, offscreen to window
//   CopyBits/scaled      210 x 205     420 x 410     a frame picture stretched onto a window
//   CopyBits/clipped     420 x 410     420 x 410     the same through a clip with a hole (per-pixel test)
//   CopyBits/32to1       420 x 410     420 x 410     the shaped window's picture to 1 bit
//   CopyMask/unscaled    12 x 12 x 32  420 x 410     32 fader thumbs through their mask
//   CopyMask/scaled      24 x 24       48 x 48       a thumb drawn at twice its size
// Each benchmark first checks one copy against the per-pixel rule, then times it. Mpixel/s is the
// counter "pixels" (destination pixels per second; "M/s" reads as Mpixel/s).
#include "platform/toolbox/ui/QuickDraw.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace
{

struct World {
    GWorldPtr gw = nullptr;
    World(int w, int h, int16_t depth = 32)
    {
        Rect r{0, 0, int16_t(h), int16_t(w)};
        if (NewGWorld(&gw, depth, &r, nullptr, nullptr, 0) != noErr) std::abort();
    }
    ~World() { DisposeGWorld(gw); }
    const BitMap* Bits() const { return GetPortBitMapForCopyBits(gw); }
    void Random(uint32_t seed)
    {
        std::mt19937 rng(seed);
        const Rect& b = Bits()->bounds;
        for (int v = b.top; v < b.bottom; ++v)
            for (int h = b.left; h < b.right; ++h)
                QDSetPixel32(Bits(), h, v, rng() & 0xFFFFFF);
    }
};

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "reference check failed: %s\n", what);
        std::abort();
    }
}

void CopyBitsCase(benchmark::State& state, int sw, int sh, int dw, int dh, bool holeyClip, int16_t dstDepth)
{
    World src(sw, sh), dst(dw, dh, dstDepth);
    src.Random(1);
    SetGWorld(dst.gw, nullptr);
    if (holeyClip) {
        RgnHandle clip = NewRgn(), hole = NewRgn();
        Rect all{0, 0, int16_t(dh), int16_t(dw)}, h{100, 100, 200, 200};
        RectRgn(clip, &all);
        RectRgn(hole, &h);
        DiffRgn(clip, hole, clip);
        SetClip(clip);
        DisposeRgn(clip);
        DisposeRgn(hole);
    }
    Rect sr{0, 0, int16_t(sh), int16_t(sw)}, dr{0, 0, int16_t(dh), int16_t(dw)};
    CopyBits(src.Bits(), dst.Bits(), &sr, &dr, srcCopy, nullptr);
    // The rule: destination (x, y) holds source (x * sw / dw, y * sh / dh); the hole is untouched.
    for (int y = 0; y < dh; y += 7)
        for (int x = 0; x < dw; x += 5) {
            if (holeyClip && x >= 100 && x < 200 && y >= 100 && y < 200) continue;
            const uint32_t s = QDGetPixel32(src.Bits(), x * sw / dw, y * sh / dh);
            const uint32_t d = QDGetPixel32(dst.Bits(), x, y);
            if (dstDepth == 32)
                Check(s == d, "CopyBits pixel");
            else {
                const uint32_t l = 299 * (s >> 16) + 587 * ((s >> 8) & 0xFF) + 114 * (s & 0xFF);
                Check(d == (l < 128000 ? 0u : 0xFFFFFFu), "CopyBits 1-bit pixel");
            }
        }
    for (auto _ : state) {
        CopyBits(src.Bits(), dst.Bits(), &sr, &dr, srcCopy, nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter(double(dw) * dh * state.iterations(), benchmark::Counter::kIsRate);
    SetGWorld(nullptr, nullptr);
}

void CopyMaskCase(benchmark::State& state, int s, int d, int count)
{
    World src(s, s), mask(s, s), dst(420, 410);
    src.Random(2);
    dst.Random(3);
    std::mt19937 rng(4);
    for (int v = 0; v < s; ++v)
        for (int h = 0; h < s; ++h) {
            const uint32_t g = (h + v) % 3 == 0 ? 0 : (h + v) % 3 == 1 ? 0xFFFFFF : (rng() & 0xFFFFFF);
            QDSetPixel32(mask.Bits(), h, v, g);
        }
    Rect sr{0, 0, int16_t(s), int16_t(s)};
    auto dstRect = [&](int i) {
        const int h = (i * 13) % (420 - d), v = 20 + (i * 29) % (410 - d - 20);
        return Rect{int16_t(v), int16_t(h), int16_t(v + d), int16_t(h + d)};
    };
    {
        World before(420, 410);
        Rect all{0, 0, 410, 420};
        CopyBits(dst.Bits(), before.Bits(), &all, &all, srcCopy, nullptr);
        const Rect dr = dstRect(0);
        CopyMask(src.Bits(), mask.Bits(), dst.Bits(), &sr, &sr, &dr);
        for (int y = 0; y < d; ++y)
            for (int x = 0; x < d; ++x) {
                const uint32_t sp = QDGetPixel32(src.Bits(), x * s / d, y * s / d);
                const uint32_t mp = QDGetPixel32(mask.Bits(), x * s / d, y * s / d);
                const uint32_t bp = QDGetPixel32(before.Bits(), dr.left + x, dr.top + y);
                uint32_t expect = 0;
                for (int c = 0; c < 24; c += 8) {
                    const uint32_t sc = (sp >> c) & 0xFF, mc = (mp >> c) & 0xFF, bc = (bp >> c) & 0xFF;
                    expect |= ((sc * (255 - mc) + bc * mc + 127) / 255) << c;
                }
                Check(QDGetPixel32(dst.Bits(), dr.left + x, dr.top + y) == expect, "CopyMask pixel");
            }
    }
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const Rect dr = dstRect(i);
            CopyMask(src.Bits(), mask.Bits(), dst.Bits(), &sr, &sr, &dr);
        }
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter(double(d) * d * count * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_CopyBitsUnscaled(benchmark::State& state)
{
    CopyBitsCase(state, 420, 410, 420, 410, false, 32);
}
void BM_CopyBitsScaled(benchmark::State& state)
{
    CopyBitsCase(state, 210, 205, 420, 410, false, 32);
}
void BM_CopyBitsClipped(benchmark::State& state)
{
    CopyBitsCase(state, 420, 410, 420, 410, true, 32);
}
void BM_CopyBits32To1(benchmark::State& state)
{
    CopyBitsCase(state, 420, 410, 420, 410, false, 1);
}
void BM_CopyMaskUnscaled(benchmark::State& state)
{
    CopyMaskCase(state, 12, 12, 32);
}
void BM_CopyMaskScaled(benchmark::State& state)
{
    CopyMaskCase(state, 24, 48, 1);
}

BENCHMARK(BM_CopyBitsUnscaled);
BENCHMARK(BM_CopyBitsScaled);
BENCHMARK(BM_CopyBitsClipped);
BENCHMARK(BM_CopyBits32To1);
BENCHMARK(BM_CopyMaskUnscaled);
BENCHMARK(BM_CopyMaskScaled);

} // namespace

BENCHMARK_MAIN();
