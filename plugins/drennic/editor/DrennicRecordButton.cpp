/*
 * Toggles a long parameter between 0 and 1 on a press in the frame and draws the matching picture;
 * any nonzero value counts as on.
 */
#include "plugins/drennic/editor/DrennicRecordButton.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "plugins/drennic/editor/DrennicControls.h"

DrennicRecordButton::~DrennicRecordButton()
{
    DisposePixMapAndBits(fOff);
    DisposePixMapAndBits(fOn);
}

int16_t DrennicRecordButton::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fOff = LoadPict(5050);
    fOn = LoadPict(5060);
    return 0;
}

void DrennicRecordButton::GetPublicValue()
{
    if (fPanel) fState = fPanel->GetParamLong(fPublicParamID);
}

void DrennicRecordButton::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fState);
}

void DrennicRecordButton::DoClick(Point* where, int32_t)
{
    Rect frame;
    GetFrame(&frame);
    // A press outside the frame, or a null point, leaves the state unchanged, but it is still
    // published and drawn.
    if (where && PtInRect(*where, &frame)) fState = fState == 0 ? 1 : 0;
    MakeValuePublic();
    Draw();
}

void DrennicRecordButton::Draw()
{
    StartOffscreen();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fState != 0 ? fOn : fOff, frame);
    StopOffscreen();
}
