#include "framework/editor/TextPainter.h"

#include "framework/core/StringUtils.h"
#include "framework/editor/StackSavers.h"

#include <cstring>

namespace
{

// TextWidth answers in 16 bits, as the toolbox's does, so a line wider than 32,767 pixels would come
// back negative and pass for one that fits. The advances add up (whole pixels, no kerning), so the
// line is measured a character at a time in 32 bits.
int32_t LineWidth(const char* text, int16_t count)
{
    int32_t width = 0;
    for (int16_t i = 0; i < count; ++i)
        width += TextWidth(text, i, 1);
    return width;
}

} // namespace

TextPainter::TextPainter(const char* fontName, int16_t size) : mSize(size)
{
    CToPString(fontName, mFontName);
}

void TextPainter::Draw(const char* text, const Rect& r, M_RGB color) const
{
    if (!text) return;
    int16_t font = systemFont;
    GetFNum(mFontName, &font);
    StFontSize fontSize(font, mSize);
    const RGBColor rgb{uint16_t((color & 0xFF) << 8), uint16_t(((color >> 8) & 0xFF) << 8),
                       uint16_t(((color >> 16) & 0xFF) << 8)};
    StForeColor foreColor(rgb);

    const int16_t count = int16_t(strnlen(text, 255));
    const int32_t textWidth = LineWidth(text, count);
    const int32_t width = int32_t(r.right) - r.left;
    const int32_t height = int32_t(r.bottom) - r.top;
    FontInfo info;
    GetFontInfo(&info);
    const int32_t h = textWidth <= width ? r.left + (width - textWidth) / 2 : r.left;
    const int32_t v =
        height >= info.ascent ? r.top + info.ascent + (height - info.ascent) / 2 : r.top + info.ascent;
    MoveTo(int16_t(h), int16_t(v));
    DrawText(text, 0, count);
}
