/*
 * Implements the two-position mode switch. A click in the top or bottom key area changes the mode
 * only when it differs from the current one, loading that mode's preset before storing the new
 * mode. Every click, even one that changes nothing, republishes the state and redraws. Drawing
 * first re-reads the state from the panel, so the lit key also follows changes made outside the
 * control.
 */
#include "plugins/drennic/editor/DrennicSyncChoice.h"

#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/editor/DrennicControls.h"

DrennicSyncChoice::~DrennicSyncChoice()
{
    DisposePixMapAndBits(fBack);
    DisposePixMapAndBits(fKey);
}

int16_t DrennicSyncChoice::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fBack = LoadPict(5070);
    fKey = LoadPict(5073);
    return 0;
}

Rect DrennicSyncChoice::FlowingArea()
{
    Rect frame;
    GetFrame(&frame);
    const int16_t left = int16_t(frame.left + 1);
    // The key's own size, placed at the frame's top and one pixel in from its left edge.
    return Rect{frame.top, left, int16_t(frame.top + PictHeight(fKey)), int16_t(left + PictWidth(fKey))};
}

Rect DrennicSyncChoice::RhythmicArea()
{
    Rect frame;
    GetFrame(&frame);
    const int16_t left = int16_t(frame.left + 1), bottom = int16_t(frame.bottom - 1);
    // The same size, ending one pixel above the frame's bottom, so the two areas sit at opposite
    // ends of the frame.
    return Rect{int16_t(bottom - PictHeight(fKey)), left, bottom, int16_t(left + PictWidth(fKey))};
}

void DrennicSyncChoice::GetPublicValue()
{
    if (fPanel) fState = fPanel->GetParamLong(fPublicParamID);
}

void DrennicSyncChoice::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamLong(fPublicParamID, fState);
}

void DrennicSyncChoice::LoadPreset(const Preset& preset)
{
    if (!fPanel) return;
    fPanel->SetParamFloat(kDrennicGrainSpeed, preset.grainSpeed);
    fPanel->SetParamFloat(kDrennicGrainLength, preset.grainLength);
    fPanel->SetParamFloat(kDrennicGrainSpeedRandom, preset.speedRandom);
    fPanel->SetParamLong(kDrennicEnvelope, preset.envelope);
}

void DrennicSyncChoice::DoClick(Point* where, int32_t)
{
    if (where) {
        const Rect flowing = FlowingArea(), rhythmic = RhythmicArea();
        // Each test needs the opposite state, so clicking the key that is already lit sends no
        // preset.
        if (PtInRect(*where, &flowing) && fState != 0) {
            LoadPreset(kFlowing);
            fState = 0;
        }
        if (PtInRect(*where, &rhythmic) && fState == 0) {
            LoadPreset(kRhythmic);
            fState = 1;
        }
    }
    MakeValuePublic();
    Draw();
}

void DrennicSyncChoice::Draw()
{
    StartOffscreen();
    GetPublicValue();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fBack, frame);
    dnc::DrawPict(this, fKey, fState != 0 ? RhythmicArea() : FlowingArea());
    StopOffscreen();
}
