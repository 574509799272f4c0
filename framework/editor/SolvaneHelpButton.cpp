/*
 * A help-mode toggle button that draws straight into the current port. Its picture follows the
 * panel's help flag, and while the mouse button is held, DoClick tracks the press like a push
 * button.
 */
#include "framework/editor/SolvaneHelpButton.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PixMapUtils.h"

SolvaneHelpButton::~SolvaneHelpButton()
{
    DisposePixMapAndBits(fOff);
    DisposePixMapAndBits(fOn);
}

int16_t SolvaneHelpButton::ParseExtraParams(char*)
{
    fReceivesClick = true;
    WithShLibRes scope;
    DisposePixMapAndBits(fOff);
    DisposePixMapAndBits(fOn);
    fOff = PictToPixMap(kOffPict, 0);
    fOn = PictToPixMap(kOnPict, 0);
    fHelpShown = 0;
    return 0;
}

// Nothing is drawn when the picture is missing or there is no current port.
void SolvaneHelpButton::DrawPicture(PixMapHandle picture)
{
    PixMapHandle port = GetCurrentPixMap();
    if (!picture || !port) return;
    Rect bounds, frame;
    GetPixBounds(picture, &bounds);
    GetFrame(&frame);
    CopyPixMapBits(picture, port, &bounds, &frame);
}

void SolvaneHelpButton::Draw()
{
    fHelpShown = fPanel && fPanel->GetHelp() != 0 ? 1 : 0;
    DrawPicture(fHelpShown ? fOn : fOff);
}

void SolvaneHelpButton::DoClick(Point*, int32_t)
{
    const bool wasOn = fHelpShown != 0;
    Rect frame;
    GetFrame(&frame);
    bool armed = false;
    // The do-while samples the mouse at least once, so even a click released at once can arm the
    // button and switch the mode.
    do {
        Point p;
        GetMouse(&p);
        const bool inside = PtInRect(p, &frame);
        // The picture is redrawn only when the mouse crosses the frame edge, not at every sample.
        if (inside && !armed) {
            DrawPicture(wasOn ? fOff : fOn);
            armed = true;
        } else if (!inside && armed) {
            DrawPicture(wasOn ? fOn : fOff);
            armed = false;
        }
    } while (StillDown());
    if (armed && fPanel) fPanel->SetHelp(wasOn ? 0 : 1);
    // The state is read back from the panel rather than assumed, so the final Draw shows the mode
    // the panel actually holds.
    if (fPanel) fHelpShown = fPanel->GetHelp() != 0 ? 1 : 0;
    Draw();
}
