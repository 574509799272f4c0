/*
 * Implements a single-line TextEdit record: the record lives in a cleared handle and owns a second
 * handle holding the characters, with the selection kept as two offsets in 0..teLength and
 * selStart <= selEnd. Editing calls (TESetText, TESetSelect, TEClick, and TEKey through Replace)
 * change only the record; nothing is drawn until TEUpdate or TEIdle calls Draw. TEUpdate stores
 * the port's current colours in the record, and TEIdle later redraws the blinking caret with those
 * stored colours. Draw and TEClick both take x positions from LineLeft and Width, so clicks,
 * highlight and caret line up.
 */
#include "platform/toolbox/ui/TextEdit.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Time.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// Upper bound on teLength, which keeps it and the selection offsets inside their int16_t fields.
constexpr int32_t kMaxText = 32767;

// A null handle yields a null record, and every public call returns early on that.
TERec* Rec(TEHandle te)
{
    return te ? *te : nullptr;
}

// Pixel width of count characters starting at offset from, in the current port's font. A count of
// zero or less returns 0 without touching the text, so empty text needs no special case.
int16_t Width(const TERec* r, int32_t from, int32_t count)
{
    if (count <= 0) return 0;
    return TextWidth(*r->hText, int16_t(from), int16_t(count));
}

// Left edge of the text line in the port.
int32_t LineLeft(const TERec* r)
{
    // The box is destRect inset by one pixel on each side. Example for teCenter: destRect 10..110
    // gives a box of 11..109, and a width of 40 gives 11 + (98 - 40) / 2 = 40. Text wider than the
    // box starts left of boxLeft when centred or flush right.
    const int32_t w = Width(r, 0, r->teLength);
    const int32_t boxLeft = r->destRect.left + 1, boxRight = r->destRect.right - 1;
    if (r->just == teCenter) return boxLeft + (boxRight - boxLeft - w) / 2;
    if (r->just == teFlushRight) return boxRight - w;
    return boxLeft;
}

// savedColors true draws with the colours stored in the record (the TEIdle path). False stores the
// port's current colours first (the TEUpdate path). The port, clip and colours are all restored
// before returning.
void Draw(TERec* r, bool savedColors)
{
    GrafPtr saved = QDCurrentPort();
    if (r->inPort) SetPort(r->inPort);
    RGBColor portFore, portBack;
    GetForeColor(&portFore);
    GetBackColor(&portBack);
    if (savedColors) {
        RGBForeColor(&r->foreColor);
        RGBBackColor(&r->backColor);
    } else {
        r->foreColor = portFore;
        r->backColor = portBack;
    }
    // The caller's clip is saved so that clipping to viewRect does not outlast this call.
    RgnHandle clip = NewRgn();
    GetClip(clip);
    ClipRect(&r->viewRect);
    EraseRect(&r->viewRect);
    FontInfo fi{};
    GetFontInfo(&fi);
    const int32_t height = r->viewRect.bottom - r->viewRect.top;
    // Centres the line's ascent + descent vertically in viewRect. Example: height 20, ascent 12,
    // descent 4 gives a baseline of top + (20 - 16) / 2 + 12 = top + 14.
    const int32_t baseline = r->viewRect.top + (height - (fi.ascent + fi.descent)) / 2 + fi.ascent;
    const int32_t left = LineLeft(r);
    // The highlight is painted before the text, so the glyphs land on top of it.
    if (r->active && r->selEnd > r->selStart) {
        RGBColor hilite, fore;
        LMGetHiliteRGB(&hilite);
        GetForeColor(&fore);
        Rect sel{int16_t(baseline - fi.ascent), int16_t(left + Width(r, 0, r->selStart)),
                 int16_t(baseline + fi.descent), int16_t(left + Width(r, 0, r->selEnd))};
        RGBForeColor(&hilite);
        PaintRect(&sel);
        RGBForeColor(&fore);
    }
    // srcOr draws only the glyphs' set pixels, which keeps the highlight visible behind the text.
    const int16_t savedMode = GetPortTextMode(QDCurrentPort());
    TextMode(srcOr);
    MoveTo(int16_t(left), int16_t(baseline));
    if (r->teLength > 0) DrawText(*r->hText, 0, r->teLength);
    TextMode(savedMode);
    // The caret is a one-pixel vertical line from the top of the ascent to the last descent row.
    // It is drawn only for an empty selection while the blink state is on.
    if (r->active && r->selEnd == r->selStart && r->caretState) {
        const int16_t x = int16_t(left + Width(r, 0, r->selStart));
        MoveTo(x, int16_t(baseline - fi.ascent));
        LineTo(x, int16_t(baseline + fi.descent - 1));
    }
    SetClip(clip);
    DisposeRgn(clip);
    RGBForeColor(&portFore);
    RGBBackColor(&portBack);
    SetPort(saved);
}

// Replaces the characters in [from, to) with n characters and leaves the caret just after the
// inserted text. The insertion is cut short so the length never exceeds kMaxText. Example: at
// 32767 characters with an empty selection, n becomes 0, so typing changes nothing. The result is
// built in a separate buffer before hText is resized, so the old characters are read before the
// resize.
void Replace(TERec* r, int32_t from, int32_t to, const char* text, int32_t n)
{
    n = std::min<int32_t>(n, kMaxText - (r->teLength - (to - from)));
    if (n < 0) n = 0;
    const int32_t newLength = r->teLength - (to - from) + n;
    std::vector<char> buf(size_t(std::max(newLength, 0)));
    std::memcpy(buf.data(), *r->hText, size_t(from));
    if (n) std::memcpy(buf.data() + from, text, size_t(n));
    std::memcpy(buf.data() + from + n, *r->hText + to, size_t(r->teLength - to));
    SetHandleSize(r->hText, newLength);
    if (newLength) std::memcpy(*r->hText, buf.data(), size_t(newLength));
    r->teLength = int16_t(newLength);
    r->selStart = r->selEnd = int16_t(from + n);
}

} // namespace

void TEInit() {}

// NewHandleClear zeroes the record, so length, selection, active and caretState all start at 0 or
// false. The record keeps the current port for every later draw.
TEHandle TENew(const Rect* destRect, const Rect* viewRect)
{
    if (!destRect || !viewRect) return nullptr;
    Handle h = NewHandleClear(sizeof(TERec));
    if (!h) return nullptr;
    auto te = reinterpret_cast<TEHandle>(h);
    TERec* r = *te;
    r->destRect = *destRect;
    r->viewRect = *viewRect;
    r->just = teFlushLeft;
    r->hText = NewHandle(0);
    r->inPort = QDCurrentPort();
    r->caretTime = TickCount();
    GetForeColor(&r->foreColor);
    GetBackColor(&r->backColor);
    return te;
}

TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect)
{
    return TENew(destRect, viewRect);
}

// The text handle is freed before the record that holds it.
void TEDispose(TEHandle te)
{
    if (!te) return;
    DisposeHandle((*te)->hText);
    DisposeHandle(reinterpret_cast<Handle>(te));
}

void TESetText(const void* text, int32_t length, TEHandle te)
{
    TERec* r = Rec(te);
    if (!r) return;
    length = std::clamp<int32_t>(length, 0, kMaxText);
    SetHandleSize(r->hText, length);
    if (length && text) std::memcpy(*r->hText, text, size_t(length));
    r->teLength = int16_t(length);
    // Setting text puts the caret at its end and draws nothing.
    r->selStart = r->selEnd = int16_t(length);
}

CharsHandle TEGetText(TEHandle te)
{
    return te ? (*te)->hText : nullptr;
}

void TESetSelect(int32_t selStart, int32_t selEnd, TEHandle te)
{
    TERec* r = Rec(te);
    if (!r) return;
    selStart = std::clamp<int32_t>(selStart, 0, r->teLength);
    selEnd = std::clamp<int32_t>(selEnd, 0, r->teLength);
    // Reversed bounds are swapped so that selStart <= selEnd always holds.
    if (selStart > selEnd) std::swap(selStart, selEnd);
    r->selStart = int16_t(selStart);
    r->selEnd = int16_t(selEnd);
}

void TESetAlignment(int16_t just, TEHandle te)
{
    if (TERec* r = Rec(te)) r->just = just;
}

void TEActivate(TEHandle te)
{
    if (TERec* r = Rec(te)) {
        r->active = true;
        r->caretState = true;
        // Restarting the blink timer keeps the caret visible for a full interval after activation.
        r->caretTime = TickCount();
    }
}

void TEDeactivate(TEHandle te)
{
    if (TERec* r = Rec(te)) {
        r->active = false;
        r->caretState = false;
    }
}

void TEUpdate(const Rect*, TEHandle te)
{
    if (TERec* r = Rec(te)) Draw(r, false);
}

// The caret goes before the first character whose horizontal midpoint lies right of pt.h, or after
// the last character. Example: widths 6 and 8 give midpoints at left + 3 and left + 10, so pt.h =
// left + 5 gives at = 1. Only pt.h is used.
void TEClick(Point pt, Boolean extend, TEHandle te)
{
    TERec* r = Rec(te);
    if (!r) return;
    const int32_t left = LineLeft(r);
    int32_t at = r->teLength;
    for (int32_t i = 0; i < r->teLength; ++i) {
        const int32_t mid = left + (Width(r, 0, i) + Width(r, 0, i + 1)) / 2;
        if (pt.h < mid) {
            at = i;
            break;
        }
    }
    // selStart is the anchor, so the extended selection runs from it to the clicked boundary in
    // either direction.
    if (extend)
        TESetSelect(std::min<int32_t>(r->selStart, at), std::max<int32_t>(r->selStart, at), te);
    else
        r->selStart = r->selEnd = int16_t(at);
    r->caretState = true;
    r->caretTime = TickCount();
}

void TEKey(int16_t key, TEHandle te)
{
    TERec* r = Rec(te);
    if (!r) return;
    const uint8_t ch = uint8_t(key);
    if (ch == 8) {
        if (r->selEnd > r->selStart)
            Replace(r, r->selStart, r->selEnd, nullptr, 0);
        else if (r->selStart > 0)
            Replace(r, r->selStart - 1, r->selStart, nullptr, 0);
    } else if (ch == 28) {
        // With a selection, left arrow collapses it to its start. Otherwise the caret moves back
        // one character and stops at 0.
        const int16_t at = r->selEnd > r->selStart ? r->selStart : int16_t(std::max(0, r->selStart - 1));
        r->selStart = r->selEnd = at;
    } else if (ch == 29) {
        const int16_t at =
            r->selEnd > r->selStart ? r->selEnd : int16_t(std::min<int32_t>(r->teLength, r->selEnd + 1));
        r->selStart = r->selEnd = at;
    } else if (ch >= 32 && ch != 127) {
        const char c = char(ch);
        Replace(r, r->selStart, r->selEnd, &c, 1);
    }
    // Every key, including an ignored one, shows the caret and restarts the blink timer.
    r->caretState = true;
    r->caretTime = TickCount();
}

void TEIdle(TEHandle te)
{
    TERec* r = Rec(te);
    if (!r || !r->active || r->selStart != r->selEnd) return;
    const UInt32 now = TickCount();
    // Unsigned subtraction keeps the interval correct when the tick count wraps.
    if (now - r->caretTime < GetCaretTime()) return;
    r->caretTime = now;
    r->caretState = !r->caretState;
    Draw(r, true);
}

void TECalText(TEHandle) {}
