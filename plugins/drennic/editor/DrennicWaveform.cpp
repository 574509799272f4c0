/*
 * Draws and drives the waveform display. Drawing is gated by a redraw flag: Draw raises it and
 * calls DoDraw, Idle calls DoDraw on every tick, and DoDraw draws only while the flag is set,
 * clearing it first. Each drawing refreshes the needle and window positions from the panel and the
 * process, copies the overview, paints columns, the window and the needles offscreen, and holds
 * the drawing flag meanwhile. Clicks are routed by the rectangles UpdateControlRects derives from
 * the needle positions into three drag loops that write parameters until the button is released.
 */
#include "plugins/drennic/editor/DrennicWaveform.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "platform/toolbox/Files.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/dsp/DrennicProcess.h"
#include "plugins/drennic/editor/DrennicControls.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr RGBColor kGreen{0x4AB5, 0xD42B, 0x1BE4};
constexpr RGBColor kGrey{0x30A3, 0x451E, 0x3851};
constexpr RGBColor kLightGrey{0xC589, 0xBFFF, 0xC28E};
constexpr RGBColor kBlack{0, 0, 0};

RGBColor Scaled(const RGBColor& c, double factor)
{
    // Each channel is multiplied and pinned at 65535, so a channel at 30000 scaled by 2.5 becomes
    // 65535 rather than wrapping.
    const auto one = [factor](uint16_t v) { return uint16_t(std::min(65535.0, double(v) * factor)); };
    return RGBColor{one(c.red), one(c.green), one(c.blue)};
}

// A vertical line from the wave's bottom row up `height` pixels (none for 0).
void Column(int16_t x, int16_t bottom, int height, const RGBColor& colour)
{
    // A zero or negative height draws nothing.
    if (height <= 0) return;
    RGBForeColor(&colour);
    // Starts on the bottom row inside the rect and goes up, covering exactly `height` pixels.
    MoveTo(x, int16_t(bottom - 1));
    LineTo(x, int16_t(bottom - height));
}

void CopyMasked(PixMapHandle image, PixMapHandle mask, PixMapHandle dst, const Rect& to)
{
    // A picture that failed to load just leaves that element out.
    if (!image || !mask || !dst) return;
    const Rect from = PictBounds(image), maskFrom = PictBounds(mask);
    Rect r = to;
    CopyPixMapMask(image, mask, dst, &from, &maskFrom, &r);
}

} // namespace

DrennicWaveform::~DrennicWaveform()
{
    for (PixMapHandle p :
         {fBackground, fLeftNeedle, fLeftMask, fRightNeedle, fRightMask, fWindow, fWindowMask})
        DisposePixMapAndBits(p);
}

// Loads all pictures, enables clicks and places the wave rect, then returns whatever the drop-zone
// base reports.
int16_t DrennicWaveform::ParseExtraParams(char* extra)
{
    fBackground = LoadPict(5002);
    fLeftNeedle = LoadPict(5020);
    fLeftMask = LoadPict(5011);
    fRightNeedle = LoadPict(5010);
    fRightMask = LoadPict(5021);
    fWindow = LoadPict(1137);
    fWindowMask = LoadPict(1133);
    fReceivesClick = true;
    SetWaveRect();
    return DropZone::ParseExtraParams(extra);
}

void DrennicWaveform::SetWaveRect()
{
    Rect frame;
    GetFrame(&frame);
    // With the class offsets the wave rect is 472 by 68 pixels, one pixel column per overview
    // value.
    fWaveRect = Rect{int16_t(frame.top + kWaveTop), int16_t(frame.left + kWaveLeft),
                     int16_t(frame.top + kWaveBottom), int16_t(frame.left + kWaveRight)};
}

const float* DrennicWaveform::OverviewPointer() const
{
    KorrinSettings* settings = fPanel ? fPanel->GetSettings() : nullptr;
    // Null at any step, including a parameter that is not a PtrParm, gives null, and DoDraw then
    // skips the wave.
    auto* p = settings ? dynamic_cast<PtrParm*>(settings->GetParameter(kDrennicOverviewSnap)) : nullptr;
    return p ? static_cast<const float*>(p->GetPtrValue()) : nullptr;
}

void DrennicWaveform::GetPublicValue()
{
    if (!fPanel) return;
    if (KorrinHost* host = fPanel->GetHost())
        if (auto* process = dynamic_cast<DrennicProcess*>(host->GetProcess()))
            fWindowLeft = int32_t(std::trunc(process->GetCursorLeft()));
    // This parameter is used as the window's width in columns.
    fWindowWidth = fPanel->GetParamLong(kDrennicGrainWindowRight);
    fLeftNeedlePos = fPanel->GetParamFloat(kDrennicLeftNeedle);
    fRightNeedlePos = fPanel->GetParamFloat(kDrennicRightNeedle);
}

void DrennicWaveform::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    SetWaveRect();
    const int16_t L = fWaveRect.left;
    const int16_t left = int16_t(std::trunc(fLeftNeedlePos)), right = int16_t(std::trunc(fRightNeedlePos));
    fLeftHandle.top = int16_t(frame.top + 1);
    fLeftHandle.bottom = int16_t(frame.top + 14);
    // The left handle spans from 7 pixels left to 6 pixels right of the needle column, along the
    // frame's top; with wave left 10 and needle 100 it covers 103 to 116.
    fLeftHandle.left = int16_t(L + left - 7);
    fLeftHandle.right = int16_t(fLeftHandle.left + kHandle);
    // The right handle mirrors it along the frame's bottom, ending 7 pixels right of its needle
    // column.
    fRightHandle.top = int16_t(frame.bottom - 15);
    fRightHandle.bottom = int16_t(frame.bottom - 2);
    fRightHandle.right = int16_t(L + right + 7);
    fRightHandle.left = int16_t(fRightHandle.right - kHandle);
    fLeftNeedleRect = fLeftHandle;
    // The needle pictures are wider than the handles: the left one extends rightward from the
    // handle, the right one leftward.
    fLeftNeedleRect.right = int16_t(fLeftNeedleRect.left + kNeedleWidth);
    fRightNeedleRect = fRightHandle;
    fRightNeedleRect.left = int16_t(fRightNeedleRect.right - kNeedleWidth);
    // Counted from the wave's left edge, wherever the layout puts the frame.
    fBetween = Rect{fWaveRect.top, int16_t(L + left), fWaveRect.bottom, int16_t(L + right)};
}

void DrennicWaveform::Draw()
{
    // Register runs once, on the first drawing.
    if (!fRegistered) {
        Register();
        fRegistered = true;
    }
    // Raising the flag makes the following DoDraw draw even when nothing else asked for it.
    if (fPanel) fPanel->SetParamLong(kDrennicRedrawFlag, 1);
    DoDraw();
}

void DrennicWaveform::Idle()
{
    DropZone::Idle();
    DoDraw();
}

void DrennicWaveform::DrawCurtainNeedles()
{
    UpdateControlRects();
    PixMapHandle dst = OffscreenPixMap(this);
    CopyMasked(fLeftNeedle, fLeftMask, dst, fLeftNeedleRect);
    CopyMasked(fRightNeedle, fRightMask, dst, fRightNeedleRect);
}

void DrennicWaveform::DoDraw()
{
    if (!fPanel) return;
    GetPublicValue();
    SetWaveRect();
    const double glow = IsHighlighted() ? 2.5 : 1.0;
    const RGBColor green = Scaled(kGreen, glow), darkGreen = Scaled(Scaled(kGreen, 0.15), glow);
    // Positions and colours are refreshed before this test, but without a pending request nothing
    // is drawn.
    if (fPanel->GetParamLong(kDrennicRedrawFlag) == 0) return;
    fPanel->SetParamLong(kDrennicRedrawFlag, 0);
    fPanel->SetParamLong(kDrennicDrawingFlag, 1);

    // The overview, copied at once while the process holds its display copy still (flag 22); values
    // outside 0..1 (none from the process) are pinned so a column never leaves the wave rect.
    float overview[kColumns];
    const float* source = OverviewPointer();
    if (source)
        for (int i = 0; i < kColumns; ++i) {
            const float v = source[i];
            // The comparisons are written so that NaN fails the first one and becomes 0.
            overview[i] = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN reads as 0
        }

    StartOffscreen();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fBackground, frame);
    Offscreen* off = GetOffscreen();
    if (source && off && off->QueryWorld()) {
        off->MakeOffCurrentPort();
        RGBColor savedFore, savedBack;
        GetForeColor(&savedFore);
        GetBackColor(&savedBack);
        const int16_t L = fWaveRect.left, bottom = fWaveRect.bottom;
        const int height = fWaveRect.bottom - fWaveRect.top;
        // Covers columns 0 through 470. Each step reads index i + 1, at most 471, which stays
        // inside the 472-value copy.
        for (int16_t x = L; x <= fWaveRect.right - 2; ++x) {
            const int i = x - L;
            // The black column, one pixel taller and taken from the next value, is drawn first;
            // the coloured column then covers all of it except where the next value rises higher.
            Column(x, bottom, int(std::trunc(float(height) * overview[i + 1])) + 1, kBlack);
            // Columns left of the left needle or at or beyond the right needle are dark; with
            // needles at 100 and 300, columns 100 through 299 are bright.
            const RGBColor& colour = x < L + fLeftNeedlePos    ? darkGreen
                                     : x < L + fRightNeedlePos ? green
                                                               : darkGreen;
            Column(x, bottom, int(std::trunc(float(height) * overview[i])), colour);
        }
        // The grain window and its edges.
        const int16_t wl = int16_t(L + fWindowLeft);
        const Rect window{int16_t(fWaveRect.top - 1), wl,
                          int16_t(fWaveRect.top - 1 + (PictBounds(fWindow).bottom - PictBounds(fWindow).top)),
                          int16_t(wl + fWindowWidth + 1)};
        // The masked copy goes through the offscreen pixmap with the onscreen port current, and
        // the line drawing then switches back.
        off->MakeOnCurrentPort();
        CopyMasked(fWindow, fWindowMask, OffscreenPixMap(this), window);
        off->MakeOffCurrentPort();
        RGBForeColor(&kLightGrey);
        MoveTo(int16_t(wl + fWindowWidth), fWaveRect.top);
        LineTo(int16_t(wl + fWindowWidth), int16_t(fWaveRect.bottom - 1));
        RGBForeColor(&kGrey);
        MoveTo(wl, fWaveRect.top);
        LineTo(wl, int16_t(fWaveRect.bottom - 1));
        // Restoring the colours keeps this drawing from changing later drawing in the offscreen
        // port.
        RGBForeColor(&savedFore);
        RGBBackColor(&savedBack);
        off->MakeOnCurrentPort();
        DrawCurtainNeedles();
    }
    StopOffscreen();
    fPanel->SetParamLong(kDrennicDrawingFlag, 0);
}

void DrennicWaveform::DoClick(Point* where, int32_t)
{
    if (!where) return;
    GetPublicValue();
    UpdateControlRects();
    if (PtInRect(*where, &fLeftHandle))
        DoClickInLeftCurtainNeedle();
    else if (PtInRect(*where, &fRightHandle))
        DoClickInRightCurtainNeedle();
    else if (PtInRect(*where, &fBetween))
        DoClickInLoopRect();
}

void DrennicWaveform::DoClickInLeftCurtainNeedle()
{
    fPanel->Override(kDrennicLeftNeedle, true);
    // The loop body runs at least once, so even a quick click moves the needle to the mouse.
    do {
        Point p;
        GetMouse(&p);
        // Keeps the left needle at least one window width from the right end; with width 60 it
        // ranges over 0..412.
        const int32_t highest = std::max<int32_t>(0, kColumns - fWindowWidth);
        fLeftNeedlePos = float(std::clamp<int32_t>(p.h - fWaveRect.left, 0, highest));
        fPanel->SetParamFloat(kDrennicLeftNeedle, fLeftNeedlePos);
        fPanel->SetParamLong(kDrennicRedrawFlag, 1);
    } while (StillDown());
    // The override set before the drag is released once the button comes up.
    fPanel->Override(kDrennicLeftNeedle, false);
}

void DrennicWaveform::DoClickInRightCurtainNeedle()
{
    fPanel->Override(kDrennicRightNeedle, true);
    do {
        Point p;
        GetMouse(&p);
        // The right needle can go to 472, the full overview width.
        fRightNeedlePos = float(std::clamp<int32_t>(p.h - fWaveRect.left, 0, kColumns));
        fPanel->SetParamFloat(kDrennicRightNeedle, fRightNeedlePos);
        fPanel->SetParamLong(kDrennicRedrawFlag, 1);
    } while (StillDown());
    fPanel->Override(kDrennicRightNeedle, false);
}

void DrennicWaveform::DoClickInLoopRect()
{
    const float walk = fPanel->GetParamFloat(kDrennicWalk);
    fPanel->Override(kDrennicGrainGlass, true);
    fPanel->Override(kDrennicWalk, true);
    // Walk is forced to 0 during the drag and the saved value is put back afterwards.
    fPanel->SetParamFloat(kDrennicWalk, 0.0f);
    // Positions in overview columns: the grab point lies kWindowGrab right of the window's left edge.
    const int32_t origin = fWaveRect.left + kWindowGrab;
    do {
        Point p;
        GetMouse(&p);
        int32_t position = p.h - origin;
        // The position is pinned first below the right needle, then at or above the left needle,
        // and last at the final place where the window still fits. With wave left 10, width 60 and
        // needles 100 and 300, origin is 24, the last place is 398 and a mouse at 200 gives 176.
        if (float(position) >= fRightNeedlePos) position = int32_t(std::trunc(fRightNeedlePos));
        if (float(position) < fLeftNeedlePos) position = int32_t(std::trunc(fLeftNeedlePos));
        const int32_t last = fWaveRect.right - fWindowWidth - origin;
        if (position >= last) position = last;
        fPanel->SetParamFloat(kDrennicGrainGlass, float(position));
        fPanel->SetParamLong(kDrennicGrainWindowRight, fWindowWidth);
        fPanel->SetParamLong(kDrennicUpdateWindowLeftFlag, 1);
        // The still-down flag stays at 1 for the whole drag and is cleared only after the button
        // is released.
        fPanel->SetParamLong(kDrennicStilldownFlag, 1);
        fPanel->SetParamLong(kDrennicRedrawFlag, 1);
    } while (StillDown());
    fPanel->SetParamLong(kDrennicStilldownFlag, 0);
    fPanel->SetParamFloat(kDrennicWalk, walk);
    fPanel->Override(kDrennicGrainGlass, false);
    fPanel->Override(kDrennicWalk, false);
}

OSErr DrennicWaveform::DragReceiver(DragItemList* items)
{
    // Only a highlighted drop is taken, and only its first item; items without a file flavour, or
    // whose path is empty, are ignored.
    if (IsHighlighted() && items && items->NumItems() > 0) {
        DragItem* first = items->Item(0);
        char path[kSolvanePathMax] = {};
        if (first && first->HasFlavor(kDragFlavorTypeHFS) && DragItem2Path(first, path) == noErr && path[0]) {
            if (fPanel) fPanel->SetParamCStr(kDrennicFile, path);
            _Log("%s %.900s", "DragReceiver", path);
        }
    }
    // Redraws and reports success whether or not a file was taken.
    Update();
    return noErr;
}
