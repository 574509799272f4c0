/*
 * A custom window definition that gives a window the outline and frame of the plug-in's about
 * picture. MakeShape builds a region from that picture once and keeps it in file-level globals;
 * GetShapedWindowRegion maps a copy onto each window's port bounds, and the definition's region,
 * hit-test and draw messages all go through it. The frame picture is loaded lazily on the first
 * full draw. ResetShapedWindowDef clears all of this state so the next message builds it again.
 */
#include "framework/editor/ShapedWindow.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/PixMapUtils.h"

namespace
{

constexpr UInt32 kShapedFeatures = 0x40001212;

// This is set before any work is done, so a failed or missing picture is tried only once until the
// next reset.
bool gShapeMade = false;
RgnHandle gShape = nullptr;   // in the picture's coordinates; null without an about picture
Rect gPictBounds{0, 0, 0, 0}; // the about picture's bounds
int32_t gAboutID = 0;
bool gFrameTried = false;
PixMapHandle gFramePict = nullptr; // the about picture as the window's frame
bool gHilited = false;             // the remembered highlight of a frame part (nothing shows it)

// The picture is copied into a 1-bit world, where CopyBits maps its colours to black or white.
// BitMapToRegion then turns the black pixels into a region, and the one-pixel inset removes the
// outline's outermost row. The region stays in the picture's own coordinates.
void MakeShape()
{
    if (gShapeMade) return;
    gShapeMade = true;
    WithShLibRes scope;
    KorrinPlugInInfo* info = CreatePlugInDescription();
    gAboutID = info ? info->GetAboutID() : 0;
    delete info;
    // An about ID of 0 means no about picture, so gShape stays null and every shape request comes
    // back empty.
    if (gAboutID == 0) return;
    PixMapHandle picture = PictToPixMap(int16_t(gAboutID), 0);
    if (!picture) return; // no shape and no frame, as without an about picture
    Rect bounds;
    GetPixBounds(picture, &bounds);
    GWorldPtr mask = nullptr;
    if (NewGWorld(&mask, 1, &bounds, nullptr, nullptr, 0) == noErr) {
        CopyBits(QDBits(picture), GetPortBitMapForCopyBits(mask), &bounds, &bounds, srcCopy, nullptr);
        gShape = NewRgn();
        BitMapToRegion(gShape, GetPortBitMapForCopyBits(mask));
        InsetRgn(gShape, 1, 1);
        gPictBounds = bounds;
        DisposeGWorld(mask);
    }
    DisposePixMapAndBits(picture);
}

// A window without a port gives an all-zero rectangle.
Rect PortBounds(WindowRef window)
{
    Rect r{0, 0, 0, 0};
    if (CGrafPtr port = GetWindowPort(window)) GetPortBounds(port, &r);
    return r;
}

OSStatus GetRegion(WindowRef window, GetWindowRegionRec* rec)
{
    if (!rec || !rec->winRgn) return paramErr;
    switch (rec->regionCode) {
    case kWindowTitleBarRgn:
    case kWindowTitleTextRgn:
    case kWindowCloseBoxRgn:
    case kWindowZoomBoxRgn:
    case kWindowDragRgn: // the shape less itself: the window cannot be dragged by its outline
    case kWindowGrowRgn:
    case kWindowCollapseBoxRgn:
        SetEmptyRgn(rec->winRgn);
        return noErr;
    // The structure and content regions are both the whole shape, so the shape is all content with
    // no frame area around it.
    case kWindowStructureRgn:
    case kWindowContentRgn:
        GetShapedWindowRegion(window, rec->winRgn);
        return noErr;
    // The update region is left as the caller passed it.
    case kWindowUpdateRgn:
        return noErr;
    default:
        return errWindowRegionCodeInvalid;
    }
}

SInt32 HitTest(WindowRef window, intptr_t param)
{
    // The point is unpacked from the low and high 16 bits of param, in the field order of Point.
    const Point p{int16_t(uint16_t(param & 0xFFFF)), int16_t(uint16_t((uintptr_t(param) >> 16) & 0xFFFF))};
    RgnHandle shape = NewRgn();
    GetShapedWindowRegion(window, shape);
    const bool inside = PtInRgn(p, shape);
    DisposeRgn(shape);
    return inside ? wInContent : wNoHit;
}

// A part other than 0 only toggles gHilited for those four parts and draws nothing. Part 0 draws
// the whole frame.
void Draw(WindowRef window, intptr_t part)
{
    if (!IsWindowVisible(window)) return;
    if (part != 0) {
        if (part == 4 || part == 5 || part == 6 || part == 9) gHilited = !gHilited;
        return;
    }
    gHilited = false;
    MakeShape();
    if (!gFrameTried) {
        gFrameTried = true;
        // The frame picture is loaded only when a shape exists, so an about picture that failed to
        // give a shape also gives no frame.
        if (gShape) {
            WithShLibRes scope;
            gFramePict = PictToPixMap(int16_t(gAboutID), 0);
        }
    }
    if (!gFramePict) return;
    CGrafPtr port = GetWindowPort(window);
    GrafPtr saved = QDCurrentPort();
    SetPort(port);
    Rect src, dst;
    GetPixBounds(gFramePict, &src);
    GetPortBounds(port, &dst);
    // The picture is scaled from its own bounds onto the whole port.
    CopyPixMapBits(gFramePict, GetPortPixMap(port), &src, &dst);
    SetPort(saved);
    // The close, zoom and collapse boxes draw nothing.
}

} // namespace

// MapRgn scales the copy from the picture's bounds to the port's bounds. For example, a picture of
// 0,0,100,100 on a port of 0,0,200,200 gives a shape twice as large.
void GetShapedWindowRegion(WindowRef window, RgnHandle region)
{
    if (!region) return;
    MakeShape();
    if (!gShape) {
        SetEmptyRgn(region);
        return;
    }
    CopyRgn(gShape, region);
    const Rect bounds = PortBounds(window);
    MapRgn(region, &gPictBounds, &bounds);
}

SInt32 myWindowDef(SInt16, WindowRef window, SInt16 message, intptr_t param)
{
    switch (message) {
    case kWindowMsgDraw:
    case kWindowMsgDrawInCurrentPort:
        Draw(window, param);
        return 0;
    case kWindowMsgHitTest:
        return HitTest(window, param);
    case kWindowMsgGetFeatures:
        // The feature bits are written through param when it is non-null, and 1 is returned for
        // this message.
        if (param) *reinterpret_cast<UInt32*>(param) = kShapedFeatures;
        return 1;
    case kWindowMsgGetRegion:
        return GetRegion(window, reinterpret_cast<GetWindowRegionRec*>(param));
    default:
        return 0;
    }
}

void ResetShapedWindowDef()
{
    if (gShape) DisposeRgn(gShape);
    gShape = nullptr;
    gShapeMade = false;
    gPictBounds = Rect{0, 0, 0, 0};
    gAboutID = 0;
    DisposePixMapAndBits(gFramePict);
    gFramePict = nullptr;
    gFrameTried = false;
}
