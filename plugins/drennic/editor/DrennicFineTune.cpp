/*
 * Three buttons nudge a float tuning parameter. ParseExtraParams loads the pictures, splits the
 * frame into minus, reset and plus areas, and reads the value. DoClick refreshes the value, then
 * either takes the default on Option or runs Hold on the button under the click, which repeats
 * once per tick until the mouse is released. Each step is clamped and published by MakeValuePublic
 * and drawn by Draw through the offscreen.
 */
#include "plugins/drennic/editor/DrennicFineTune.h"

#include "framework/core/KorrinLog.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/ToolboxUtils.h"
#include "platform/toolbox/Time.h"
#include "plugins/drennic/editor/DrennicControls.h"

#include <algorithm>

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
    for (int i = 0; i < 3; ++i)
        fPressedPict[i] = LoadPict(int16_t(5032 + i));
    Rect frame;
    GetFrame(&frame);
    // For a frame from left 100 to right 150, minus covers 100..108, reset 111..119 and plus
    // 142..150, each the frame's full height.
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
    // For example, 1.5005 after a '+' step becomes 1.5, and anything below the parameter's minimum
    // becomes that minimum.
    fValue = std::clamp(fValue, lowest, kHighest);
    _Log("DrennicFineTune::MakeValuePublic:%f", double(fValue));
    if (fPanel) fPanel->SetParamFloat(fPublicParamID, fValue);
}

void DrennicFineTune::Hold(Button button)
{
    const Rect& area = button == kMinus ? fMinus : button == kPlus ? fPlus : fReset;
    // The first step falls due at once, so a click moves the value even without holding.
    uint32_t due = TickCount();
    do {
        const uint32_t now = TickCount();
        // The signed difference keeps the comparison right when TickCount wraps around.
        if (int32_t(now - due) >= 0) {
            // The pressed look is cleared on each step. With the mouse off the button, it shows
            // released and the value stays, but the loop keeps running until release.
            fPressed[button] = false;
            Point p;
            GetMouse(&p);
            if (PtInRect(p, &area)) {
                fPressed[button] = true;
                if (button == kMinus)
                    fValue -= kStep;
                else if (button == kPlus)
                    fValue += kStep;
                else
                    fValue = 1.0f;
            }
            // One step per tick, about 60 a second: a one-second hold on '+' raises the value by
            // about 0.06.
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
    // No button is shown pressed before Hold decides which one is under the mouse.
    fPressed[0] = fPressed[1] = fPressed[2] = false;
    if (OptionKeyDown()) {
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
    // The order matches the Button enum and fPressedPict: minus, reset, plus.
    const Rect* areas[3] = {&fMinus, &fReset, &fPlus};
    for (int i = 0; i < 3; ++i)
        if (fPressed[i]) dnc::DrawPict(this, fPressedPict[i], *areas[i]);
    StopOffscreen();
}
