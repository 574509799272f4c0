/*
 * Holds a pixel map made from a picture at a given depth, with its bounds, and frees it on
 * destruction.
 */
#include "framework/editor/PictBitmap.h"
#include "framework/editor/PixMapUtils.h"

PictBitmap::PictBitmap(int32_t pictID, int32_t depth) : mBitDepth(depth)
{
    mPixMap = PictToPixMap(int16_t(pictID), int16_t(depth));
    // mRect is only set when the conversion produced a pixel map.
    if (mPixMap) mRect = (**mPixMap).bounds;
}

PictBitmap::~PictBitmap()
{
    DisposePixMapAndBits(mPixMap);
}
