// Draws a line of text centred in a rectangle, in a font named by its family name and a size. The
// current port's font, size and foreground colour are as they were afterwards (the pen ends after the
// text); its face and text mode apply. UI thread only.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

class TextPainter
{
public:
    // fontName is a family name the toolbox knows ("Helvetica", "Geneva"...): it is looked up with
    // GetFNum at each Draw, so an unknown (or null) name fails there. Only its first 255 characters
    // are kept. size is in pixels, 0 meaning the system size.
    TextPainter(const char* fontName, int16_t size);

    // Draws the first 255 characters of text in color (0x00BBGGRR, each byte widened to 16 bits by
    // << 8) into the current port: centred across r when it fits r's width, otherwise flush with r's
    // left edge; the baseline lies at r.top + ascent + (height - ascent) / 2 when r is at least the
    // ascent high, otherwise at r.top + ascent. Nothing is clipped to r. A null text draws nothing.
    void Draw(const char* text, const Rect& r, M_RGB color) const;

private:
    Str255 mFontName;
    int16_t mSize;
};
