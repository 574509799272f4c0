// The editor of a MAS effect: builds the plug-in's editor panel in the hosting pane the host gives
// and forwards drawing, clicks, keys, activation and idle time to it. Idle time comes from an idle
// chore registered with the host's public objects framework.
//
// The pane holds a reference to the effect (released last in its destructor), so the effect and its
// host object outlive the panel whatever order the host releases things in.
//
// Threads: the host's main thread only. A control's drag runs inside DoClick and reaches the host
// object's Idle on every turn; the panel guards its own Idle against re-entry.
#pragma once

#include "hosts/mas/MasUnknown.h"
#include "platform/mas/MasInterfaces.h"

#include <cstdint>

class KorrinControl;
class MasKorrinEffect;
class MasIdleChore;
class MasKorrinHost;
class MasKorrinSettings;

class MasKorrinPane : public MasUnknown<IMasEffectPane, kIMasEffectPaneUUID>
{
public:
    // Registers with the host object; holds a reference to the effect.
    MasKorrinPane(MasKorrinEffect* effect, MasKorrinHost* host);
    ~MasKorrinPane() override;

    void SetHostingPane(IMotuHostingPane* pane) override { fHostPane = pane; }
    void Draw(const Rect* area) override;
    void DoClick(Point where, int32_t modifiers) override;
    bool DoKey(EventRecord* event) override;
    void Activate(bool active) override;
    void PanePosChanged() override {}
    void AdjustCursor(Point) override {}
    void KeyboardFocusChanged(bool) override {}
    void TimeFormatChanged(int32_t) override {}
    int32_t Hook(int32_t, void*, void*) override { return 0; }
    // Makes the panel, sizes the hosting pane to the panel's frame and starts the idle chore.
    void Initialize() override;
    IMasEffect* GetEffect() override;

    IMotuHostingPane* GetHostPane() const { return fHostPane; }
    void GetBox(Rect* box);
    void SetBox(Rect* oldBox, Rect* newBox);
    bool GetKeyFocus();
    void Idle();
    KorrinControl* GetPanel() const { return fPanel; }

private:
    MasIdleChore* fIdler = nullptr; // calls Idle on every tick of the host's idle loop; one reference
    MasKorrinSettings* fMasSettings;
    MasKorrinEffect* fEffect;
    MasKorrinHost* fHost;
    IMotuHostingPane* fHostPane = nullptr;
    KorrinControl* fPanel = nullptr;
};
