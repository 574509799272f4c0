#include "hosts/vst/VSTKorrinHost.h"
#include "hosts/vst/VSTEditor.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinWindow.h"
#include "platform/toolbox/Files.h"
#include "platform/toolbox/Resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
VstIntPtr Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    VSTKorrinHost* host = VSTKorrinHost::FromEffect(effect);
    if (!host) return 0;
    if (opcode == effClose) {
        delete host;
        return 0;
    }
    return host->Dispatch(opcode, index, value, ptr, opt);
}

void SetParameterEntry(AEffect* effect, VstInt32 index, float value)
{
    if (VSTKorrinHost* host = VSTKorrinHost::FromEffect(effect)) host->SetParameter(index, value);
}

float GetParameterEntry(AEffect* effect, VstInt32 index)
{
    VSTKorrinHost* host = VSTKorrinHost::FromEffect(effect);
    return host ? host->GetParameter(index) : 0.0f;
}

void ProcessReplaceEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    if (VSTKorrinHost* host = VSTKorrinHost::FromEffect(effect)) host->VSTReplace(inputs, outputs, frames);
}

void ProcessEntry(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    if (VSTKorrinHost* host = VSTKorrinHost::FromEffect(effect)) host->VSTProcess(inputs, outputs, frames);
}

// Double precision is not offered (the flag is not set); a host that calls it anyway gets its buffers
// back untouched.
void ProcessDoubleReplaceEntry(AEffect*, double**, double**, VstInt32) {}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and destruction (host main thread)
// ---------------------------------------------------------------------------------------------------

VSTKorrinHost::VSTKorrinHost(audioMasterCallback audioMaster) : fAudioMaster(audioMaster)
{
    KorrinPlugInInfo* info = CreatePlugInDescription();
    if (!info) return; // the plug-in declined to run: not ready, the entry reports the failure
    info->SetHost(this);
    SetInfo(info);

    std::memset(&fEffect, 0, sizeof fEffect);
    fEffect.magic = kEffectMagic;
    fEffect.dispatcher = Dispatcher;
    fEffect.process = ProcessEntry;
    fEffect.setParameter = SetParameterEntry;
    fEffect.getParameter = GetParameterEntry;
    fEffect.numPrograms = 1;
    fEffect.numParams = std::max(0, info->GetNumParameters(0));
    int32_t inputs = 0, outputs = 1;
    for (int32_t v = 0; v < info->GetNumVariants(); ++v) {
        inputs = std::max(inputs, info->GetNumInputs(v));
        outputs = std::max(outputs, info->GetNumOutputs(v));
    }
    fEffect.numInputs = std::min(inputs, int32_t(kMaxChannels));
    fEffect.numOutputs = std::min(outputs, int32_t(kMaxChannels));
    fEffect.flags = effFlagsHasEditor | effFlagsCanReplacing;
    if (info->PlugIsSynth()) fEffect.flags |= effFlagsIsSynth;
    if (info->WantsToSaveChunks(0)) fEffect.flags |= effFlagsProgramChunks;
    fEffect.initialDelay = info->GetLatency(0);
    fEffect.object = this;
    fEffect.user = nullptr;
    fEffect.uniqueID = VstInt32(info->GetPlugInID());
    fEffect.version = 1;
    fEffect.processReplacing = ProcessReplaceEntry;
    fEffect.processDoubleReplacing = ProcessDoubleReplaceEntry;

    auto* settings = new KorrinSettings(this); // registers itself with this host
    settings->IKorrinSettings(fVariant);
    fReady = PeekSettings() == settings;
    fLastFrames = fBlockSize;
}

VSTKorrinHost::~VSTKorrinHost()
{
    fReady = false;
    delete fEditor; // a host that closes the plug-in with its editor open
    fEditor = nullptr;
    DeallocateSprokkel();
    FreeAccumulationBuffers();
    // The base destructor deletes the process, the panels, the settings and the description.
}

VSTKorrinHost* VSTKorrinHost::FromEffect(AEffect* effect)
{
    return effect ? static_cast<VSTKorrinHost*>(effect->object) : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Parameters (main thread for the editor's Put and Override, the audio thread for the process's own
// changes; setParameter from any thread)
// ---------------------------------------------------------------------------------------------------

// The host's index is the parameter ID; only the public parameters below numParams are reachable, so
// a host can never write the private handshake parameters behind them.
void VSTKorrinHost::SetParameter(VstInt32 index, float normalised)
{
    if (!IsHostParameter(index) || std::isnan(normalised)) return;
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(uint32_t(index)) : nullptr;
    if (!p) return;
    double n = std::clamp(double(normalised), 0.0, 1.0);
    if (p->GetParmType() == kParmTypeFloat) {
        double min = p->GetMinFloatValue(), max = p->GetMaxFloatValue();
        // In double and clamped, so that 1.0 reaches the maximum instead of being refused by the
        // parameter's range check after a float rounding step.
        p->SetFloatValue(float(std::clamp(min + (max - min) * n, std::min(min, max), std::max(min, max))));
    } else if (p->GetParmType() == kParmTypeLong) {
        double min = p->GetMinLongValue(), max = p->GetMaxLongValue();
        p->SetLongValue(int32_t(std::trunc(min + (max - min + 0.5) * n)));
    }
}

float VSTKorrinHost::GetParameter(VstInt32 index)
{
    KorrinSettings* settings = PeekSettings();
    if (!IsHostParameter(index) || !settings) return 0.0f;
    KorrinParm* p = settings->GetParameter(uint32_t(index));
    if (!p || (p->GetParmType() != kParmTypeFloat && p->GetParmType() != kParmTypeLong)) return 0.0f;
    float min = p->GetMinFloatValue(), max = p->GetMaxFloatValue();
    if (!(max != min)) return 0.0f;
    return (settings->GetParamFloat(uint32_t(index)) - min) / (max - min);
}

// The editor's changes (main thread) go to the host at once: automation, an idle call so it records
// it, then the value on the parameter. A change the process makes itself during a render (Verrimond
// moves a cut-off when the bands would collide) is set on the parameter at once, so that the next
// block reads it, and posted to the mailbox: the host hears of it only from the next main-thread call
// (SendDeferredNotifications), since a render must not call into the host, where it may block, nor
// ask it for idle time.
// The host hears the value as the process will read it: a value outside the range, or NaN, never
// reaches its automation lane.
void VSTKorrinHost::PutFloat(uint32_t id, float v)
{
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    if (!p) return;
    if (OnRenderThread()) {
        p->SetFloatValue(v);
        PostToMailbox(id, KorrinMailbox::kTellEdit);
        return;
    }
    CallHost(audioMasterAutomate, VstInt32(id), 0, nullptr, Normalised(p, KorrinSettings::ClampFloat(p, v)));
    CallHost(audioMasterIdle);
    p->SetFloatValue(v);
}

void VSTKorrinHost::PutLong(uint32_t id, int32_t v)
{
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    if (!p) return;
    if (OnRenderThread()) {
        p->SetLongValue(v);
        PostToMailbox(id, KorrinMailbox::kTellEdit);
        return;
    }
    CallHost(audioMasterAutomate, VstInt32(id), 0, nullptr,
             Normalised(p, float(KorrinSettings::ClampLong(p, v))));
    CallHost(audioMasterIdle);
    p->SetLongValue(v);
}

float VSTKorrinHost::Normalised(KorrinParm* p, float v) const
{
    float min = p->GetMinFloatValue(), max = p->GetMaxFloatValue();
    return max != min ? (v - min) / (max - min) : 0.0f;
}

float VSTKorrinHost::GetFloat(uint32_t id)
{
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    return p ? p->GetFloatValue() : 0.0f;
}

int32_t VSTKorrinHost::GetLong(uint32_t id)
{
    KorrinSettings* settings = PeekSettings();
    KorrinParm* p = settings ? settings->GetParameter(id) : nullptr;
    return p ? p->GetLongValue() : 0;
}

void VSTKorrinHost::Override(uint32_t id, bool on)
{
    if (OnRenderThread()) {
        // A gesture the process makes around its own change: sent whole (begin, automation, end)
        // with the edit it surrounds.
        if (on) PostToMailbox(id, KorrinMailbox::kTellGesture);
        return;
    }
    CallHost(on ? audioMasterBeginEdit : audioMasterEndEdit, VstInt32(id));
}

// The host's index of a slot is the slot itself (the public index equals the ID below numParams).
// An edit is automation the host may record; a gesture without an edit tells nothing. A slot the
// process only set directly is a display change: the host cannot record it (it has no gesture and
// the value may be a continuous follow of MIDI), so one audioMasterUpdateDisplay makes it read
// getParameter again. A parameter the editor is touching is the editor's: its display is announced at
// the first call after the release (the user may let go without moving again). Every value told is
// the one the process reads at the call, whatever the main thread did to the parameter since the post.
void VSTKorrinHost::SendDeferredNotifications()
{
    KorrinMailbox& mailbox = GetMailbox();
    KorrinSettings* settings = PeekSettings();
    if (OnRenderThread()) return;
    bool automated = false, display = false;
    mailbox.Drain([&](uint32_t slot, uint8_t what) {
        if (!settings || slot >= uint32_t(std::max(0, fEffect.numParams))) return true;
        KorrinParm* p = settings->GetParameterFromIndex(int32_t(slot));
        if (!p) return true;
        const auto index = VstInt32(slot);
        if (what & KorrinMailbox::kTellEdit) {
            const bool gesture = (what & KorrinMailbox::kTellGesture) != 0;
            if (gesture) CallHost(audioMasterBeginEdit, index);
            CallHost(audioMasterAutomate, index, 0, nullptr, Normalised(p, KorrinSettings::ReadingOf(p)));
            if (gesture) CallHost(audioMasterEndEdit, index);
            automated = true;
        } else if (what & KorrinMailbox::kTellDisplay) {
            if (p->Overridden()) return false;
            display = true;
        }
        return true;
    });
    if (automated) CallHost(audioMasterIdle);
    if (display) CallHost(audioMasterUpdateDisplay);
}

// ---------------------------------------------------------------------------------------------------
// Host object answers
// ---------------------------------------------------------------------------------------------------

// Notifications the audio thread deferred, then the editor's idle (its own timer gives it too while
// the host gives the editor idle).
void VSTKorrinHost::Idle()
{
    SendDeferredNotifications();
    if (fEditor) fEditor->HandleIdle();
}

// One extra window per host object: every call answers the same one.
KorrinWindow* VSTKorrinHost::GetExtraWindow(Rect* frame, unsigned char* title)
{
    if (!fExtraWindow) fExtraWindow = new KorrinWindow(this, frame, title);
    return fExtraWindow;
}

// The rate the host told with effSetSampleRate; the host is asked only if it never said.
double VSTKorrinHost::GetSampleRate()
{
    if (fSampleRate == 0.0) {
        VstIntPtr rate = CallHost(audioMasterGetSampleRate);
        fSampleRate =
            (rate >= VstIntPtr(kMinSampleRate) && rate <= VstIntPtr(kMaxSampleRate)) ? double(rate) : 44100.0;
    }
    return fSampleRate;
}

// Every frame count from 1 to the block size is rendered as it comes, so the format adds no latency.
uint32_t VSTKorrinHost::GetSystemLatency()
{
    return 0;
}

uint32_t VSTKorrinHost::GetLatency()
{
    return GetSystemLatency() + fPlugInLatency;
}

void VSTKorrinHost::SetPlugInLatency(uint32_t samples)
{
    fPlugInLatency = samples;
    VstInt32 delay = VstInt32(GetLatency());
    if (delay != fEffect.initialDelay) {
        fEffect.initialDelay = delay;
        CallHost(audioMasterIOChanged);
    }
}

// This format's host object has no window of its own to resize.
void VSTKorrinHost::SetBox(Rect*, Rect*) {}

// The FSSpec of the plug-in's own resource file; cleared when there is none.
void VSTKorrinHost::GetPlugInFolder(FSSpec* spec)
{
    if (!spec) return;
    // The scope's file, and only when the scope has one: without a map the host's file stays current.
    WithShLibRes scope;
    const short map = WithShLibRes::GetShLibResRef();
    if (map < 0 || CurResFile() != map || FSSpecFromRefNum(map, spec) != noErr) *spec = FSSpec{};
}

VstIntPtr VSTKorrinHost::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return fAudioMaster ? fAudioMaster(&fEffect, opcode, index, value, ptr, opt) : 0;
}

VstIntPtr VSTKorrinHost::HostCanDo(const char* text)
{
    return CallHost(audioMasterCanDo, 0, 0, const_cast<char*>(text));
}

VstIntPtr VSTKorrinHost::PlugCanDo(const char* text)
{
    KorrinPlugInInfo* info = GetInfo();
    if (!text || !info) return 0;
    auto is = [text](const char* s) { return std::strcmp(text, s) == 0; };
    if (is("receiveVstEvents") || is("receiveVstMidiEvent") || is("receiveVstTimeInfo"))
        return info->PlugWantsMidi();
    if (is("plugAsChannelInsert") || is("plugAsSend")) return info->PlugIsSynth() ? 0 : 1;
    static const char* const kLayouts[] = {"1in1out", "1in2out", "2in2out", "2in4out", "4in2out",
                                           "4in4out", "4in8out", "8in4out", "8in8out"};
    for (const char* layout : kLayouts) {
        if (!is(layout)) continue;
        int32_t in = layout[0] - '0', out = layout[3] - '0';
        for (int32_t v = 0; v < info->GetNumVariants(); ++v)
            if (info->GetNumInputs(v) == in && info->GetNumOutputs(v) == out) return 1;
        return 0;
    }
    return 0;
}

// The scratch buffers: a render whose variant has more channels than the host arranged goes through
// them. Made at switch-on for the block size of that moment.
void VSTKorrinHost::AllocateSprokkel()
{
    DeallocateSprokkel();
    fSprokkelFrames = fBlockSize;
    fSprokkelIn = new float*[kMaxChannels];
    fSprokkelOut = new float*[kMaxChannels];
    for (int i = 0; i < kMaxChannels; ++i) {
        fSprokkelIn[i] = new float[fBlockSize]();
        fSprokkelOut[i] = new float[fBlockSize]();
    }
}

void VSTKorrinHost::DeallocateSprokkel()
{
    auto release = [](float**& array) {
        if (!array) return;
        for (int i = 0; i < kMaxChannels; ++i)
            delete[] array[i];
        delete[] array;
        array = nullptr;
    };
    release(fSprokkelIn);
    release(fSprokkelOut);
    fSprokkelFrames = 0;
}

void VSTKorrinHost::MakeAccumulationBuffers()
{
    if (!fAccumulation) fAccumulation = new float*[kMaxChannels]();
    for (int i = 0; i < kMaxChannels; ++i)
        if (!fAccumulation[i]) fAccumulation[i] = new float[fBlockSize]();
}

void VSTKorrinHost::FreeAccumulationBuffers()
{
    if (!fAccumulation) return;
    for (int i = 0; i < kMaxChannels; ++i)
        delete[] fAccumulation[i];
    delete[] fAccumulation;
    fAccumulation = nullptr;
}
