/*
 * Wraps a 32-bit GWorld whose bounds are the given rectangle, so drawing uses the coordinates of
 * the area it covers. Create makes the world, locks its pixels and whitens it; the pixels stay
 * locked until the destructor or MoveTo disposes the world. The copy methods move pixels between
 * bitmaps, other buffers and ports. MakeOffCurrentPort and MakeOnCurrentPort must be paired,
 * because the saved world lives in members.
 */
#include "framework/editor/Offscreen.h"
#include "framework/editor/PictBitmap.h"
#include "framework/editor/PixMapUtils.h"

Offscreen::Offscreen(Rect r) : mRect(r)
{
    Create(r);
}

Offscreen::~Offscreen()
{
    if (mWorld) {
        UnlockPixels(mPixMap);
        DisposeGWorld(mWorld);
    }
}

void Offscreen::Create(Rect r)
{
    mRect = r;
    mBytesPerPixel = 4;
    // Example: a rect 100 pixels wide gives 400 bytes per row. The value is computed from the
    // rect, not read from the pixmap.
    mBytesPerRow = (r.right - r.left) * 4;
    mPixMap = nullptr;
    // With mWorld null, every other method returns at its first check.
    if (NewGWorld(&mWorld, 32, &r, nullptr, nullptr, 0) != noErr) {
        mWorld = nullptr;
        return;
    }
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // The caller's current world is restored after whitening, so construction does not change the
    // current port.
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(mWorld, nullptr);
    mPixMap = GetGWorldPixMap(mWorld);
    LockPixels(mPixMap);
    const RGBColor black{0, 0, 0}, white{65535, 65535, 65535};
    RGBForeColor(&black);
    RGBBackColor(&white);
    Rect bounds;
    GetPortBounds(mWorld, &bounds);
    EraseRect(&bounds);
    SetGWorld(savedPort, savedDevice);
}

void Offscreen::Erase()
{
    if (!mWorld) return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(mWorld, nullptr);
    RGBColor fore, back;
    GetForeColor(&fore);
    // Unlike Create, Erase puts back the world's own colours, so colours the caller set in the
    // buffer survive.
    GetBackColor(&back);
    const RGBColor black{0, 0, 0}, white{65535, 65535, 65535};
    RGBForeColor(&black);
    RGBBackColor(&white);
    Rect bounds;
    GetPortBounds(mWorld, &bounds);
    EraseRect(&bounds);
    RGBForeColor(&fore);
    RGBBackColor(&back);
    SetGWorld(savedPort, savedDevice);
}

void Offscreen::MakeOffCurrentPort()
{
    if (!mWorld) return;
    // A second call before MakeOnCurrentPort overwrites the saved world, so the calls must not
    // nest.
    GetGWorld(&mSavedPort, &mSavedDevice);
    SetGWorld(mWorld, nullptr);
}

void Offscreen::MakeOnCurrentPort()
{
    if (mWorld) SetGWorld(mSavedPort, mSavedDevice);
}

void Offscreen::MoveTo(int32_t h, int32_t v)
{
    if (!mWorld) return;
    Rect r = mRect;
    // Example: mRect with top 0, left 0, bottom 20, right 30, moved to (50, 100), becomes top 100,
    // left 50, bottom 120, right 80.
    OffsetRect(&r, int16_t(h - r.left), int16_t(v - r.top));
    CGrafPtr current = nullptr;
    GetGWorld(&current, nullptr);
    // If this buffer was the current world, the fresh world is made current again, so the caller
    // does not keep drawing into a disposed one.
    const bool wasCurrent = current == mWorld;
    UnlockPixels(mPixMap);
    DisposeGWorld(mWorld);
    mWorld = nullptr;
    Create(r);
    if (wasCurrent && mWorld) SetGWorld(mWorld, nullptr);
}

void Offscreen::Move(int32_t dh, int32_t dv)
{
    MoveTo(mRect.left + dh, mRect.top + dv);
}

void Offscreen::CopyBitmapToOffscreen(PictBitmap* bitmap, Rect r, Point at)
{
    if (!mWorld || !bitmap) return;
    PixMapHandle src = nullptr;
    bitmap->QueryPixelMap(&src);
    Rect srcRect = r;
    // Here at is where r starts in the bitmap. Example: r with top-left (0, 0) and at = (30, 40)
    // reads from (30, 40).
    OffsetRect(&srcRect, int16_t(at.h - r.left), int16_t(at.v - r.top));
    CopyPixMapBits(src, mPixMap, &srcRect, &mRect);
}

void Offscreen::CopyBitmapToOffscreenBlend(PictBitmap* src, PictBitmap* mask, Rect r, Point srcAt,
                                           Point maskAt)
{
    if (!mWorld || !src || !mask) return;
    PixMapHandle s = nullptr, m = nullptr;
    src->QueryPixelMap(&s);
    mask->QueryPixelMap(&m);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(mWorld, nullptr);
    // A black foreground and white background keep the masked copy free of colour tinting. The
    // colours are not restored afterwards.
    const RGBColor black{0, 0, 0}, white{65535, 65535, 65535};
    RGBForeColor(&black);
    RGBBackColor(&white);
    Rect sr = r, mr = r;
    OffsetRect(&sr, int16_t(srcAt.h - r.left), int16_t(srcAt.v - r.top));
    OffsetRect(&mr, int16_t(maskAt.h - r.left), int16_t(maskAt.v - r.top));
    CopyPixMapMask(s, m, mPixMap, &sr, &mr, &r);
    SetGWorld(savedPort, savedDevice);
}

void Offscreen::PutOffscreen(Offscreen* other, Rect r, Point at)
{
    if (!mWorld || !other || !other->mWorld) return;
    Rect dst = r;
    // Here at is an offset, unlike CopyBitmapToOffscreen: r from (0, 0) to (10, 10) with at = (5,
    // 5) lands from (5, 5) to (15, 15).
    OffsetRect(&dst, at.h, at.v);
    CopyPixMapBits(other->mPixMap, mPixMap, &r, &dst);
}

void Offscreen::CopyOnScreenToOffscreen(Rect)
{
    if (!mWorld) return;
    CGrafPtr port = nullptr;
    GetGWorld(&port, nullptr);
    // The r argument is not used; both sides of the copy use mRect.
    CopyPixMapBits(GetPortPixMap(port), mPixMap, &mRect, &mRect);
}

void Offscreen::PutOnscreen(void* port)
{
    // Without a port (a panel not given a window yet) nothing is drawn and the current port stays.
    if (!mWorld || !port) return;
    CGrafPtr target = static_cast<CGrafPtr>(port);
    SetGWorld(target, nullptr);
    PixMapHandle dst = GetPortPixMap(target);
    // A port without a pixmap still stays current.
    if (!dst) return;
    LockPixels(dst);
    CopyPixMapBits(mPixMap, dst, &mRect, &mRect);
    UnlockPixels(dst);
}
