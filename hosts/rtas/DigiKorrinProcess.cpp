#include "hosts/rtas/DigiKorrinProcess.h"

#include <cmath>
#include <cstring>

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/TrackedMemory.h"
#include "framework/editor/KorrinControl.h"
#include "hosts/rtas/DigiKorrinHost.h"
#include "hosts/rtas/DigiKorrinView.h"
#include "hosts/rtas/DigiParmControl.h"
#include "platform/digidesign/CEffectType.h"

namespace
{
constexpr double kTicksPerQuarter = 960000.0;
}

DigiKorrinProcess::DigiKorrinProcess() = default;

// ---- destruction (host main thread) ----

DigiKorrinProcess::~DigiKorrinProcess()
{
    fInitialised.store(false, std::memory_order_release);
    // A view the library still holds must not reach the host object deleted below.
    if (auto* view = dynamic_cast<DigiKorrinView*>(GetView())) view->SetHost(nullptr);
    SignOutOfMidi();
    delete fMidiNode;
    fMidiNode = nullptr;
    delete fHost;
    fHost = nullptr;
    FreeBuffers();
    if (fRecords) {
        for (int32_t i = 0; i < fNumRecords; ++i)
            delete[] fRecords[i].name;
        delete[] fRecords;
    }
}

void DigiKorrinProcess::FreeBuffers()
{
    for (float** array : {fInputs, fOutputs}) {
        if (!array) continue;
        const int32_t count = array == fInputs ? fNumInputs : fNumOutputs;
        for (int32_t c = 0; c < count; ++c)
            DisposeTrackedPtr(reinterpret_cast<Ptr>(array[c]));
        DisposeTrackedPtr(reinterpret_cast<Ptr>(array));
    }
    fInputs = fOutputs = nullptr;
}

// ---- EffectInit (host main thread) ----

ComponentResult DigiKorrinProcess::EffectInit()
{
    KorrinPlugInInfo* info = CreatePlugInDescription();
    if (!info) return memFullErr;
    fBufferSize = GetBufferSize();

    // The variant: the one the type names, else the first whose counts equal the streams'.
    int32_t inputs = GetNumAudioInputs(), outputs = GetNumAudioOutputs();
    if (fVariant >= 0 && fVariant < info->GetNumVariants()) {
        inputs = info->GetNumInputs(fVariant);
        outputs = info->GetNumOutputs(fVariant);
    }
    int32_t variant = -1;
    for (int32_t v = 0; v < info->GetNumVariants() && variant < 0; ++v)
        if (info->GetNumInputs(v) == inputs && info->GetNumOutputs(v) == outputs) variant = v;
    if (variant < 0) {
        _Log("DigiKorrinProcess::EffectInit no variant for %ld x %ld\n", long(inputs), long(outputs));
        delete info;
        return paramErr;
    }
    fChosenVariant = variant;

    fHost = new DigiKorrinHost(this, variant);
    fHost->SetInfo(info);
    fHost->SetVariant(variant);

    // The offline path's channel buffers, resident and zeroed.
    fNumInputs = std::min(inputs, int32_t(KorrinProcess::kMaxChannels));
    fNumOutputs = std::min(outputs, int32_t(KorrinProcess::kMaxChannels));
    fInputs =
        reinterpret_cast<float**>(NewTrackedPtrClear(int32_t(sizeof(float*)) * std::max(fNumInputs, 1)));
    fOutputs =
        reinterpret_cast<float**>(NewTrackedPtrClear(int32_t(sizeof(float*)) * std::max(fNumOutputs, 1)));
    if (!fInputs || !fOutputs) return memFullErr;
    for (int32_t c = 0; c < fNumInputs; ++c)
        if (!(fInputs[c] =
                  reinterpret_cast<float*>(NewTrackedPtrClear(int32_t(sizeof(float)) * fBufferSize))))
            return memFullErr;
    for (int32_t c = 0; c < fNumOutputs; ++c)
        if (!(fOutputs[c] =
                  reinterpret_cast<float*>(NewTrackedPtrClear(int32_t(sizeof(float)) * fBufferSize))))
            return memFullErr;

    fHost->GetSettings()->IKorrinSettings(variant);
    MakeControls();

    fWantsMidi = info->PlugWantsMidi() || info->PlugWantsSync();
    if (fWantsMidi) SignInToMidi();

    // The framework process. While it is made the host still answers 512 for the block size.
    KorrinProcess* process = info->MakeProcess(variant);
    if (!process) return memFullErr;
    const OSStatus error = process->InitKorrinProcess(fHost, uint32_t(variant));
    if (error != noErr) {
        _Log("DigiKorrinProcess::EffectInit InitKorrinProcess: %ld\n", long(error));
        delete process;
        return error;
    }
    fInitialised.store(true, std::memory_order_release);
    if (process->GetBufferSize() != fHost->GetBufferSize()) {
        process->SetBufferSize(fHost->GetBufferSize());
    }
    return noErr;
}

// One library control per public parameter, the bypass last (its index is also the master bypass).
void DigiKorrinProcess::MakeControls()
{
    KorrinSettings* settings = fHost->GetSettings();
    const int32_t n = settings->GetNumParameters();
    fNumRecords = n + 2;
    fRecords = new PlugInControl[size_t(fNumRecords)]();
    for (int32_t k = 0; k < n; ++k)
        fControlList.push_back(HTDMParmControlStruct{settings->GetParameterFromIndex(k), k + 1});
    for (const HTDMParmControlStruct& pair : fControlList) {
        KorrinParm* p = pair.parm;
        PlugInControl& record = fRecords[pair.index];
        record.name = new char[64]();
        if (p) p->GetParmNameBounded(record.name, 32);
        const int32_t nature = p ? p->GetDataNature() : kNatureUnset;
        record.flag = nature == kNatureUnset || nature == kNatureContinuous ? 1 : 0;
        record.steps = p ? p->GetNumberOfSteps() : 0;
        record.automatable = p ? p->GetAutomatable() : 0;
        // The default in control units, so that a host reset lands on the parameter's initial value.
        record.defaultValue = 0;
        if (p && p->GetParmType() == kParmTypeLong && nature == kNatureChoice && p->GetMaxLongValue() <= 1)
            record.defaultValue = DigiParmControl::BoolToValue(p->GetInitLongValue() != 0);
        else if (p && p->GetParmType() == kParmTypeLong)
            record.defaultValue =
                DigiParmControl::NormalizedToValue(p->GetValueNormalized(p->GetInitLongValue()));
        else if (p && p->GetParmType() == kParmTypeFloat)
            record.defaultValue =
                DigiParmControl::NormalizedToValue(p->GetValueNormalized(p->GetInitFloatValue()));
        record.units[0] = " ";
        record.units[1] = "";
        record.units[2] = "";
        record.index = pair.index;
        DigiParmControl* control = nullptr;
        if (p && p->GetParmID() == kBypassParmID) {
            control = new BypassControl(&record, p, fHost);
            fBypassIndex = pair.index;
            SetMasterBypassControlIndex(pair.index);
        } else {
            control = new DigiParmControl(&record, p, fHost);
        }
        AddControl(control);
    }
    fShownRevision = settings->GetValueRevision();
}

KorrinProcess* DigiKorrinProcess::GetKorrinProcess() const
{
    return fHost ? fHost->GetProcess() : nullptr;
}

int32_t DigiKorrinProcess::ControlIndexFromParmID(uint32_t id) const
{
    if (id == kBypassParmID) return fBypassIndex > 0 ? fBypassIndex : 0;
    if (id == kNoParmID || id >= uint32_t(fControlList.size())) return 0;
    const HTDMParmControlStruct& pair = fControlList[id];
    return pair.parm && pair.parm->GetParmID() == id ? pair.index : 0;
}

// ---- host main thread ----

ComponentResult DigiKorrinProcess::UpdateControlGraphic(int32_t, int32_t)
{
    if (CDialogView* view = GetView()) view->DoIdle(nullptr);
    return noErr;
}

ComponentResult DigiKorrinProcess::GetNumChanges(int32_t* result)
{
    if (result) *result = fNumChanges.load(std::memory_order_relaxed);
    return noErr;
}

// Idle brings the controls up to date first, so that a value the editor or the process set past its
// control reaches the host's controls, not only the view.
void DigiKorrinProcess::DoIdle(EventRecord* event)
{
    SendDeferredControlValues();
    KorrinSettings* settings = fHost ? fHost->PeekSettings() : nullptr;
    if (settings && (fShowPending || settings->GetValueRevision() != fShownRevision)) ShowParameters();
    if (CDialogView* view = GetView()) view->DoIdle(event);
}

bool DigiKorrinProcess::ShowParameters()
{
    KorrinSettings* settings = fHost ? fHost->PeekSettings() : nullptr;
    if (!settings) return false;
    fShownRevision = settings->GetValueRevision(); // read before the values
    fShowPending = false;
    bool changed = false;
    for (const HTDMParmControlStruct& pair : fControlList) {
        auto* control = dynamic_cast<DigiParmControl*>(GetControl(pair.index));
        if (!control) continue;
        if (pair.parm && pair.parm->Overridden())
            fShowPending = true; // its turn comes once the editor lets go
        else
            changed = control->ShowParameter() || changed;
    }
    return changed;
}

bool DigiKorrinProcess::ShowParameter(uint32_t id)
{
    auto* control = dynamic_cast<DigiParmControl*>(GetControl(ControlIndexFromParmID(id)));
    return control && control->ShowParameter(true);
}

// A slot is the parameter's public index (KorrinSettings::PublicIndexOf); a slot without a control
// tells nothing. An edit is handed to the library with the control value the editor's change of the
// value the process reads now gives (DigiKorrinHost::Put): the library records it and echoes it
// (UpdateControlValue sets the parameter again, to the value it already has); a control the editor
// touches refuses the echo, so it is brought up to its parameter here. A slot with only a display
// change has its control take the parameter's value without SetValue: the host reads it, nothing is
// recorded; a control the editor touches is left to the editor until the first call after the
// release. The view redraws from the parameters at its next idle (the callers drain before they idle
// the view).
void DigiKorrinProcess::SendDeferredControlValues()
{
    KorrinSettings* settings = fHost ? fHost->PeekSettings() : nullptr;
    if (!settings || !IsInitialised() || OnRenderThread()) return;
    fHost->GetMailbox().Drain([&](uint32_t slot, uint8_t what) {
        KorrinParm* parm = settings->GetParameterFromIndex(int32_t(slot));
        const int32_t index = parm ? ControlIndexFromParmID(parm->GetParmID()) : 0;
        auto* control = index > 0 ? dynamic_cast<DigiParmControl*>(GetControl(index)) : nullptr;
        if (!control) return true;
        if (what & KorrinMailbox::kTellEdit) {
            const float value = KorrinSettings::ReadingOf(parm);
            float normalised = parm->GetParmType() == kParmTypeLong
                                   ? parm->GetValueNormalized(LongParm::SaturateToLong(double(value), 0))
                                   : parm->GetValueNormalized(value);
            if (std::isnan(normalised)) normalised = parm->GetValueNormalized();
            SetControlValue(index, DigiKorrinHost::ControlValueFromNormalized(normalised));
            if (parm->Overridden()) control->ShowParameter(true);
        } else if (what & KorrinMailbox::kTellDisplay) {
            if (parm->Overridden()) return false;
            control->ShowParameter();
        }
        return true;
    });
}

ComponentResult DigiKorrinProcess::ChooseControl(Point where, int32_t* result)
{
    if (!result) return paramErr;
    *result = 0;
    if (KorrinControl* panel = fHost ? fHost->GetControl() : nullptr)
        *result = ControlIndexFromParmID(uint32_t(panel->FindParmID(where)));
    return noErr;
}

// ---- MIDI ----

void DigiKorrinProcess::SignInToMidi()
{
    char name[kKorrinTextSize] = {};
    fHost->GetInfo()->GetNameBounded(name, sizeof name);
    LogInToMIDI(name);
    fMidiNode = new CEffectMIDIDirectDeliveryNode(GetMIDIWorld(), KorrinDirectMIDINodeCallback, this);
    fMidiNode->Initialize(1, 0);
    fMidiClient = fMidiNode->GetClient();
    fSignedIn = true;
}

// Stops every delivery before it returns, so no callback reaches a half-deleted process.
void DigiKorrinProcess::SignOutOfMidi()
{
    if (fMidiClient) DirectMidi_FreeClient(fMidiClient);
    fMidiClient = nullptr;
    fSignedIn = false;
}

void DigiKorrinProcess::KorrinDirectMIDINodeCallback(int32_t flag, DirectMidiPacket* packet, void* refCon)
{
    if (flag == 0 && refCon && packet) static_cast<DigiKorrinProcess*>(refCon)->ReceiveMidi(packet);
}

void DigiKorrinProcess::KorrinDirectMIDICallback(int32_t flag, DirectMidiPacket* packet, void* refCon, void*)
{
    KorrinDirectMIDINodeCallback(flag, packet, refCon);
}

ComponentResult DigiKorrinProcess::HandleDirectMidiEvent(DirectMidiPacket* packet)
{
    if (packet) ReceiveMidi(packet);
    return noErr;
}

// MIDI thread: the message waits for the audio thread, where the parameters it sets change.
void DigiKorrinProcess::ReceiveMidi(DirectMidiPacket* packet)
{
    fMidiQueue.Push(DigiMidiQueue::Message{packet->bytes[8], packet->bytes[9], packet->bytes[10]});
}

// ---- audio or offline thread ----

bool DigiKorrinProcess::OnRenderThread() const
{
    return fHost && fHost->GetMailbox().OnRenderThread();
}

KorrinMailbox* DigiKorrinProcess::GetMailbox() const
{
    return fHost ? &fHost->GetMailbox() : nullptr;
}

void DigiKorrinProcess::DrainMidi()
{
    DigiMidiQueue::Message m;
    while (fMidiQueue.Pop(&m))
        if (fHost) fHost->ReceiveMidi(m.status, m.data1, m.data2, 0);
}

void DigiKorrinProcess::RenderProcess(float** inputs, float** outputs, int32_t frames)
{
    KorrinProcess* process = IsInitialised() ? GetKorrinProcess() : nullptr;
    if (frames <= 0) return;
    if (process) {
        process->Process(inputs, outputs, uint32_t(frames));
        return;
    }
    for (int32_t c = 0; outputs && c < fNumOutputs; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, sizeof(float) * size_t(frames));
}

void DigiKorrinProcess::DoSync(int32_t frames)
{
    KorrinProcess* process = GetKorrinProcess();
    KorrinContext* context = process ? process->GetContext() : nullptr;
    if (!context) return;
    if (!fSignedIn) {
        fTempo = 120.0;
        context->SetTempo(120.0);
        return;
    }
    double tempo = 120.0;
    int64_t ticks = 0;
    bool playing = false;
    fTransport.GetCurrentTempo(&tempo);
    fTransport.GetCurrentTickPosition(&ticks);
    fTransport.IsTransportPlaying(&playing);
    // A host without a tempo (0, negative or not a number) plays at 120.
    if (!(tempo > 0.0) || !std::isfinite(tempo)) tempo = 120.0;
    fTempo = tempo;
    context->SetTempo(tempo);

    const double rate = double(GetSampleRate());
    if (rate > 0.0) {
        if (ticks == fLastTicks) {
            fCarriedTicks = int64_t(std::trunc(double(fCarriedTicks) +
                                               double(frames) / rate * (tempo / 60.0) * kTicksPerQuarter));
        } else {
            fLastTicks = ticks;
            fCarriedTicks = ticks;
        }
        const double quarters = double(fCarriedTicks) / kTicksPerQuarter;
        const double fraction = quarters - std::trunc(quarters);
        context->SetQuarterPosFraction(fraction);
        context->SetSamplesToNextBeat(int32_t(std::trunc((1.0 - fraction) * rate / (tempo / 60.0))));
        // The position wraps instead of overflowing (after about 12 hours at 48 kHz).
        context->SetSamplePosition(int32_t(uint32_t(context->GetSamplePosition()) + uint32_t(frames)));
    }
    const int32_t state = context->GetTransportState();
    if (!playing) {
        context->SetTransportChanged(state == 1 ? 1 : 0);
        context->SetTransportState(0);
    } else {
        context->SetTransportChanged(state != 1 ? 1 : 0);
        context->SetTransportState(1);
    }
}
