// A picture loaded by ID (PictToPixMap) and held for the life of the object. UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

class PictBitmap
{
public:
    // Loads picture pictID at the given depth (0: 32) from the current resource file's folder.
    PictBitmap(int32_t pictID, int32_t depth);
    ~PictBitmap();
    PictBitmap(const PictBitmap&) = delete;
    PictBitmap& operator=(const PictBitmap&) = delete;

    // Null when the picture is missing; every copy from a missing picture does nothing.
    void QueryPixelMap(PixMapHandle* pm) const { *pm = mPixMap; }
    int32_t QueryBitdepth() const { return mBitDepth; }
    // The picture's bounds; all zero when the picture is missing.
    void QueryRect(Rect* r) const { *r = mRect; }
    int32_t QueryBytesPerPixel() const { return mBitDepth / 8; }
    int32_t QueryBytesPerRow() const { return (mRect.right - mRect.left) * QueryBytesPerPixel(); }

private:
    int32_t mBitDepth;
    Rect mRect{0, 0, 0, 0};
    PixMapHandle mPixMap = nullptr;
};
