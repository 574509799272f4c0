/*
 * Loads the background, thumb and mask pictures, and splits the frame into '-', track, zero, '+'
 * and read-out areas. It keeps a float value within the parameter's range in step with a thumb
 * offset along the track. Every change goes through fValue: the drag, the zero mark, the repeating
 * '-' and '+' areas and typed text set it, then MakeValuePublic derives the thumb offset from it
 * and publishes it. The areas are recomputed from the frame before each use, so a moved frame
 * needs no other call.
 */
#include "framework/editor/PellanSliderText.h"

#include "framework/core/StringUtils.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/QDText.h"
#include "platform/toolbox/Time.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Returns a rectangle of the frame's full height between two x positions.
Rect Span(const Rect& frame, int32_t left, int32_t right)
{
    return Rect{frame.top, int16_t(left), frame.bottom, int16_t(right)};
}

} // namespace

PellanSliderText::~PellanSliderText()
{
    DisposePixMapAndBits(fBackground);
    DisposePixMapAndBits(fThumb);
    DisposePixMapAndBits(fMask);
}

void PellanSliderText::InitFromKCCInfo(int32_t variant)
{
    PellanControl::InitFromKCCInfo(variant);
    if (!fPanel) return;
    // Without a panel the range stays 0..0, which disables the drag and pins the thumb at offset
    // 0.
    fValue = fPanel->GetParamFloatDefault(fPublicParamID);
    fMax = fPanel->GetParamFloatMax(fPublicParamID);
    fMin = fPanel->GetParamFloatMin(fPublicParamID);
}

int16_t PellanSliderText::ParseExtraParams(char*)
{
    WithShLibRes scope;
    DisposePixMapAndBits(fBackground);
    DisposePixMapAndBits(fThumb);
    DisposePixMapAndBits(fMask);
    fBackground = PictToPixMap(kBackgroundPict, 0);
    fThumb = PictToPixMap(kThumbPict, 0);
    fMask = PictToPixMap(kMaskPict, 0);
    fReceivesClick = true;
    UpdateAreas();
    return 0;
}

void PellanSliderText::UpdateAreas()
{
    Rect f;
    GetFrame(&f);
    // The '-', zero and '+' areas are fixed from the left, while the track's end and the read-out
    // follow the right. A 400-wide frame gives a track at 26..318 and a read-out at 350..400.
    const int32_t L = f.left, R = f.right;
    fMinusRect = Span(f, L, L + 17);
    fTrackRect = Span(f, L + 26, R - 82);
    fZeroRect = Span(f, L + 170, L + 182);
    fPlusRect = Span(f, L + 334, L + 351);
    fTextRect = Span(f, R - 50, R);
}

void PellanSliderText::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    Rect thumb{0, 0, 0, 0};
    if (fThumb) GetPixBounds(fThumb, &thumb);
    fThumbRect.top = int16_t(frame.top + 2);
    // The thumb sits 19 pixels in, so offset 0 puts its left edge at L+19.
    fThumbRect.left = int16_t(frame.left + 19 + fThumbOffset);
    fThumbRect.bottom = int16_t(fThumbRect.top + thumb.bottom);
    fThumbRect.right = int16_t(fThumbRect.left + thumb.right);
}

void PellanSliderText::GetPublicValue()
{
    if (fPanel) fValue = fPanel->GetParamFloat(fPublicParamID);
    UpdateAreas();
    const int32_t width = TrackWidth();
    // An empty range or no track would divide by zero below.
    if (width <= 0 || fMax == fMin) {
        fThumbOffset = 0;
        return;
    }
    // The offset is truncated: value 0.5 of 0..1 on a 292-pixel track gives offset 146.
    fThumbOffset =
        int16_t(std::clamp(std::trunc((fValue - fMin) / (fMax - fMin) * float(width)), -32768.0f, 32767.0f));
}

void PellanSliderText::MakeValuePublic()
{
    UpdateAreas();
    const int32_t width = TrackWidth();
    if (width <= 0 || fMax == fMin)
        fThumbOffset = 0;
    else
        fThumbOffset = int16_t(
            std::clamp(std::trunc((fValue - fMin) / (fMax - fMin) * float(width)), -32768.0f, 32767.0f));
    // Callers set fValue and then call this; the offset is recomputed from it before publishing,
    // and nothing is redrawn here.
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, fValue);
}

void PellanSliderText::DoClick(Point* where, int32_t)
{
    if (!where) return;
    UpdateAreas();
    UpdateControlRects();
    // Order matters where areas overlap: the thumb wins over the zero mark and the track, and the
    // zero mark wins over the track it lies inside.
    if (PtInRect(*where, &fThumbRect)) {
        DoClickInSlider(where, true);
    } else if (PtInRect(*where, &fZeroRect)) {
        // Zero is published without being clamped to the range.
        fValue = 0;
        MakeValuePublic();
        Draw();
    } else if (PtInRect(*where, &fPlusRect)) {
        DoClickInPlusRect(where);
    } else if (PtInRect(*where, &fMinusRect)) {
        DoClickInMinRect(where);
    } else if (PtInRect(*where, &fTrackRect)) {
        DoClickInSlider(where, false);
    }
}

void PellanSliderText::DoClickInSlider(Point* where, bool onThumb)
{
    const int32_t width = TrackWidth();
    if (width <= 0 || fMax == fMin) return;
    // grab keeps the mouse's distance from the thumb's offset, so a dragged thumb does not jump. A
    // press on the track off the thumb uses 0, which puts the offset under the mouse.
    int32_t grab = 0;
    if (onThumb)
        grab = where->h - fTrackRect.left - fThumbOffset;
    else
        fThumbOffset = int16_t(where->h - fTrackRect.left);
    Point p = *where;
    for (;;) {
        const int32_t offset = p.h - fTrackRect.left - grab;
        // The mouse x maps linearly onto the range: offset 73 of a 292-pixel track over -1..1
        // gives -0.5.
        fValue = std::clamp(fMin + (float(offset) / float(width)) * (fMax - fMin), fMin, fMax);
        MakeValuePublic();
        // The value is published after every mouse event, even one without movement, and this loop
        // does not redraw.
        if (!StillDown()) break;
        GetMouse(&p);
    }
}

void PellanSliderText::Step(float delta)
{
    // Using min and max keeps the clamp bounds ordered even if fMin exceeds fMax.
    fValue = std::clamp(fValue + delta, std::min(fMin, fMax), std::max(fMin, fMax));
    MakeValuePublic();
    Draw();
}

void PellanSliderText::Repeat(float sign)
{
    // due is a tick deadline; the signed difference below stays correct when the tick counter
    // wraps.
    uint32_t due = TickCount() + 1;
    int32_t steps = 0;
    while (StillDown()) {
        const uint32_t now = TickCount();
        // This busy-waits, but each StillDown still gives the host its idle call.
        if (int32_t(now - due) < 0) continue;
        // The first step, one tick after the press, is 0.001. After a 10-tick pause, steps of
        // 0.003 follow on every tick.
        Step(sign * (steps == 0 ? 0.001f : 0.003f));
        due = now + (steps == 0 ? 10 : 1);
        ++steps;
    }
}

void PellanSliderText::DoClickInMinRect(Point*)
{
    Repeat(-1);
}

void PellanSliderText::DoClickInPlusRect(Point*)
{
    Repeat(+1);
}

void PellanSliderText::Draw()
{
    UpdateAreas();
    UpdateControlRects();
    PixMapHandle port = GetCurrentPixMap();
    // Nothing is drawn when the current port has no pixel map.
    if (!port) return;
    Rect frame, bounds;
    GetFrame(&frame);
    if (fBackground) {
        GetPixBounds(fBackground, &bounds);
        CopyPixMapBits(fBackground, port, &bounds, &frame);
    }
    if (fThumb && fMask) {
        GetPixBounds(fThumb, &bounds);
        Rect maskBounds;
        GetPixBounds(fMask, &maskBounds);
        // The thumb is copied through its mask, so without both pictures no thumb is drawn.
        CopyPixMapMask(fThumb, fMask, port, &bounds, &maskBounds, &fThumbRect);
    }
    StFontSize font(3, 9);
    Str255 text;
    // The value is drawn with three decimals, centred in the read-out with its baseline 3 above
    // the bottom; the foreground goes back to black afterwards.
    FloatToPString(fValue, text, 3);
    ForeColor(whiteColor);
    const int32_t width = fTextRect.right - fTextRect.left;
    MoveTo(int16_t(std::trunc(fTextRect.left + width * 0.5 - StringWidth(text) * 0.5)),
           int16_t(fTextRect.bottom - 3));
    DrawString(text);
    ForeColor(blackColor);
}

void PellanSliderText::GetInitialText(unsigned char* text)
{
    if (text) FloatToShortPString(fValue, text);
}

bool PellanSliderText::CheckEditText(char** text)
{
    // Accepts an optional leading '-' and digits with at most one '.'. An empty string passes, and
    // so does a lone '-' or '.'.
    if (!text || !*text) return false;
    bool point = false;
    for (const char* c = *text; *c; ++c) {
        if (*c == '-' && c == *text) continue;
        if (*c == '.') {
            if (point) return false;
            point = true;
            continue;
        }
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

void PellanSliderText::SetValueFromText(char** text)
{
    if (!text || !*text) return;
    // At most 31 characters fit the length byte and the 32-byte buffer; longer text is cut, not
    // rejected.
    unsigned char pascal[32];
    const size_t n = strnlen(*text, 31);
    pascal[0] = uint8_t(n);
    std::memcpy(pascal + 1, *text, n);
    const float v = PStringToFloat(pascal);
    // Typed values are clamped into the range, unlike the zero mark.
    fValue = std::clamp(v, std::min(fMin, fMax), std::max(fMin, fMax));
    MakeValuePublic();
}
