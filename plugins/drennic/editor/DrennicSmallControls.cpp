/*
 * Implements three small panel controls, each tied to one host parameter that GetPublicValue reads
 * and MakeValuePublic writes: a two-position rhythmic-or-flowing switch, the mono-stereo slider,
 * and the fine-tune buttons. When its position changes, the switch also writes a preset of four
 * grain parameters. The slider tracks the mouse until release and publishes each position. The
 * fine-tune control repeats its step once per tick while a button is held, clamping every value to
 * the parameter's range before sending it.
 */
#include "plugins/drennic/editor/DrennicSmallControls.h"

#include "framework/core/KorrinLog.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/ToolboxUtils.h"
#include "platform/toolbox/Time.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/editor/DrennicControls.h"

#include <algorithm>
#include <cmath>

namespace
{

int16_t Width(const Rect& r)
{
    return int16_t(r.right - r.left);
}
int16_t Height(const Rect& r)
{
    return int16_t(r.bottom - r.top);
}

} // namespace

// ---- Rhythmic or flowing ----------------------------------------------------------------------

DrennicSyncChoice::~DrennicSyncChoice()
{
    DisposePixMapAndBits(fBack);
    DisposePixMapAndBits(fKey);
}

int16_t DrennicSyncChoice::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fBack = LoadPict(5070);
    // Background 5070 and key 5073; the key picture's size sets both click areas.
    fKey = LoadPict(5073);
    return 0;
}

Rect DrennicSyncChoice::FlowingArea()
{
    Rect frame;
    GetFrame(&frame);
    const Rect key = PictBounds(fKey);
    const int16_t left = int16_t(frame.left + 1);
    // The key's size at the top-left, one pixel in: a frame with top 0 and left 0 and a key 12
    // wide and 10 high give top 0, left 1, bottom 10, right 13.
    return Rect{frame.top, left, int16_t(frame.top + Height(key)), int16_t(left + Width(key))};
}

Rect DrennicSyncChoice::RhythmicArea()
{
    Rect frame;
    GetFrame(&frame);
    const Rect key = PictBounds(fKey);
    const int16_t left = int16_t(frame.left + 1), bottom = int16_t(frame.bottom - 1);
    // The same size at the bottom-left, its bottom one pixel above the frame's: a frame bottom of
    // 40 with a key 10 high gives top 29 and bottom 39.
    return Rect{int16_t(bottom - Height(key)), left, bottom, int16_t(left + Width(key))};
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
    // Each position writes grain speed, grain length, speed random and envelope together.
    fPanel->SetParamFloat(kDrennicGrainSpeed, preset.grainSpeed);
    fPanel->SetParamFloat(kDrennicGrainLength, preset.grainLength);
    fPanel->SetParamFloat(kDrennicGrainSpeedRandom, preset.speedRandom);
    fPanel->SetParamLong(kDrennicEnvelope, preset.envelope);
}

void DrennicSyncChoice::DoClick(Point* where, int32_t)
{
    if (where) {
        const Rect flowing = FlowingArea(), rhythmic = RhythmicArea();
        // A preset is written only when the position changes, so a click on the current position
        // writes none. fState is the value read by the last Draw.
        if (PtInRect(*where, &flowing) && fState != 0) {
            LoadPreset(kFlowing);
            fState = 0;
        }
        if (PtInRect(*where, &rhythmic) && fState == 0) {
            LoadPreset(kRhythmic);
            fState = 1;
        }
    }
    // The state is published and drawn after every click, whether it hit an area or not.
    MakeValuePublic();
    Draw();
}

void DrennicSyncChoice::Draw()
{
    StartOffscreen();
    // Reads the parameter again so the key follows changes made elsewhere; any nonzero value puts
    // the key in the rhythmic area.
    GetPublicValue();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fBack, frame);
    dnc::DrawPict(this, fKey, fState != 0 ? RhythmicArea() : FlowingArea());
    StopOffscreen();
}

// ---- Mono-stereo ------------------------------------------------------------------------------

DrennicMonoStereo::~DrennicMonoStereo()
{
    DisposePixMapAndBits(fTrack);
    DisposePixMapAndBits(fThumb);
    DisposePixMapAndBits(fMask);
}

int16_t DrennicMonoStereo::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fTrack = LoadPict(5110);
    fThumb = LoadPict(5007);
    fMask = LoadPict(5008);
    return 0;
}

void DrennicMonoStereo::UpdateControlRects()
{
    Rect frame;
    GetFrame(&frame);
    const Rect thumb = PictBounds(fThumb);
    fThumbRect.top = int16_t(frame.top + 2);
    // One pixel further right than the raw offset, so offset 1 puts the thumb's left edge at
    // frame.left + 2.
    fThumbRect.left = int16_t(frame.left + 1 + fOffset);
    fThumbRect.bottom = int16_t(fThumbRect.top + Height(thumb));
    fThumbRect.right = int16_t(fThumbRect.left + Width(thumb));
}

void DrennicMonoStereo::GetPublicValue()
{
    if (!fPanel) return;
    const float v = fPanel->GetParamFloat(fPublicParamID);
    fOffset = int16_t(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

void DrennicMonoStereo::MakeValuePublic()
{
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, float(fOffset));
}

void DrennicMonoStereo::DoClick(Point* where, int32_t)
{
    if (!where) return;
    // Option-click restores the default (93 without a panel) and does not track.
    if (OptionKeyDown()) {
        fOffset = fPanel ? int16_t(std::trunc(fPanel->GetParamFloatDefault(fPublicParamID))) : kLast;
        MakeValuePublic();
        return;
    }
    Rect frame;
    GetFrame(&frame);
    UpdateControlRects();
    // On the thumb, the grab keeps the pointer's distance. Elsewhere kGrab 8 gives offset = h −
    // frame.left − 8, so the thumb's left edge lands at h − 7.
    const int32_t grab = PtInRect(*where, &fThumbRect) ? where->h - frame.left - fOffset : kGrab;
    Point p = *where;
    // The body runs before StillDown is checked, so a click without a drag still sets and
    // publishes a value; offsets stay within 1..93.
    for (;;) {
        fOffset = int16_t(std::clamp(p.h - frame.left - grab, int32_t(kFirst), int32_t(kLast)));
        MakeValuePublic();
        if (!StillDown()) break;
        GetMouse(&p);
    }
}

void DrennicMonoStereo::Draw()
{
    StartOffscreen();
    UpdateControlRects();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fTrack, frame);
    if (fThumb && fMask) {
        const Rect bounds = PictBounds(fThumb), maskBounds = PictBounds(fMask);
        CopyPixMapMask(fThumb, fMask, OffscreenPixMap(this), &bounds, &maskBounds, &fThumbRect);
    }
    StopOffscreen();
}

// ---- Fine tune --------------------------------------------------------------------------------

DrennicFineTune::~DrennicFineTune()
{
    DisposePixMapAndBits(fBack);
    for (PixMapHandle& p : fPressedPict)
        DisposePixMapAndBits(p);
}

int16_t DrennicFineTune::ParseExtraParams(char*)
{
    fReceivesClick = true;
    fBack = LoadPict(5031);
    // Pressed pictures 5032, 5033 and 5034 go to indexes 0, 1 and 2, which Draw pairs with minus,
    // reset and plus.
    for (int i = 0; i < 3; ++i)
        fPressedPict[i] = LoadPict(int16_t(5032 + i));
    Rect frame;
    GetFrame(&frame);
    // The areas are fixed from the frame at parse time: left 100 and right 160 give minus
    // 100..108, reset 111..119 and plus 152..160.
    fMinus = Rect{frame.top, frame.left, frame.bottom, int16_t(frame.left + 8)};
    fReset = Rect{frame.top, int16_t(frame.left + 11), frame.bottom, int16_t(frame.left + 19)};
    fPlus = Rect{frame.top, int16_t(frame.right - 8), frame.bottom, frame.right};
    GetPublicValue();
    return 0;
}

void DrennicFineTune::GetPublicValue()
{
    if (fPanel) fValue = fPanel->GetParamFloat(fPublicParamID);
}

void DrennicFineTune::MakeValuePublic()
{
    // The lowest tuning is the parameter's own minimum (2/3, a fifth down), so the control never sends
    // a value the parameter refuses.
    const float lowest = fPanel ? fPanel->GetParamFloatMin(fPublicParamID) : 0.666f;
    // Every published value is clamped, so steps held past either end stop there.
    fValue = std::clamp(fValue, lowest, kHighest);
    _Log("DrennicFineTune::MakeValuePublic:%f", double(fValue));
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, fValue);
}

void DrennicFineTune::Hold(Button button)
{
    const Rect& area = button == kMinus ? fMinus : button == kPlus ? fPlus : fReset;
    // due starts at the current tick, so the first step happens at once.
    uint32_t due = TickCount();
    do {
        const uint32_t now = TickCount();
        // The signed difference stays correct when TickCount wraps.
        if (int32_t(now - due) >= 0) {
            fPressed[button] = false;
            Point p;
            GetMouse(&p);
            // With the pointer off the button, the pressed look clears and no step is taken, but
            // the value is still published and drawn.
            if (PtInRect(p, &area)) {
                fPressed[button] = true;
                if (button == kMinus)
                    fValue -= kStep;
                else if (button == kPlus)
                    fValue += kStep;
                else
                    fValue = 1.0f;
            }
            // One step per tick while the button is held.
            due = now + 1;
            MakeValuePublic();
            Draw();
        }
    } while (StillDown());
}

void DrennicFineTune::DoClick(Point* where, int32_t)
{
    // Steps start from the parameter's value now, also when automation moved it since the last idle.
    GetPublicValue();
    // Cleared before and after, so the released look shows once the hold ends.
    fPressed[0] = fPressed[1] = fPressed[2] = false;
    if (OptionKeyDown()) {
        // Option-click sets the default and skips the buttons; the default is still clamped when
        // it is published.
        if (fPanel) fValue = fPanel->GetParamFloatDefault(fPublicParamID);
    } else if (where) {
        if (PtInRect(*where, &fMinus))
            Hold(kMinus);
        else if (PtInRect(*where, &fPlus))
            Hold(kPlus);
        else if (PtInRect(*where, &fReset))
            Hold(kResetButton);
    }
    fPressed[0] = fPressed[1] = fPressed[2] = false;
    MakeValuePublic();
    Draw(); // the released look, also when the value did not change
}

void DrennicFineTune::Draw()
{
    StartOffscreen();
    Rect frame;
    GetFrame(&frame);
    dnc::DrawPict(this, fBack, frame);
    const Rect* areas[3] = {&fMinus, &fReset, &fPlus};
    for (int i = 0; i < 3; ++i)
        if (fPressed[i]) dnc::DrawPict(this, fPressedPict[i], *areas[i]);
    StopOffscreen();
}
