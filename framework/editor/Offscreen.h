// A 32-bit offscreen buffer addressed in the coordinates of its rectangle: an Offscreen made over a
// control's frame is drawn into in panel coordinates. It starts white. When the world cannot be made
// the Offscreen is inert: every operation does nothing. UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

class PictBitmap;

class Offscreen
{
public:
    explicit Offscreen(Rect r);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    void QueryPixelMap(PixMapHandle* pm) const { *pm = mPixMap; }
    void QueryRect(Rect* r) const { *r = mRect; }
    int32_t QueryBytesPerPixel() const { return mBytesPerPixel; }
    int32_t QueryBytesPerRow() const { return mBytesPerRow; }
    // The world, null when it was not made.
    GWorldPtr QueryWorld() const { return mWorld; }

    // Makes the offscreen the current world, saving the current one; MakeOnCurrentPort restores it.
    void MakeOffCurrentPort();
    void MakeOnCurrentPort();
    // Re-creates the buffer with the same size and its top-left at (h, v), or moved by (dh, dv). The
    // contents are white until the caller refills them.
    void MoveTo(int32_t h, int32_t v);
    void Move(int32_t dh, int32_t dv);
    // Makes the whole buffer white again, as after construction.
    void Erase();
    // Copies r of the bitmap, moved so that its top-left is at `at`, onto the whole buffer (srcCopy).
    void CopyBitmapToOffscreen(PictBitmap* bitmap, Rect r, Point at);
    // CopyMask of src (r moved to srcAt) through mask (r moved to maskAt) into r of the buffer.
    void CopyBitmapToOffscreenBlend(PictBitmap* src, PictBitmap* mask, Rect r, Point srcAt, Point maskAt);
    // Copies r of the other offscreen into this one at r moved by (at.h, at.v).
    void PutOffscreen(Offscreen* other, Rect r, Point at);
    // Copies the buffer's rect of the current port into the whole buffer.
    void CopyOnScreenToOffscreen(Rect r);
    // Makes port current (it stays current) and copies the whole buffer into the buffer's rect of it.
    void PutOnscreen(void* port);

private:
    void Create(Rect r);

    Rect mRect;
    PixMapHandle mPixMap = nullptr;
    int32_t mBytesPerPixel = 4;
    int32_t mBytesPerRow = 0;
    GWorldPtr mWorld = nullptr;
    CGrafPtr mSavedPort = nullptr;
    GDHandle mSavedDevice = nullptr;
};
