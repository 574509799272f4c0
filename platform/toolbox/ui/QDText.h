// QuickDraw text, drawn with FreeType from the DejaVu faces.
//
// Fonts: 21 (Helvetica) is DejaVu Sans Condensed, whose widths are close to Helvetica's; 3 (Geneva),
// 0 and 1 (system and application font) and any unknown number are DejaVu Sans; 4 (Monaco) and 22
// (Courier) are DejaVu Sans Mono; 20 (Times) is DejaVu Serif. Bold faces use the bold files; the
// other styles are ignored. Sizes are pixels (72 dpi); 0 means 12.
//
// Glyphs are rendered with FreeType's light auto-hinting into 8-bit coverage and blended over the
// port with the foreground colour; advances are whole pixels, so StringWidth is exactly the distance
// DrawString moves the pen. Rendering depends only on the font files and the FreeType version, not on
// the run. Strings are Pascal strings in Mac Roman (0xC6 is the increment sign, U+2206), mapped by
// TextEncoding's MacRomanToUnicode.
#pragma once

#include "platform/toolbox/ui/QuickDraw.h"

enum : int16_t {
    systemFont = 0,
    applFont = 1,
    geneva = 3,
    monaco = 4,
    times = 20,
    helvetica = 21,
    courier = 22
};

enum : OSErr { fontNotDeclared = -65 };

// The family number of a font named by a Pascal string. The names offered are those of the families
// above that have a face of their own: "Geneva", "Monaco", "Times", "Helvetica" and "Courier", in any
// case. Any other name is a font this stand-in does not have: it asserts, and (where assertions are
// off) gives 0, the system font, as the Font Manager does for a missing family, with QDError
// fontNotDeclared. A found name sets QDError to noErr; a null name or output gives paramErr.
void GetFNum(ConstStr255Param name, int16_t* familyID);

struct FontInfo {
    int16_t ascent;
    int16_t descent;
    int16_t widMax;
    int16_t leading;
};

void TextFont(int16_t font);
void TextSize(int16_t size);
void TextFace(Style face);
void TextMode(int16_t mode);
int16_t GetPortTextFont(CGrafPtr port);
int16_t GetPortTextSize(CGrafPtr port);
Style GetPortTextFace(CGrafPtr port);
int16_t GetPortTextMode(CGrafPtr port);
void GetFontInfo(FontInfo* info);

// Draws at the pen with its baseline on pnLoc.v and moves the pen right by the string's width.
// Mode srcCopy fills the text's box (ascent + descent, width) with the background colour first; the
// other modes draw only the glyphs.
void DrawString(ConstStr255Param s);
void DrawText(const void* text, int16_t first, int16_t count);
void DrawChar(int16_t ch);
int16_t StringWidth(ConstStr255Param s);
int16_t TextWidth(const void* text, int16_t first, int16_t count);
int16_t CharWidth(int16_t ch);

enum : int16_t {
    teFlushDefault = 0,
    teCenter = 1,
    teFlushRight = -1,
    teFlushLeft = -2,
    teJustLeft = 0,
    teJustCenter = 1,
    teJustRight = -1
};
// Erases box with the background colour and draws the text in it, broken into lines at spaces and
// at carriage returns, clipped to the box. Alignment: flush left (default), centre or right.
void TETextBox(const void* text, int32_t length, const Rect* box, int16_t just);
