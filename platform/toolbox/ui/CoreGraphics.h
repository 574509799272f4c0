// The Core Graphics subset the spectrum drawing uses: a context over a QuickDraw port, RGBA stroke
// colour, line width, antialiasing, paths of line segments, and stroking.
//
// Coordinates are floats in pixels with the origin at the lower-left corner of the port's bounds
// and y pointing up, as a context made by QDBeginCGContext has on the Mac: the point (x, y) is the
// local QuickDraw point (portRect.left + x, portRect.bottom - y). CGContextGetClipBoundingBox gives
// the port's clip (within its bounds) in these coordinates, so drawing "from the clip box's lower-left
// corner" adds its origin. Strokes are clipped to the port's clip. UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

#include <vector>

using CGFloat = float;
struct CGPoint {
    CGFloat x, y;
};
struct CGSize {
    CGFloat width, height;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
};
inline CGFloat CGRectGetMinX(CGRect r)
{
    return r.origin.x;
}
inline CGFloat CGRectGetMinY(CGRect r)
{
    return r.origin.y;
}
inline CGFloat CGRectGetMaxX(CGRect r)
{
    return r.origin.x + r.size.width;
}
inline CGFloat CGRectGetMaxY(CGRect r)
{
    return r.origin.y + r.size.height;
}
inline CGFloat CGRectGetWidth(CGRect r)
{
    return r.size.width;
}
inline CGFloat CGRectGetHeight(CGRect r)
{
    return r.size.height;
}

struct CGContext;
using CGContextRef = CGContext*;

// paramErr when the port has no pixels; ctx is null then.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* ctx);
// Ends the context made for this port and sets *ctx to null.
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* ctx);

CGRect CGContextGetClipBoundingBox(CGContextRef ctx);
void CGContextSetShouldAntialias(CGContextRef ctx, bool antialias);
void CGContextSetRGBStrokeColor(CGContextRef ctx, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetLineWidth(CGContextRef ctx, CGFloat width);
void CGContextBeginPath(CGContextRef ctx);
void CGContextMoveToPoint(CGContextRef ctx, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef ctx, CGFloat x, CGFloat y);
// Strokes the path (its segments with round joins and caps of half the line width, each pixel
// covered once) and empties it. With antialiasing a pixel is covered by the part of the pixel the
// stroke reaches (estimated from the distance of its centre), without it fully when its centre lies
// within the stroke.
void CGContextStrokePath(CGContextRef ctx);
void CGContextSaveGState(CGContextRef ctx);
void CGContextRestoreGState(CGContextRef ctx);
void CGContextFlush(CGContextRef ctx);
void CGContextSynchronize(CGContextRef ctx);
