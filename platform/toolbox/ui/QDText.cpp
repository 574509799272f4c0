/*
 * Draws and measures MacRoman text in the current port with FreeType, mapping the port's font,
 * bold flag and size to a DejaVu file. CurrentFace opens one Face per file and size and caches it
 * in the process-wide Library, failures included, so that a failed open is not retried. GlyphFor
 * renders and caches each character's coverage bitmap per face. DrawRun erases the background in
 * srcCopy mode and blends glyph coverage in the foreground colour, clipped by qd::Target. DrawText
 * and the width calls build on DrawRun and GlyphFor, and TETextBox wraps lines inside a narrowed
 * clip.
 */
#include "platform/toolbox/ui/QDText.h"
#include "platform/toolbox/ui/QDPrivate.h"
#include "platform/toolbox/TextEncoding.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Each file name from FileFor is appended to this folder.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

struct Glyph {
    int32_t advance = 0; // whole pixels
    int32_t left = 0;    // bitmap offset from the pen
    int32_t top = 0;     // bitmap top above the baseline
    int32_t width = 0, rows = 0;
    // rows * width bytes of 8-bit coverage; empty for a character with no glyph.
    std::vector<uint8_t> coverage;
};

struct Face {
    // Null marks a face that could not be opened; that entry stays cached.
    FT_Face face = nullptr;
    int32_t size = 0;
    FontInfo info{};
    std::map<uint32_t, Glyph> glyphs;
};

struct Library {
    FT_Library ft = nullptr;
    // Set when FT_Init_FreeType fails, so that initialisation is not tried again.
    bool failed = false;
    // By file (one of FileFor's names, compared by content) and size. Looking a face up makes no
    // string, so drawing text allocates nothing once its face and glyphs are cached.
    struct Key {
        // Always one of FileFor's string literals, which outlive the map.
        const char* file;
        int32_t size;
        bool operator<(const Key& o) const
        {
            const int c = std::strcmp(file, o.file);
            return c != 0 ? c < 0 : size < o.size;
        }
    };
    std::map<Key, std::unique_ptr<Face>> faces;
    ~Library()
    {
        // Faces are released before the library that made them.
        for (auto& f : faces)
            if (f.second->face) FT_Done_Face(f.second->face);
        if (ft) FT_Done_FreeType(ft);
    }
};

Library& Lib()
{
    static Library lib;
    return lib;
}

const char* FileFor(int16_t font, Style face)
{
    // Only the bold bit matters. Helvetica bold maps to DejaVuSansCondensed-Bold.ttf; Geneva and
    // unknown fonts map to DejaVuSans.
    const bool b = face & bold;
    switch (font) {
    case helvetica:
        return b ? "DejaVuSansCondensed-Bold.ttf" : "DejaVuSansCondensed.ttf";
    case monaco:
    case courier:
        return b ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    case times:
        return b ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    default:
        return b ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    }
}

int32_t PortSize(const GrafPort* port)
{
    // An unset or non-positive size means 12.
    return port && port->txSize > 0 ? port->txSize : 12;
}

Face* CurrentFace()
{
    Library& lib = Lib();
    const GrafPort* port = QDCurrentPort();
    const int16_t font = port ? port->txFont : 0;
    const Style style = port ? port->txFace : Style(0);
    // For example, a size of 9 stays 9 and 1000 becomes 512.
    const int32_t size = std::clamp(PortSize(port), 1, 512);
    const char* file = FileFor(font, style);
    const Library::Key key{file, size};
    auto it = lib.faces.find(key);
    // A cached failure returns null without any new attempt to open the file.
    if (it != lib.faces.end()) return it->second->face ? it->second.get() : nullptr;
    auto f = std::make_unique<Face>();
    f->size = size;
    if (!lib.ft && !lib.failed && FT_Init_FreeType(&lib.ft) != 0) {
        lib.failed = true;
        lib.ft = nullptr;
    }
    if (lib.ft) {
        const std::string path = std::string(kFontDir) + file;
        if (FT_New_Face(lib.ft, path.c_str(), 0, &f->face) != 0) {
            std::fprintf(stderr, "QuickDraw: cannot open font %s (install fonts-dejavu-core)\n",
                         path.c_str());
            f->face = nullptr;
        } else if (FT_Set_Pixel_Sizes(f->face, 0, FT_UInt(size)) != 0) {
            FT_Done_Face(f->face);
            f->face = nullptr;
        } else {
            const FT_Size_Metrics& m = f->face->size->metrics;
            // Metrics are in 26.6 fixed point and rounded up: 832 gives 13 pixels, 840 gives 14.
            f->info.ascent = int16_t((m.ascender + 63) >> 6);
            f->info.descent = int16_t((-m.descender + 63) >> 6);
            f->info.widMax = int16_t((m.max_advance + 63) >> 6);
            // Leading is the line height beyond ascent plus descent, and is never negative.
            f->info.leading =
                int16_t(std::max<FT_Pos>(0, ((m.height + 63) >> 6) - f->info.ascent - f->info.descent));
        }
    }
    Face* out = f->face ? f.get() : nullptr;
    lib.faces.emplace(key, std::move(f));
    return out;
}

const Glyph& GlyphFor(Face& f, uint8_t macChar)
{
    // The cache is keyed by the Unicode code point of the MacRoman byte.
    const uint32_t cp = uint32_t(MacRomanToUnicode(macChar));
    auto it = f.glyphs.find(cp);
    if (it != f.glyphs.end()) return it->second;
    Glyph g;
    // Control characters and glyphs that fail to load are cached empty, with advance 0.
    if (cp >= 0x20 && FT_Load_Char(f.face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_GlyphSlot slot = f.face->glyph;
        // Rounded to the nearest pixel: 448 gives 7, 480 gives 8.
        g.advance = int32_t((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int32_t(slot->bitmap.width);
        g.rows = int32_t(slot->bitmap.rows);
        g.coverage.resize(size_t(g.width) * g.rows);
        // Copied row by row because the bitmap's pitch need not equal its width.
        for (int32_t y = 0; y < g.rows; ++y)
            std::memcpy(&g.coverage[size_t(y) * g.width],
                        slot->bitmap.buffer + ptrdiff_t(y) * slot->bitmap.pitch, size_t(g.width));
    }
    return f.glyphs.emplace(cp, std::move(g)).first->second;
}

int32_t Width(Face* f, const uint8_t* text, int32_t count)
{
    if (!f) return 0;
    int32_t w = 0;
    for (int32_t i = 0; i < count; ++i)
        w += GlyphFor(*f, text[i]).advance;
    return w;
}

// Draws count characters with the baseline at (h, v); returns the width.
int32_t DrawRun(const uint8_t* text, int32_t count, int32_t h, int32_t v)
{
    Face* f = CurrentFace();
    qd::Target t;
    // Nothing is drawn without a face or a target, but the width is still returned (0 without a
    // face).
    if (!f || !qd::CurrentTarget(&t)) return Width(f, text, count);
    GrafPort* port = t.port;
    const int32_t width = Width(f, text, count);
    // srcCopy first fills from ascent above to descent below the baseline, across the run's width,
    // with the background colour.
    if (port->txMode == srcCopy) {
        const uint32_t bg = qd::Rgb8(port->rgbBkColor);
        for (int32_t y = v - f->info.ascent; y < v + f->info.descent; ++y)
            qd::FillSpan(t, y, h, h + width, bg, patCopy);
    }
    const uint32_t fg = qd::Rgb8(port->rgbFgColor);
    int32_t pen = h;
    for (int32_t i = 0; i < count; ++i) {
        const Glyph& g = GlyphFor(*f, text[i]);
        const int32_t x0 = pen + g.left, y0 = v - g.top;
        for (int32_t y = 0; y < g.rows; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                const uint8_t a = g.coverage[size_t(y) * g.width + x];
                // Zero coverage is skipped; other values blend the foreground colour in
                // proportionally.
                if (a && t.Inside(x0 + x, y0 + y)) qd::BlendPixel(t, x0 + x, y0 + y, fg, a);
            }
        pen += g.advance;
    }
    return width;
}

} // namespace

// Compares the Pascal string case-insensitively with each known family. familyID is set to
// systemFont first, so it holds a value even when the name is unknown.
void GetFNum(ConstStr255Param name, int16_t* familyID)
{
    if (!familyID) {
        qd::SetError(paramErr);
        return;
    }
    *familyID = systemFont;
    if (!name) {
        qd::SetError(paramErr);
        return;
    }
    static constexpr struct {
        const char* name;
        int16_t family;
    } kFamilies[] = {
        {"Geneva", geneva},       {"Monaco", monaco},   {"Times", times},
        {"Helvetica", helvetica}, {"Courier", courier},
    };
    for (const auto& f : kFamilies) {
        const size_t n = std::strlen(f.name);
        // The length byte must match first: "Monaco" needs length 6.
        if (name[0] != n) continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = std::tolower(name[1 + i]) == std::tolower(static_cast<unsigned char>(f.name[i]));
        if (same) {
            *familyID = f.family;
            qd::SetError(noErr);
            return;
        }
    }
    // An unknown name sets fontNotDeclared and fails the assert when asserts are enabled.
    qd::SetError(fontNotDeclared);
    assert(!"GetFNum: no font of that name here");
}

void TextFont(int16_t font)
{
    // The setters do nothing when there is no current port.
    if (GrafPort* p = QDCurrentPort()) p->txFont = font;
}

void TextSize(int16_t size)
{
    if (GrafPort* p = QDCurrentPort()) p->txSize = size;
}

void TextFace(Style face)
{
    if (GrafPort* p = QDCurrentPort()) p->txFace = face;
}

void TextMode(int16_t mode)
{
    if (GrafPort* p = QDCurrentPort()) p->txMode = mode;
}

int16_t GetPortTextFont(CGrafPtr port)
{
    return port ? port->txFont : 0;
}
int16_t GetPortTextSize(CGrafPtr port)
{
    return port ? port->txSize : 0;
}
Style GetPortTextFace(CGrafPtr port)
{
    return port ? port->txFace : Style(0);
}
int16_t GetPortTextMode(CGrafPtr port)
{
    return port ? port->txMode : 0;
}

void GetFontInfo(FontInfo* info)
{
    if (!info) return;
    Face* f = CurrentFace();
    *info = f ? f->info : FontInfo{0, 0, 0, 0};
}

void DrawText(const void* text, int16_t first, int16_t count)
{
    GrafPort* port = QDCurrentPort();
    if (!port || !text || count <= 0 || first < 0) return;
    const int32_t w = DrawRun(static_cast<const uint8_t*>(text) + first, count, port->pnLoc.h, port->pnLoc.v);
    // The pen advances by the drawn width, truncated to int16_t.
    port->pnLoc.h = int16_t(port->pnLoc.h + w);
}

void DrawString(ConstStr255Param s)
{
    // s[0] is the length; the characters start at s + 1.
    if (s) DrawText(s + 1, 0, s[0]);
}

void DrawChar(int16_t ch)
{
    // Only the low byte of ch is drawn.
    const uint8_t c = uint8_t(ch);
    DrawText(&c, 0, 1);
}

int16_t TextWidth(const void* text, int16_t first, int16_t count)
{
    if (!text || count <= 0 || first < 0) return 0;
    // The width is truncated to int16_t.
    return int16_t(Width(CurrentFace(), static_cast<const uint8_t*>(text) + first, count));
}

int16_t StringWidth(ConstStr255Param s)
{
    return s ? TextWidth(s + 1, 0, s[0]) : 0;
}

int16_t CharWidth(int16_t ch)
{
    const uint8_t c = uint8_t(ch);
    return TextWidth(&c, 0, 1);
}

void TETextBox(const void* text, int32_t length, const Rect* box, int16_t just)
{
    GrafPort* port = QDCurrentPort();
    if (!port || !box) return;
    // The box is erased even when there is no text to draw.
    EraseRect(box);
    if (!text || length <= 0) return;
    Face* f = CurrentFace();
    if (!f) return;
    // Draw clipped to the box, then put the port's clip back.
    RgnHandle saved = NewRgn();
    GetClip(saved);
    RgnHandle boxRgn = NewRgn();
    RectRgn(boxRgn, box);
    RgnHandle clip = NewRgn();
    SectRgn(saved, boxRgn, clip);
    SetClip(clip);
    const uint8_t* s = static_cast<const uint8_t*>(text);
    const int32_t boxWidth = box->right - box->left;
    const int32_t lineHeight = f->info.ascent + f->info.descent + f->info.leading;
    int32_t baseline = box->top + f->info.ascent;
    int32_t i = 0;
    // Lines start while their top is above the box bottom; a partly visible last line is drawn and
    // clipped.
    while (i < length && baseline - f->info.ascent < box->bottom) {
        // One line: as many words as fit, at least one character.
        int32_t end = i, lastBreak = -1, w = 0;
        while (end < length && s[end] != '\r' && s[end] != '\n') {
            const int32_t cw = GlyphFor(*f, s[end]).advance;
            // Stops at the character that would overflow, but each line keeps at least one
            // character.
            if (w + cw > boxWidth && end > i) break;
            if (s[end] == ' ') lastBreak = end;
            w += cw;
            ++end;
        }
        int32_t next = end;
        // On overflow the line breaks at the last space after its start, and that space is
        // skipped. In a box 50 pixels wide with 7-pixel characters, "ab cdefgh" gives "ab", then
        // "cdefgh".
        if (end < length && s[end] != '\r' && s[end] != '\n' && lastBreak > i) {
            end = lastBreak;
            next = lastBreak + 1;
        } else if (end < length && (s[end] == '\r' || s[end] == '\n')) {
            // A CR or LF ends the line and is consumed.
            next = end + 1;
        }
        const int32_t lineWidth = Width(f, s + i, end - i);
        int32_t h = box->left;
        if (just == teCenter)
            h = box->left + (boxWidth - lineWidth) / 2;
        else if (just == teFlushRight)
            h = box->right - lineWidth;
        DrawRun(s + i, end - i, h, baseline);
        baseline += lineHeight;
        i = next;
    }
    SetClip(saved);
    DisposeRgn(clip);
    DisposeRgn(boxRgn);
    DisposeRgn(saved);
}
