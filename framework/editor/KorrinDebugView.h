// A debugging client of the extra window: shows the Pellan ID, frame and parameter of one control.
// Send it 'insp' with the control; it draws on 'drwX' and on the window's draw events. Nothing in
// the deliverables constructs one. UI thread only.
#pragma once

#include "framework/editor/WindowHandler.h"

class PellanControl;

class KorrinInspector : public WindowHandler
{
public:
    void ReceiveMessage(Transceiver* sender, FourCharCode code, void* data) override;
    void DoWindowEvent(EventRef event) override;
    // Draws the three lines into the current port.
    void Draw();
    PellanControl* GetControl() const { return fControl; }

private:
    PellanControl* fControl = nullptr;
};

// printf-style text drawn with its baseline starting at (h, v) of the current port in a colour (at
// most 255 characters; the foreground colour is restored).
void PrintfAt(int16_t h, int16_t v, const RGBColor& color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
