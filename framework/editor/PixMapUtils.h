// Pictures loaded into free-standing pixel maps, and the copies between pixel maps that the
// controls draw with. UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

// Loads picture pictID from the folder of the current resource file (callers run inside a
// WithShLibRes scope, so that is the plug-in's Resources folder), trying "<id>.pct", "<id>.png" and
// "<id>.jpg" in that order; the first that can be read wins. It is drawn onto white (transparent
// areas come out white) in a world of the given depth (0: 32) and returned as a pixel map that
// belongs to no world: bounds = the picture's natural bounds, its own block of
// (rowBytes & 0x7FFF) * height bytes. Null when no file is found (logged as
// "PictToPixMap didn't find <id>") or memory runs out. The current world is the same afterwards.
PixMapHandle PictToPixMap(int16_t pictID, int16_t depth);
// PictToPixMap inside the deliverable's resource scope (WithShLibRes), the way a control loads its
// pictures: null when the picture is missing.
PixMapHandle LoadPict(int16_t pictID, int16_t depth = 0);
// The picture's own bounds; all zero for a missing one (null), so a control whose picture file is
// absent keeps working and draws nothing of it.
Rect PictBounds(PixMapHandle pict);
// Width and height of the picture's bounds; 0 x 0 for a missing one.
int16_t PictWidth(PixMapHandle pict);
int16_t PictHeight(PixMapHandle pict);
// Frees the pixel block and the pixel map; null does nothing.
void DisposePixMapAndBits(PixMapHandle pm);
// CopyBits in srcCopy without a mask region; nothing when either pixel map is null.
void CopyPixMapBits(PixMapHandle src, PixMapHandle dst, const Rect* srcRect, const Rect* dstRect);
void CopyPixMapBits(PixMapHandle src, PixMapHandle dst, const Rect* srcRect, const Rect* dstRect,
                    int16_t mode, RgnHandle maskRgn);
// CopyMask: black mask pixels take the source (see CopyMask); nothing when any pixel map is null.
void CopyPixMapMask(PixMapHandle src, PixMapHandle mask, PixMapHandle dst, const Rect* srcRect,
                    const Rect* maskRect, const Rect* dstRect);
// The pixel map of the current graphics world (null when there is none).
PixMapHandle GetCurrentPixMap();
