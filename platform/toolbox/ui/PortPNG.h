// Saving pixels as PNG files: any port, GWorld, pixel map or bitmap, for tests, snapshots of
// editors and the painters (resources/paint). UI thread and tools only (file I/O).
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

// Writes the pixels of bits (any depth) as an 8-bit RGB PNG of the bitmap's bounds. ioErr when the
// file cannot be written, paramErr for a null or empty bitmap. Missing folders are not created.
OSErr WriteBitMapPNG(const BitMap* bits, const char* path);
OSErr WritePixMapPNG(PixMapHandle pm, const char* path);
OSErr WritePortPNG(CGrafPtr port, const char* path);
