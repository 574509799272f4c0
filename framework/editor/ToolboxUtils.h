// Toolbox helpers of the editor toolkit: port origin and coordinates, drawing text at a place in a
// colour, folder queries. The string and number helpers live in framework/core/StringUtils.h.
// UI thread only.
#pragma once

#include "platform/toolbox/Files.h"
#include "platform/toolbox/QuickDraw.h"

// Converts both corners of r from the current port's local to global coordinates.
void Local2Global(Rect* r);
void Local2Global(Rect& r);
// The left and top of the current port's bounds.
void GetPortOrigin(int16_t* h, int16_t* v);
void GetPortOrigin(Point* origin);
// SetOrigin of the current port at the point's h and v.
void SetOrigin(Point origin);
// Draws the text with its baseline starting at (h, v) in the colour; the foreground colour is restored.
void DrawPStringAt(ConstStr255Param text, int16_t h, int16_t v, const RGBColor& color);
// The same for a C string; only its first 255 characters are drawn.
void DrawCStringAt(const char* text, int16_t h, int16_t v, const RGBColor& color);

// True when the catalog entry is a folder; false on any error.
bool IsFolder(const FSSpec* spec);
// The directory ID of a folder (dirNFErr when spec is not a folder).
OSErr GetFolderDirID(const FSSpec* spec, int32_t* dirID);
