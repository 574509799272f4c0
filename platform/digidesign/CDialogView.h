// The library's dialog view: the object a process hands the host for its plug-in window. The host
// gives it a port, asks its size, and forwards drawing, mouse-downs (in the port's local
// coordinates), keys and idle time. The library deletes a process's view before the process.
// Host main thread only.
#pragma once

#include <cstdint>

#include "platform/digidesign/FicTypes.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/QuickDraw.h"

class CDialogView
{
public:
    CDialogView() = default;
    virtual ~CDialogView() = default;
    CDialogView(const CDialogView&) = delete;
    CDialogView& operator=(const CDialogView&) = delete;

    virtual void SetViewPort(GrafPtr port) { fViewPort = port; }
    virtual Rect GetNeededRectSize() { return Rect{0, 0, 0, 0}; }
    virtual ComponentResult DoKeyCommand(EventRecord* event, bool* handled);
    // event->where is in the port's local coordinates.
    virtual ComponentResult DoMouseCommand(EventRecord* event);
    virtual void Draw(Rect* area);
    virtual void DoIdle(EventRecord* event);
    virtual void CreateSubViews() {}

    GrafPtr GetViewPort() const { return fViewPort; }

protected:
    GrafPtr fViewPort = nullptr;
};
