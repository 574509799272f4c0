#include "hosts/audiounit/AUKorrinHost.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/KorrinWindow.h"
#include "hosts/audiounit/KorrinAUBase.h"
#include "hosts/audiounit/KorrinControlRefClass.h"
#include "platform/toolbox/ui/QuickDraw.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------
// Construction (host main thread)
// ---------------------------------------------------------------------------------------------------

namespace
{
std::vector<const AUKorrinHost*> gLiveHosts; // host main thread
}

AUKorrinHost::AUKorrinHost(KorrinAUBase* effect) : fEffect(effect)
{
    gLiveHosts.push_back(this);
}

bool AUKorrinHost::IsLive(const AUKorrinHost* host)
{
    return host && std::find(gLiveHosts.begin(), gLiveHosts.end(), host) != gLiveHosts.end();
}

AUKorrinHost::~AUKorrinHost()
{
    gLiveHosts.erase(std::remove(gLiveHosts.begin(), gLiveHosts.end(), this), gLiveHosts.end());
    // A host may close the unit before its view: detach every view while the panels' host still exists.
    const std::vector<KorrinControlRefClass*> views = fViews;
    fViews.clear();
    SetViewOpen(false);
    for (KorrinControlRefClass* view : views)
        view->EffectGone(this);
}

void AUKorrinHost::GetExtraOutputName(uint32_t, char* out, unsigned char)
{
    if (out) out[0] = 0;
}

KorrinWindow* AUKorrinHost::GetExtraWindow(Rect* frame, unsigned char* title)
{
    if (!fExtraWindow) fExtraWindow = new KorrinWindow(this, frame, title);
    return fExtraWindow;
}

// ---------------------------------------------------------------------------------------------------
// Editor and views (host main thread; PutFloat, PutLong and Override also inside a render, where they
// only set and post, lock-free, without blocking)
// ---------------------------------------------------------------------------------------------------

void AUKorrinHost::Idle()
{
    const std::vector<KorrinControl*> panels = fPanels; // a panel may unregister during its idle
    for (KorrinControl* panel : panels) {
        if (std::find(fPanels.begin(), fPanels.end(), panel) == fPanels.end()) continue;
        GrafPtr saved = nullptr;
        GetPort(&saved);
        if (panel->GetWindow()) SetPort(panel->GetWindow());
        panel->Idle();
        SetPort(saved);
    }
}

// The value is stored in the parameter first, then the first view tells the AU host: the host's
// listeners read the value back from the unit and must see the new one. The host hears the value as
// the process reads it: nothing outside the range, and no NaN. Inside a render the host is not called:
// the edit waits in the mailbox for the first view's idle, which tells the value the process reads
// then (the settings post a display update as well; the edit includes it).
void AUKorrinHost::PutFloat(uint32_t id, float v)
{
    KorrinParm* p = fSettings ? fSettings->GetParameter(id) : nullptr;
    const float toHost = KorrinSettings::ClampFloat(p, v);
    if (p) p->SetFloatValue(v);
    if (fMailbox.OnRenderThread())
        PostFromRender(p, KorrinMailbox::kTellEdit);
    else if (!fViews.empty())
        fViews.front()->PutFloat(id, toHost);
}

void AUKorrinHost::PutLong(uint32_t id, int32_t v)
{
    KorrinParm* p = fSettings ? fSettings->GetParameter(id) : nullptr;
    const float toHost = float(KorrinSettings::ClampLong(p, v));
    if (p) p->SetLongValue(v);
    if (fMailbox.OnRenderThread())
        PostFromRender(p, KorrinMailbox::kTellEdit);
    else if (!fViews.empty())
        fViews.front()->PutFloat(id, toHost);
}

// A touch or release inside a render goes with the edit it surrounds.
void AUKorrinHost::Override(uint32_t id, bool on)
{
    if (fMailbox.OnRenderThread()) {
        PostFromRender(fSettings ? fSettings->GetParameter(id) : nullptr, KorrinMailbox::kTellGesture);
        return;
    }
    if (!fViews.empty()) fViews.front()->Override(id, on);
}

// Render thread: lock-free, allocates nothing. Without a view nobody will tell the host, so nothing
// is posted (what the settings post on their own is dropped when the first view registers).
void AUKorrinHost::PostFromRender(KorrinParm* p, uint8_t what)
{
    if (p && fViewOpen.load(std::memory_order_acquire)) PostToMailbox(p->GetParmID(), what);
}

void AUKorrinHost::AddAUControl(KorrinControlRefClass* view)
{
    if (view && std::find(fViews.begin(), fViews.end(), view) == fViews.end()) fViews.push_back(view);
    SetViewOpen(!fViews.empty());
}

void AUKorrinHost::RemoveAUControl(KorrinControlRefClass* view)
{
    auto it = std::find(fViews.begin(), fViews.end(), view);
    if (it != fViews.end()) fViews.erase(it);
    SetViewOpen(!fViews.empty());
}

// The mailbox is emptied before renders see a first view (nothing from before it is told) and after
// they see the last one go (nothing stays for a view opened later).
void AUKorrinHost::SetViewOpen(bool open)
{
    if (open == fViewOpen.load(std::memory_order_relaxed)) return;
    if (open) fMailbox.Clear();
    fViewOpen.store(open, std::memory_order_release);
    if (!open) fMailbox.Clear();
}

void AUKorrinHost::TellRenderChanges(KorrinControlRefClass* view)
{
    if (fViews.empty() || fViews.front() != view || !fSettings || !fEffect) return;
    fMailbox.Drain([&](uint32_t slot, uint8_t what) {
        KorrinParm* p = fSettings->GetParameterFromIndex(int32_t(slot));
        // A listener may have closed the first view while an earlier slot was told: the next view
        // tells the rest, and with none left nobody does.
        if (!p || fViews.empty() || !fEffect->Globals()->HasParameterID(p->GetParmID())) return true;
        KorrinControlRefClass* first = fViews.front();
        const uint32_t id = p->GetParmID();
        if (what & KorrinMailbox::kTellEdit) {
            // The user's own touch of the parameter stays open: a release here would end it.
            const bool gesture = (what & KorrinMailbox::kTellGesture) && !p->Overridden();
            if (gesture) first->Override(id, true);
            first->PutFloat(id, KorrinSettings::ReadingOf(p));
            if (gesture && !fViews.empty() && fViews.front() == first) first->Override(id, false);
        } else if (what & KorrinMailbox::kTellDisplay) {
            // The user's drag owns what the host shows of a parameter it holds; what the process set
            // meanwhile stays owed, and the first idle after the release tells it.
            if (p->Overridden()) return false;
            first->TellValueChanged(id);
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------------------------
// Rate, size and latency (host main thread, while the unit does not render)
// ---------------------------------------------------------------------------------------------------

OSStatus AUKorrinHost::ApplySampleRate(double rate)
{
    fSampleRate = rate;
    return fProcess ? fProcess->SetSampleRate(rate) : OSStatus(noErr);
}

void AUKorrinHost::SetSampleRate(double rate)
{
    ApplySampleRate(rate);
}

void AUKorrinHost::SetBufferSize(uint32_t frames)
{
    fBlockSize = frames;
    if (fProcess) fProcess->SetBufferSize(frames);
}

uint32_t AUKorrinHost::GetLatency()
{
    return KorrinHost::GetLatency(); // 0 + the process's
}

void AUKorrinHost::SetPlugInLatency(uint32_t samples)
{
    if (fEffect)
        fEffect->SetProperty(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &samples, sizeof samples);
}

// ---------------------------------------------------------------------------------------------------
// MIDI (render thread)
// ---------------------------------------------------------------------------------------------------

void AUKorrinHost::ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t offset)
{
    if (fProcess) fProcess->ReceiveMidi(status, data1, data2, offset);
}
