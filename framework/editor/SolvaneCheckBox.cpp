/*
 * A two-state toggle control that publishes its state as a long parameter and draws the matching
 * picture through the control's offscreen.
 */
#include "framework/editor/SolvaneCheckBox.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"

SolvaneCheckBox::~SolvaneCheckBox()
{
    DisposePixMapAndBits(fOn);
    DisposePixMapAndBits(fOff);
}

int16_t SolvaneCheckBox::ParseExtraParams(char*)
{
    WithShLibRes scope;
    // Loading again frees any pictures from an earlier parse first, so nothing leaks.
    DisposePixMapAndBits(fOff);
    DisposePixMapAndBits(fOn);
    fOff = PictToPixMap(kOffPict, 0);
    fOn = PictToPixMap(kOnPict, 0);
    fReceivesClick = true;
    return 0;
}

void SolvaneCheckBox::GetPublicValue()
{
    if (fPanel) fState = fPanel->GetParamLong(fPublicParamID);
}

void SolvaneCheckBox::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fState);
}

void SolvaneCheckBox::DoClick(Point* where, int32_t)
{
    Rect frame;
    GetFrame(&frame);
    // Only a click inside the frame flips the state. The value is published and the control
    // redrawn either way.
    if (where && PtInRect(*where, &frame)) fState = fState == 0 ? 1 : 0;
    MakeValuePublic();
    Draw();
}

void SolvaneCheckBox::Draw()
{
    StartOffscreen();
    if (Offscreen* off = GetOffscreen()) {
        PixMapHandle picture = fState != 0 ? fOn : fOff;
        PixMapHandle dst = nullptr;
        off->QueryPixelMap(&dst);
        // A missing picture leaves the offscreen content untouched.
        if (picture) {
            Rect bounds, frame;
            GetPixBounds(picture, &bounds);
            GetFrame(&frame);
            CopyPixMapBits(picture, dst, &bounds, &frame);
        }
    }
    StopOffscreen();
}
