/*
 * Provides a small Core Graphics context that strokes antialiased polylines straight into the
 * pixels of a QuickDraw port. QDBeginCGContext hands out a context, reusing this thread's spare
 * one. The caller then sets colour, width and antialiasing and builds a path with move and line
 * calls. CGContextStrokePath rasterises the path and empties it, and QDEndCGContext, given the
 * same port, returns the context to the spare slot. Stroking first gathers per-pixel coverage for
 * the whole path into a buffer, keeping the largest value any segment gives, then blends each
 * covered pixel once.
 */
#include "platform/toolbox/ui/CoreGraphics.h"
#include "platform/toolbox/ui/QDPrivate.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// Drawing state saved and restored as a whole; the defaults are opaque black, one pixel wide and
// antialiased, and QDBeginCGContext resets to them.
struct GState {
    bool antialias = true;
    float r = 0, g = 0, b = 0, a = 1;
    float width = 1;
};
} // namespace

struct CGContext {
    CGrafPtr port = nullptr;
    GState state;
    // Stack for CGContextSaveGState and CGContextRestoreGState.
    std::vector<GState> saved;
    // The current path: its points in context coordinates, and where each subpath (a polyline) starts.
    // Flat, so emptying it keeps the storage for the next path.
    std::vector<CGPoint> points;
    // Index into points of the first point of each subpath, in order; a subpath ends where the
    // next one starts or at the end of points.
    std::vector<size_t> subpaths;
    std::vector<float> cover; // a stroke's coverage, kept between strokes
};

namespace
{
// The context last ended on this thread, kept with its storage: a display that begins and ends a
// context on every drawing allocates nothing once warm.
thread_local std::unique_ptr<CGContext> tSpareContext;
} // namespace

namespace
{

// A pixel coordinate from a float, limited so that far-away points convert safely.
int32_t Px(float v)
{
    // Converting a float outside int32_t's range is undefined behaviour, so values are limited
    // first; 1e8 leaves room for the padding added later.
    return int32_t(std::clamp(v, -1.0e8f, 1.0e8f));
}

float Clamp01(float v)
{
    // std::clamp passes NaN through unchanged, so NaN is mapped to 0 explicitly.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, const CGPoint& a, const CGPoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    // t is the projection of p on the segment as a fraction of its length; clamping it to 0..1
    // measures to the nearer end beyond the segment, which makes caps and joins round, and a
    // zero-length segment measures to a. Example: a=(0,0), b=(10,0), p=(13,4) gives t=1.3, clamped
    // to 1, so the distance is from (10,0): 5.
    float t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* ctx)
{
    if (!ctx) return paramErr;
    *ctx = nullptr;
    // The context writes into the port's pixel memory, so a port without pixels is refused.
    if (!port || !port->portPixMap || !(*port->portPixMap)->baseAddr) return paramErr;
    CGContext* made = tSpareContext ? tSpareContext.release() : new CGContext;
    made->port = port;
    // A reused context may still hold the last user's state, saved states and path, so all are
    // reset.
    made->state = GState{};
    made->saved.clear();
    made->points.clear();
    made->subpaths.clear();
    *ctx = made;
    return noErr;
}

OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* ctx)
{
    // A context ends only with the port it began with; a mismatch leaves it untouched.
    if (!ctx || !*ctx || (*ctx)->port != port) return paramErr;
    (*ctx)->port = nullptr;
    tSpareContext.reset(*ctx); // the one kept before, if any, is freed
    *ctx = nullptr;
    return noErr;
}

CGRect CGContextGetClipBoundingBox(CGContextRef ctx)
{
    if (!ctx || !ctx->port) return CGRect{{0, 0}, {0, 0}};
    const GrafPort& port = *ctx->port;
    // Example: portRect (top 0, left 0, bottom 100, right 200) and clip box (10, 20, 60, 120) give
    // origin (20, 40) and size (100, 50), y measured up from the port's bottom.
    QDRect32 box = QDRect32From(port.portRect);
    if (port.clipRgn) box = QDSect(box, QDRect32From((**port.clipRgn).rgnBBox));
    if (box.Empty()) return CGRect{{0, 0}, {0, 0}};
    return CGRect{{float(box.left - port.portRect.left), float(port.portRect.bottom - box.bottom)},
                  {float(box.right - box.left), float(box.bottom - box.top)}};
}

void CGContextSetShouldAntialias(CGContextRef ctx, bool antialias)
{
    if (ctx) ctx->state.antialias = antialias;
}

void CGContextSetRGBStrokeColor(CGContextRef ctx, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    if (!ctx) return;
    ctx->state.r = Clamp01(red);
    ctx->state.g = Clamp01(green);
    ctx->state.b = Clamp01(blue);
    ctx->state.a = Clamp01(alpha);
}

void CGContextSetLineWidth(CGContextRef ctx, CGFloat width)
{
    // NaN, infinities and negative widths are ignored; a width of 0 is kept and makes strokes draw
    // nothing.
    if (ctx && std::isfinite(width) && width >= 0) ctx->state.width = width;
}

void CGContextBeginPath(CGContextRef ctx)
{
    if (!ctx) return;
    ctx->points.clear();
    ctx->subpaths.clear();
}

void CGContextMoveToPoint(CGContextRef ctx, CGFloat x, CGFloat y)
{
    if (!ctx) return;
    // The new point's index opens a subpath.
    ctx->subpaths.push_back(ctx->points.size());
    ctx->points.push_back(CGPoint{x, y});
}

void CGContextAddLineToPoint(CGContextRef ctx, CGFloat x, CGFloat y)
{
    if (!ctx) return;
    if (ctx->subpaths.empty()) // no current point: the point starts a subpath, as Core Graphics does
        ctx->subpaths.push_back(ctx->points.size());
    ctx->points.push_back(CGPoint{x, y});
}

void CGContextStrokePath(CGContextRef ctx)
{
    if (!ctx) return;
    CGrafPtr saved = nullptr;
    GetGWorld(&saved, nullptr);
    // qd::CurrentTarget reads the current port, so the context's port is made current for the
    // stroke and the caller's is restored afterwards.
    SetGWorld(ctx->port, nullptr);
    qd::Target t;
    const GState s = ctx->state;
    const float half = s.width / 2;
    // Nothing is drawn without a target, with zero alpha or with zero width, but the path is still
    // emptied below.
    if (qd::CurrentTarget(&t) && s.a > 0 && half > 0) {
        const GrafPort& port = *ctx->port;
        const int32_t left = port.portRect.left, bottom = port.portRect.bottom;
        // Bounding box of the path in local pixels, within the drawable box.
        float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
        for (const CGPoint& p : ctx->points)
            if (std::isfinite(p.x) && std::isfinite(p.y)) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
        // x0 > x1 only when no point is finite.
        if (x0 <= x1) {
            // Local rows run downward: y maps to row bottom - y, so the top edge comes from the
            // largest y. The box is widened by half the width plus one pixel for the antialiased
            // fringe, then cut to the target's box.
            QDRect32 box{Px(std::floor(bottom - y1 - half - 1)), Px(std::floor(left + x0 - half - 1)),
                         Px(std::ceil(bottom - y0 + half + 1)), Px(std::ceil(left + x1 + half + 1))};
            box = QDSect(box, t.box);
            const int32_t w = box.right - box.left;
            std::vector<float>& cover = ctx->cover;
            // One coverage value per pixel of box, zeroed; the vector keeps its capacity between
            // strokes.
            cover.assign(size_t(std::max(0, w)) * std::max(0, box.bottom - box.top), 0.0f);
            for (size_t n = 0; n < ctx->subpaths.size(); ++n) {
                const size_t first = ctx->subpaths[n];
                const size_t end = n + 1 < ctx->subpaths.size() ? ctx->subpaths[n + 1] : ctx->points.size();
                for (size_t i = first; i + 1 < end; ++i) { // a lone point strokes nothing
                    const CGPoint a = ctx->points[i], b = ctx->points[i + 1];
                    // A segment with a non-finite end is skipped, and the rest of its subpath is
                    // still stroked.
                    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
                        !std::isfinite(b.y))
                        continue;
                    // Only the pixels near this segment are measured.
                    const QDRect32 seg =
                        QDSect(QDRect32{Px(std::floor(bottom - std::max(a.y, b.y) - half - 1)),
                                        Px(std::floor(left + std::min(a.x, b.x) - half - 1)),
                                        Px(std::ceil(bottom - std::min(a.y, b.y) + half + 1)),
                                        Px(std::ceil(left + std::max(a.x, b.x) + half + 1))},
                               box);
                    for (int32_t v = seg.top; v < seg.bottom; ++v)
                        for (int32_t h = seg.left; h < seg.right; ++h) {
                            // The pixel's centre, converted back to context coordinates.
                            const float d = SegmentDistance(h - left + 0.5f, bottom - v - 0.5f, a, b);
                            // With antialiasing, coverage falls linearly over one pixel around the
                            // edge: width 2 gives half 1, so d 0.3 covers 1, d 1 covers 0.5 and d
                            // 1.6 covers 0.
                            const float c = s.antialias ? std::clamp(half + 0.5f - d, 0.0f, 1.0f)
                                                        : (d <= half ? 1.0f : 0.0f);
                            float& cell = cover[size_t(v - box.top) * w + (h - box.left)];
                            // Taking the maximum instead of adding keeps pixels where segments
                            // meet from being blended twice.
                            cell = std::max(cell, c);
                        }
                }
            }
            // The colour is packed as 0xRRGGBB from the 0..1 components.
            const uint32_t rgb = (uint32_t(std::lround(s.r * 255)) << 16) |
                                 (uint32_t(std::lround(s.g * 255)) << 8) | uint32_t(std::lround(s.b * 255));
            for (int32_t v = box.top; v < box.bottom; ++v)
                for (int32_t h = box.left; h < box.right; ++h) {
                    const float c = cover[size_t(v - box.top) * w + (h - box.left)];
                    // t.Inside is the per-pixel test that keeps the stroke within the target.
                    if (c > 0 && t.Inside(h, v))
                        qd::BlendPixel(t, h, v, rgb, uint32_t(std::lround(c * s.a * 255)));
                }
        }
    }
    SetGWorld(saved, nullptr);
    ctx->points.clear();
    ctx->subpaths.clear();
}

void CGContextSaveGState(CGContextRef ctx)
{
    if (ctx) ctx->saved.push_back(ctx->state);
}

void CGContextRestoreGState(CGContextRef ctx)
{
    // Restoring with nothing saved leaves the state as it is.
    if (ctx && !ctx->saved.empty()) {
        ctx->state = ctx->saved.back();
        ctx->saved.pop_back();
    }
}

// Stroking blends into the port as it goes, so these have nothing to do.
void CGContextFlush(CGContextRef) {}
void CGContextSynchronize(CGContextRef) {}
