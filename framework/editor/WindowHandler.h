// The event client of an extra window (KorrinWindow): receives the window's draw and click events.
// Clients derive from it; the window owns its handler. UI thread only.
#pragma once

#include "framework/core/Transceiver.h"
#include "platform/toolbox/ui/Events.h"

class KorrinWindow;

class WindowHandler : public Transceiver
{
public:
    WindowHandler() = default;
    ~WindowHandler() override = default;

    virtual void SetKorrinWindow(KorrinWindow* window) { fKorrinWindow = window; }
    // Update, draw-content and content-click events of the window (its port is current for draws).
    virtual void DoWindowEvent(EventRef) {}
    virtual void Idle() {}

    KorrinWindow* GetKorrinWindow() const { return fKorrinWindow; }

protected:
    KorrinWindow* fKorrinWindow = nullptr;
};
