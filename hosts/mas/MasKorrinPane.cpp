/*
 * Puts the plug-in's editor panel into the host's hosting pane and forwards the pane's events to
 * it. Initialize makes the panel from the plug-in info's dialog and picture IDs for the host
 * object's variant, sizes the hosting pane to it and starts the idle chore; until then every
 * forwarding method does nothing. The hosting pane has to be set before Initialize for the sizing
 * to happen.
 */
#include "hosts/mas/MasKorrinPane.h"

#include "hosts/mas/MasKorrinEffect.h"
#include "hosts/mas/MasKorrinHost.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/editor/KorrinControl.h"
#include "hosts/mas/MasIdleChore.h"

// ---------------------------------------------------------------------------------------------------
// The pane (host main thread; a control's drag inside DoClick re-enters the host object's Idle)
// ---------------------------------------------------------------------------------------------------

MasKorrinPane::MasKorrinPane(MasKorrinEffect* effect, MasKorrinHost* host) : fEffect(effect), fHost(host)
{
    // Paired with the Release that ends the destructor.
    if (fEffect) fEffect->AddRef();
    fMasSettings = fHost ? fHost->GetMasSettings() : nullptr;
    if (fHost) fHost->SetMasPane(this);
}

// The chore is cancelled before the panel goes, so no idle call can reach a deleted panel.
MasKorrinPane::~MasKorrinPane()
{
    if (fIdler) fIdler->Stop();
    fIdler = nullptr;
    delete fPanel; // leaves the host object itself
    fPanel = nullptr;
    if (fHost) fHost->LeaveMasPane(this);
    if (fEffect) fEffect->Release(); // last: may delete the effect and the host object
}

IMasEffect* MasKorrinPane::GetEffect()
{
    return fEffect;
}

void MasKorrinPane::Initialize()
{
    // A second call, or a call without a host object or plug-in info, makes nothing.
    if (fPanel || !fHost) return;
    KorrinPlugInInfo* info = fHost->GetInfo();
    if (!info) return;
    const int32_t variant = fHost->GetVariant();
    fPanel = new KorrinControl;
    fPanel->IKorrinControl(fHost, int16_t(info->GetMainDLOG_ID(variant)),
                           int16_t(info->GetBackgroundPictID(variant)));
    Rect frame{0, 0, 0, 0};
    fPanel->GetFrame(&frame);
    // Height first, then width: a frame of top 0, left 0, bottom 200, right 300 sizes the pane to
    // 200 by 300.
    if (fHostPane) fHostPane->SetSize(int16_t(frame.bottom - frame.top), int16_t(frame.right - frame.left));
    // The chore gets this pane as its context and calls back into Idle on each tick.
    fIdler = new MasIdleChore([](void* pane) { static_cast<MasKorrinPane*>(pane)->Idle(); }, this);
}

void MasKorrinPane::Draw(const Rect*)
{
    if (!fHostPane) return;
    fHostPane->FocusForDrawing();
    Rect box{0, 0, 0, 0};
    fHostPane->GetBox(&box);
    if (!fPanel) return;
    GrafPtr port = nullptr;
    GetPort(&port);
    // The panel draws into whatever port FocusForDrawing left current, looked up again on every
    // draw.
    fPanel->SetWindow(port);
    fPanel->Draw(&box);
}

void MasKorrinPane::DoClick(Point where, int32_t modifiers)
{
    if (fPanel) fPanel->DoClick(&where, modifiers);
}

bool MasKorrinPane::DoKey(EventRecord* event)
{
    if (!fPanel) return false;
    if (fHostPane) fHostPane->FocusForDrawing();
    return fPanel->DoKey(event);
}

void MasKorrinPane::Activate(bool active)
{
    if (fPanel) fPanel->Activate(active);
}

void MasKorrinPane::Idle()
{
    if (fHostPane) fHostPane->FocusForDrawing();
    if (!fPanel) return;
    fPanel->Idle();
    Point mouse{0, 0};
    GetMouse(&mouse);
    fPanel->AdjustCursor(&mouse);
}

void MasKorrinPane::GetBox(Rect* box)
{
    if (!box) return;
    *box = Rect{0, 0, 0, 0};
    if (fHostPane) fHostPane->GetBox(box);
}

void MasKorrinPane::SetBox(Rect*, Rect* newBox)
{
    // Only the new box's size counts; its position and the old box are ignored.
    if (fHostPane && newBox)
        fHostPane->SetSize(int16_t(newBox->bottom - newBox->top), int16_t(newBox->right - newBox->left));
}

bool MasKorrinPane::GetKeyFocus()
{
    return fHostPane && fHostPane->HasKeyFocus();
}
