/*
 * Adapts the framework's editor panel to the host's dialog view. The view keeps the host object
 * and the port it was given, and looks the panel up through the host each time. It forwards
 * drawing, clicks, keys and idle to the panel with that port made current. The panel is built
 * lazily, when a port arrives or a size is asked for, and deleted when the port goes away or the
 * view is destroyed.
 */
#include "hosts/rtas/DigiKorrinView.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/StackSavers.h"
#include "hosts/rtas/DigiKorrinHost.h"
#include "hosts/rtas/DigiKorrinProcess.h"

KorrinControl* DigiKorrinView::MakePanel(DigiKorrinHost* host)
{
    KorrinPlugInInfo* info = host ? host->GetInfo() : nullptr;
    if (!info) return nullptr;
    // Everything below, including the panel's initialisation from its resource IDs, runs inside
    // the plug-in's resource scope.
    WithShLibRes scope;
    const int32_t variant = host->GetVariant();
    auto* panel = new KorrinControl;
    panel->IKorrinControl(host, int16_t(info->GetMainDLOG_ID(variant)),
                          int16_t(info->GetBackgroundPictID(variant)));
    return panel;
}

CDialogView* DigiKorrinProcess::CreateCPlugInView()
{
    auto* view = new DigiKorrinView;
    view->SetHost(fHost);
    // The returned panel is not kept here; Panel() later reaches it through the host.
    DigiKorrinView::MakePanel(fHost);
    return view;
}

DigiKorrinView::~DigiKorrinView()
{
    if (KorrinControl* panel = Panel()) delete panel;
}

KorrinControl* DigiKorrinView::Panel() const
{
    return fHost ? fHost->GetControl() : nullptr;
}

void DigiKorrinView::SetViewPort(GrafPtr port)
{
    CDialogView::SetViewPort(port);
    fPort = port;
    if (!fHost) return;
    KorrinControl* panel = Panel();
    if (!port) {
        delete panel; // the panel only: the next port builds a new one
        return;
    }
    StPort current(port);
    if (!panel) panel = MakePanel(fHost);
    if (panel) panel->SetWindow(port);
}

Rect DigiKorrinView::GetNeededRectSize()
{
    Rect frame{0, 0, 0, 0};
    if (!fHost) return frame;
    KorrinControl* panel = Panel();
    // A size request may come before any port, so the panel is built here just to read its frame;
    // when none can be made, the empty 0,0,0,0 rectangle is returned.
    if (!panel) panel = MakePanel(fHost);
    if (panel) panel->GetFrame(&frame);
    return frame;
}

void DigiKorrinView::Draw(Rect* area)
{
    KorrinControl* panel = Panel();
    if (!panel || !fPort) return;
    StPort current(fPort);
    panel->Draw(area);
}

ComponentResult DigiKorrinView::DoMouseCommand(EventRecord* event)
{
    KorrinControl* panel = Panel();
    if (!panel || !event || !fPort) return noErr;
    StPort current(fPort);
    Point where = event->where;
    if (panel->DoClick(&where, int32_t(event->modifiers)) != kNoParmID)
        if (DigiKorrinProcess* process = fHost->GetDigiProcess()) process->IncreaseNumChanges();
    return noErr;
}

ComponentResult DigiKorrinView::DoKeyCommand(EventRecord* event, bool* handled)
{
    // Cleared first so that every early return below reports the key as not handled.
    if (handled) *handled = false;
    KorrinControl* panel = Panel();
    if (!panel || !event || !fPort) return noErr;
    StPort current(fPort);
    const bool taken = panel->DoKey(event);
    if (handled) *handled = taken;
    return noErr;
}

void DigiKorrinView::DoIdle(EventRecord*)
{
    KorrinControl* panel = Panel();
    if (!panel || !fPort) return;
    StPort current(fPort);
    panel->Idle();
    Point mouse{0, 0};
    GetMouse(&mouse);
    panel->AdjustCursor(&mouse);
}
