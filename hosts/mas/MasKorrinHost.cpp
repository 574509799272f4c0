#include "hosts/mas/MasKorrinHost.h"

#include "hosts/mas/MasIdleChore.h"
#include "hosts/mas/MasKorrinClass.h"
#include "hosts/mas/MasKorrinEffect.h"
#include "hosts/mas/MasKorrinPane.h"
#include "hosts/mas/MasKorrinProcess.h"
#include "hosts/mas/MasKorrinSettings.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinWindow.h"
#include "platform/mas/BundleResources.h"
#include "platform/mas/MotuAudioSystem.h"
#include "platform/toolbox/Files.h"
#include "platform/toolbox/Resources.h"

#include <cstring>
#include <string>

MasKorrinHost::MasKorrinHost(MasKorrinEffect* effect, int32_t variant) : fEffect(effect), fVariant(variant)
{
    fClass = effect ? effect->GetMasClass() : nullptr;
    fHelper = fClass ? fClass->GetHelper() : nullptr;
    fDrainer = new MasIdleChore([](void* host) { static_cast<MasKorrinHost*>(host)->DrainMailbox(); }, this);
}

// The base destructor deletes what is left of the framework side. The MAS process and pane hold a
// reference to the effect, so they are gone (with the framework process and the panel) before the
// effect deletes this object. What the last slices posted is not told: the effect is going away.
MasKorrinHost::~MasKorrinHost()
{
    fDrainer->Stop();
    fDrainer = nullptr;
}

void MasKorrinHost::LeaveMasSettings(MasKorrinSettings* settings)
{
    if (fMasSettings == settings) fMasSettings = nullptr;
}

void MasKorrinHost::LeaveMasProcess(MasKorrinProcess* process)
{
    if (fMasProcess == process) fMasProcess = nullptr;
}

void MasKorrinHost::LeaveMasPane(MasKorrinPane* pane)
{
    if (fMasPane == pane) fMasPane = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Engine (main thread; GetSampleRate and GetBufferSize also on the real-time thread)
// ---------------------------------------------------------------------------------------------------

double MasKorrinHost::GetSampleRate()
{
    return MasEffectHelper_SampleRate(fHelper);
}

void MasKorrinHost::SetSampleRate(double rate)
{
    KorrinHost::SetSampleRate(rate);
    if (fMasSettings) fMasSettings->SetSampleRate(rate);
    if (KorrinProcess* process = GetProcess()) process->SetSampleRate(rate);
}

uint32_t MasKorrinHost::GetBufferSize()
{
    return fMasProcess ? fMasProcess->_GetBufferSize() : 0;
}

void MasKorrinHost::SetBufferSize(uint32_t frames)
{
    if (KorrinProcess* process = GetProcess()) process->SetBufferSize(frames);
}

void MasKorrinHost::SetPlugInLatency(uint32_t samples)
{
    if (fMasProcess) fMasProcess->SetLatency(samples);
}

// ---------------------------------------------------------------------------------------------------
// Parameters (main thread; PutFloat, PutLong and Override also during a slice)
// ---------------------------------------------------------------------------------------------------

// Main thread: into the ramp as its override value; on the parameter itself only while the user
// touches it. An untouched automatable parameter gets the value back from the ramp at the next slice.
// The value goes to the host as the process reads it (a settings stream may carry any value): a long
// within its range, a float outside its range or NaN as the parameter's current value. A NaN in the
// ramp would count as a change at every slice.
// During a slice (the process moved a parameter, as the equaliser's design moves a cut-off): the ramp
// set locks and records, so it is not called. The parameter is set at once, so that the next block
// reads it, and the edit waits in the mailbox for the next drain, which tells the value the process
// reads then.
void MasKorrinHost::PutFloat(uint32_t id, float v)
{
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    if (!p) return;
    if (fMailbox.OnRenderThread()) {
        p->SetFloatValue(v);
        PostToMailbox(id, KorrinMailbox::kTellEdit);
        return;
    }
    if (fMasSettings) fMasSettings->SetFloat(id, KorrinSettings::ClampFloat(p, v));
    if (p->Overridden()) p->SetFloatValue(v);
}

void MasKorrinHost::PutLong(uint32_t id, int32_t v)
{
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    if (!p) return;
    if (fMailbox.OnRenderThread()) {
        p->SetLongValue(v);
        PostToMailbox(id, KorrinMailbox::kTellEdit);
        return;
    }
    if (fMasSettings) fMasSettings->SetLong(id, KorrinSettings::ClampLong(p, v));
    if (p->Overridden()) p->SetLongValue(v);
}

float MasKorrinHost::GetFloat(uint32_t id)
{
    return fMasSettings ? fMasSettings->GetFloat(id) : 0.0f;
}

int32_t MasKorrinHost::GetLong(uint32_t id)
{
    return fMasSettings ? fMasSettings->GetLong(id) : 0;
}

// During a slice the touch or release is posted; the ramp set is not called.
void MasKorrinHost::Override(uint32_t id, bool on)
{
    if (fMailbox.OnRenderThread()) {
        PostToMailbox(id, KorrinMailbox::kTellGesture);
        return;
    }
    if (fMasSettings) fMasSettings->Override(id, on);
}

int32_t MasKorrinHost::Overridden(uint32_t id)
{
    return fMasSettings && fMasSettings->Overridden(id) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------
// Editor (main thread)
// ---------------------------------------------------------------------------------------------------

KorrinWindow* MasKorrinHost::GetExtraWindow(Rect* frame, unsigned char* title)
{
    if (!fExtraWindow) fExtraWindow = new KorrinWindow(this, frame, title);
    return fExtraWindow;
}

void MasKorrinHost::Idle()
{
    if (fMasPane) {
        if (IMotuHostingPane* pane = fMasPane->GetHostPane()) {
            pane->PrepareForDrawing();
            pane->FocusForDrawing();
        }
    }
    KorrinHost::Idle();
    DrainMailbox();
}

// Each posted parameter goes to its ramp's override value, with the value the process reads now, which
// is where the host reads a setting (GetFloat) and what it records: an edit as an editor's edit of an
// untouched control goes, and a display update the same way, for MAS has no notification of its own
// that only shows a value; but a display update of a parameter the user is touching waits (the ramp
// follows the user then) and goes at the first drain after the release, and so does anything the host
// moved the ramp of since the last slice (the next slice applies the host's newer value, which the
// drain after it tells back, harmlessly, as the value the process then reads).
// A gesture is not passed on: the ramp set's override is one flag per setting that the user's touch
// owns (while it is set the ramp plays the override value and the slices leave the parameter to the
// editor), so a release from here could end the user's own touch, and a touch and release told in one
// instant bracket nothing the edit does not already carry. Settings without a ramp are not told.
void MasKorrinHost::DrainMailbox()
{
    KorrinSettings* settings = PeekSettings();
    if (!settings || !fMasSettings) {
        fMailbox.Clear();
        return;
    }
    fMailbox.Drain([&](uint32_t slot, uint8_t what) {
        KorrinParm* p = settings->GetParameterFromIndex(int32_t(slot));
        if (!p) return true;
        if (!(what & KorrinMailbox::kTellEdit) && p->Overridden()) return false;
        return fMasSettings->TellProcessValue(p->GetParmID()) != MasKorrinSettings::Telling::kHostPending;
    });
}

void MasKorrinHost::GetBox(Rect* out)
{
    if (!out) return;
    if (fMasPane)
        fMasPane->GetBox(out);
    else
        *out = Rect{0, 0, 0, 0};
}

void MasKorrinHost::SetBox(Rect* a, Rect* b)
{
    if (fMasPane) fMasPane->SetBox(a, b);
}

int32_t MasKorrinHost::GetKeyFocus(bool wants)
{
    return fMasPane && wants && fMasPane->GetKeyFocus() ? 1 : 0;
}

void MasKorrinHost::GetPlugInFolder(FSSpec* spec)
{
    if (!spec) return;
    *spec = FSSpec{};
    BundleResources::WithResourceMap scope;
    char path[1024];
    if (GetResFilePath(CurResFile(), path, sizeof path) != noErr) return;
    std::string folder(path);
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return;
    folder.resize(slash == 0 ? 1 : slash);
    FSPathMakeFSSpec(folder.c_str(), spec);
}
