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
#include <thread>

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
    PublishFirstView();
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
// Editor (host main thread)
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
// the process reads it: nothing outside the range, and no NaN.
void AUKorrinHost::PutFloat(uint32_t id, float v)
{
    KorrinParm* p = fSettings ? fSettings->GetParameter(id) : nullptr;
    const float toHost = KorrinSettings::ClampFloat(p, v);
    if (p) p->SetFloatValue(v);
    WithFirstView([&](KorrinControlRefClass* view) { view->PutFloat(id, toHost); });
}

void AUKorrinHost::PutLong(uint32_t id, int32_t v)
{
    KorrinParm* p = fSettings ? fSettings->GetParameter(id) : nullptr;
    if (p) p->SetLongValue(v);
    WithFirstView(
        [&](KorrinControlRefClass* view) { view->PutFloat(id, float(KorrinSettings::ClampLong(p, v))); });
}

void AUKorrinHost::Override(uint32_t id, bool on)
{
    WithFirstView([&](KorrinControlRefClass* view) { view->Override(id, on); });
}

void AUKorrinHost::AddAUControl(KorrinControlRefClass* view)
{
    if (view && std::find(fViews.begin(), fViews.end(), view) == fViews.end()) fViews.push_back(view);
    PublishFirstView();
}

void AUKorrinHost::RemoveAUControl(KorrinControlRefClass* view)
{
    auto it = std::find(fViews.begin(), fViews.end(), view);
    if (it != fViews.end()) fViews.erase(it);
    PublishFirstView();
}

void AUKorrinHost::PublishFirstView()
{
    fFirstView.store(fViews.empty() ? nullptr : fViews.front());
    // A call that read the previous first view may still be inside it: wait for it to end before the
    // caller lets that view go. A call that starts now reads the new one.
    while (fFirstViewCalls.load() != 0)
        std::this_thread::yield();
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
