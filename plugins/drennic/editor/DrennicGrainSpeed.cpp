/*
 * Drives two panel controls from host parameters: a grain-speed slider whose pixel offset is its
 * value, and a pitch-grid pop-up whose chosen menu item is its value. Each control reads its
 * parameter in GetPublicValue and writes it in MakeValuePublic. Draw reads the parameter again
 * before painting, so the picture follows changes made elsewhere. The slider's Draw also reads the
 * rhythmic flag, and the next click uses that flag to decide whether a drag snaps to cells.
 */
#include "plugins/drennic/editor/DrennicGrainSpeed.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/StackSavers.h"
#include "platform/toolbox/ui/QDText.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/editor/DrennicControls.h"

#include <algorithm>
#include <cmath>

// ---- Grain speed ------------------------------------------------------------------------------

DrennicSliderGrainSpeed::~DrennicSliderGrainSpeed()
{
    DisposePixMapAndBits(fTrack);
    DisposePixMapAndBits(fThumb);
    DisposePixMapAndBits(fMask);
}

int16_t DrennicSliderGrainSpeed::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fTrack = dnc::LoadPict(5006);
    fThumb = dnc::LoadPict(5007);
    fMask = dnc::LoadPict(5008);
    return 0;
}

// Places the thumb 2 pixels below the frame top and fOffset pixels right of its left edge, sized
// to the thumb picture; call it after fOffset changes and before a hit test or a draw.
void DrennicSliderGrainSpeed::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    const Rect thumb = dnc::PictBounds(fThumb);
    fThumbRect.top = int16_t(frame.top + 2);
    fThumbRect.left = int16_t(frame.left + fOffset);
    fThumbRect.bottom = int16_t(fThumbRect.top + (thumb.bottom - thumb.top));
    fThumbRect.right = int16_t(fThumbRect.left + (thumb.right - thumb.left));
}

void DrennicSliderGrainSpeed::GetPublicValue()
{
    if (!fPanel) return;
    const float v = fPanel->GetParamFloat(fPublicParamID);
    // Truncates toward zero and clamps to the int16_t range before the cast, because converting an
    // out-of-range float to an integer is undefined; 12.9 gives 12 and -3.7 gives -3.
    fOffset = int16_t(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

void DrennicSliderGrainSpeed::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, float(fOffset));
}

// Rounds down to the start of a cell, then adds the 2-pixel inset the cells are drawn with. With s
// = 296/14 ≈ 21.14, offset 170 gives k = 8 and trunc(169.14 + 2) = 171, and offset 286 gives k =
// 13 and 276.
int16_t DrennicSliderGrainSpeed::Snap(int16_t offset)
{
    const float s = StepWidth();
    const float k = std::trunc(float(offset) / s);
    return int16_t(std::trunc(k * s + 2.0f));
}

void DrennicSliderGrainSpeed::Draw()
{
    StartOffscreen();
    // The parameter is read before the thumb is placed, so the thumb shows the current value; the
    // track goes down first, then the shaded cells, then the masked thumb on top.
    GetPublicValue();
    UpdateControlRects();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fTrack, frame);
    fRhythmic = fPanel ? fPanel->GetParamLong(kDrennicRhythmic) : 0;
    Offscreen* off = GetOffscreen();
    if (fRhythmic != 0 && off && off->QueryWorld()) {
        off->MakeOffCurrentPort();
        {
            StForeColor grey(20000, 20000, 20000);
            const float s = StepWidth();
            // Shades every other cell, seven in all (i = 0, 2, …, 12), each 10 pixels tall; the
            // first spans frame.left + 2 to frame.left + 23.
            for (int i = 0; i < kSteps; i += 2) {
                const Rect band{int16_t(frame.top + 3),
                                int16_t(std::trunc(s * float(i) + float(frame.left) + 2.0f)),
                                int16_t(frame.top + 13),
                                int16_t(std::trunc(s * float(i + 1) + float(frame.left) + 2.0f))};
                PaintRect(&band);
            }
        }
        off->MakeOnCurrentPort();
    }
    // Without both pictures no thumb is drawn; otherwise the thumb is copied through the mask into
    // the offscreen at fThumbRect.
    if (fThumb && fMask) {
        const Rect bounds = dnc::PictBounds(fThumb), maskBounds = dnc::PictBounds(fMask);
        CopyPixMapMask(fThumb, fMask, dnc::OffscreenPixMap(this), &bounds, &maskBounds, &fThumbRect);
    }
    StopOffscreen();
}

void DrennicSliderGrainSpeed::Track(Point* where, bool stepped)
{
    Rect frame;
    GetFrame(&frame);
    UpdateControlRects();
    // Grabbing the thumb keeps the pointer's distance from the thumb's origin. A press elsewhere
    // uses kGrab, so a press at frame.left + 100 gives offset 93, with the thumb's left edge 7
    // pixels left of the pointer.
    const int32_t grab = PtInRect(*where, &fThumbRect) ? where->h - frame.left - fOffset : kGrab;
    Point p = *where;
    // The body runs once before StillDown is checked, so a click without a drag still publishes a
    // value.
    for (;;) {
        fOffset = int16_t(std::clamp(p.h - frame.left - grab, int32_t(kFirst), int32_t(kLast)));
        if (stepped) fOffset = Snap(fOffset);
        MakeValuePublic();
        if (!StillDown()) break;
        GetMouse(&p);
    }
}

void DrennicSliderGrainSpeed::DoClick(Point* where, int32_t)
{
    if (!where) return;
    Rect frame;
    GetFrame(&frame);
    if (!PtInRect(*where, &frame)) return;
    // Tracks in the mode read by the last Draw.
    Track(where, fRhythmic != 0);
}

// ---- Pitch grid -------------------------------------------------------------------------------

int16_t DrennicPitchGrid::ParseExtraParams(char*)
{
    fReceivesClick = true;
    // Item 1 until InitFromKCCInfo reads the parameter.
    fChosenItem = 1;
    return 0;
}

void DrennicPitchGrid::InitFromKCCInfo(int32_t variant)
{
    PellanPopUp::InitFromKCCInfo(variant);
    // The base setup runs first, then the parameter's current item replaces the default of 1.
    GetPublicValue();
}

void DrennicPitchGrid::GetPublicValue()
{
    if (fPanel) fChosenItem = fPanel->GetParamLong(fPublicParamID);
}

void DrennicPitchGrid::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fChosenItem);
}

MenuRef DrennicPitchGrid::CreateMenu()
{
    WithShLibRes scope;
    return GetMenu(kMenuID);
}

void DrennicPitchGrid::Draw()
{
    WithShLibRes scope;
    Rect frame;
    GetFrame(&frame);
    // The arrow column is cut off first, so both the black field and the centring leave it out.
    frame.right = int16_t(frame.right - kArrowMargin);
    GetPublicValue();
    StartOffscreen();
    Offscreen* off = GetOffscreen();
    if (off && off->QueryWorld()) {
        off->MakeOffCurrentPort();
        {
            StFontSize font(helvetica, 9);
            ForeColor(blackColor);
            // An empty Pascal string, so an item out of range draws nothing.
            Str255 text{0};
            if (MenuRef menu = GetMenu(kMenuID)) {
                // Items outside 1..count (never from the parameter, which clamps) read as empty.
                if (fChosenItem >= 1 && fChosenItem <= CountMenuItems(menu))
                    GetMenuItemText(menu, MenuItemIndex(fChosenItem), text);
                DisposeMenu(menu);
            }
            PaintRect(&frame);
            ForeColor(whiteColor);
            // Centres the name: a field 86 wide and a name 40 wide start it 23 pixels in; the
            // baseline sits 4 pixels above the bottom.
            MoveTo(int16_t(frame.left + (frame.right - frame.left - StringWidth(text)) / 2),
                   int16_t(frame.bottom - 4));
            DrawString(text);
            ForeColor(blackColor);
        }
        off->MakeOnCurrentPort();
    }
    StopOffscreen();
}
