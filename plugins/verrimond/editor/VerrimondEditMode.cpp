/*
 * Runs the edit-mode strip. Idle merges held modifier keys with the last clicked mode, publishes
 * any change to the panel parameter and redraws when the drawn mode differs. Clicks pick a mode by
 * row, and GetPublicValue takes a stored mode back. A file-wide flag makes the first Idle publish
 * whatever the mode is.
 */
#include "plugins/verrimond/editor/VerrimondEditMode.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/ToolboxUtils.h"
#include "plugins/verrimond/editor/VerrimondControls.h"

#include <algorithm>

namespace
{

// Shared by every strip in the deliverable, so only the first Idle of the first strip forces a
// publish; ResetFirstIdle clears it.
bool gPublishedOnce = false;

} // namespace

VerrimondEditMode::~VerrimondEditMode()
{
    DisposePixMapAndBits(fBackground);
    DisposePixMapAndBits(fHighlight);
}

void VerrimondEditMode::ResetFirstIdle()
{
    gPublishedOnce = false;
}

int16_t VerrimondEditMode::ParseExtraParams(char*)
{
    // Pictures from an earlier parse are disposed before reloading, so a second parse replaces
    // them instead of keeping both.
    DisposePixMapAndBits(fBackground);
    DisposePixMapAndBits(fHighlight);
    fBackground = LoadPict(7061);
    fHighlight = LoadPict(7060);
    // -1 matches no mode, so the next Idle draws.
    fDrawnMode = -1;
    fReceivesClick = true;
    fMode = std::clamp(fMode, 0, kModes - 1);
    fChosenMode = fMode;
    return 0;
}

void VerrimondEditMode::Draw()
{
    StartOffscreen();
    if (Offscreen* off = GetOffscreen()) {
        PixMapHandle dst = nullptr;
        off->QueryPixelMap(&dst);
        Rect frame;
        GetFrame(&frame);
        const Rect all = PictBounds(fBackground);
        CopyPixMapBits(fBackground, dst, &all, &frame);
        // The lit button: the same rows of the lit strip.
        const Rect lit = PictBounds(fHighlight);
        // Mode m's button starts 17m rows down; mode 2 copies rows 34 to 46 of the lit strip onto
        // the same rows of the frame.
        const int top = kRowPitch * fMode;
        const Rect src{int16_t(lit.top + top), lit.left, int16_t(lit.top + top + kRowHeight), lit.right};
        const Rect to{int16_t(frame.top + top), frame.left, int16_t(frame.top + top + kRowHeight),
                      frame.right};
        CopyPixMapBits(fHighlight, dst, &src, &to);
    }
    fDrawnMode = fMode;
    StopOffscreen();
}

void VerrimondEditMode::DoClick(Point* where, int32_t)
{
    Rect frame;
    GetFrame(&frame);
    if (where && PtInRect(*where, &frame)) {
        // The row offset divided by the pitch picks the mode. Row 30 gives mode 1, and row 14, in
        // the gap below button 0, still gives mode 0.
        fMode = fChosenMode = std::clamp((where->v - frame.top) / kRowPitch, 0, kModes - 1);
        MakeValuePublic();
        Draw();
    }
    // The click returns only once the mouse button is released.
    while (StillDown()) {
    }
}

void VerrimondEditMode::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fMode);
}

void VerrimondEditMode::GetPublicValue()
{
    if (!fPanel) return;
    fMode = std::clamp(fPanel->GetParamLong(fPublicParamID), int32_t(0), int32_t(kModes - 1));
    // The stored mode (a restored state, the host) becomes the one the strip returns to, unless a
    // modifier key is choosing the mode for the moment.
    if (ModeFromModifiers() < 0) fChosenMode = fMode;
}

int32_t VerrimondEditMode::ModeFromModifiers()
{
    const bool command = CommandKeyDown(), shift = ShiftKeyDown();
    if (command && shift) return 4;
    if (command) return 0;
    if (ControlKeyDown()) return 1;
    if (OptionKeyDown()) return 2;
    if (shift) return 3;
    return -1;
}

void VerrimondEditMode::Idle()
{
    const int32_t held = ModeFromModifiers();
    const int32_t mode = held >= 0 ? held : fChosenMode;
    const bool first = !gPublishedOnce;
    gPublishedOnce = true;
    // Publishes on any change, and once at the start so the panel parameter matches the strip.
    if (mode != fMode || first) {
        fMode = mode;
        MakeValuePublic();
    }
    if (fDrawnMode != fMode) Draw();
}
