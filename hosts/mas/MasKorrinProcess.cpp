/*
 * Turns each slice the host asks for into a run of the framework process. The constructor checks
 * the plug-in info, makes and initialises the framework process and, if the plug-in wants MIDI,
 * signs a CoreMIDI client in; an error leaves fError set and IsComplete false. Process reads the
 * slice's MIDI, translates the host context and applies the automation ramps. It then runs the
 * framework process from the host's input buffers into output buffers taken from the process host,
 * which replace the inputs in the host's array.
 */
#include "hosts/mas/MasKorrinProcess.h"

#include "hosts/mas/MasKorrinEffect.h"
#include "hosts/mas/MasKorrinHost.h"
#include "hosts/mas/MasKorrinSettings.h"

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "platform/mas/MasEffectProcHost.h"
#include "platform/mas/MotuAudioSystem.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------------
// Birth and death (main thread)
// ---------------------------------------------------------------------------------------------------

MasKorrinProcess::MasKorrinProcess(MasKorrinEffect* effect, int32_t variant, IMasEffectProcHost* procHost,
                                   MasProcContext, const char* name, MasKorrinHost* host)
    : fEffect(effect), fVariant(variant), fProcHost(procHost), fHost(host)
{
    if (fEffect) fEffect->AddRef();
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    if (!fHost || !info) {
        fError = kMasErrParam;
        return;
    }
    fHost->SetMasProcess(this);
    fSettings = fHost->GetSettings();
    fMasSettings = fHost->GetMasSettings();
    fNumInputs = info->GetNumInputs(fVariant);
    fNumOutputs = info->GetNumOutputs(fVariant);
    // fIn and fOut hold kMaxChannels pointers each, so a variant with more channels, or a negative
    // count, fails here.
    if (fNumInputs < 0 || fNumOutputs < 0 || fNumInputs > kMaxChannels || fNumOutputs > kMaxChannels) {
        fError = kMasErrParam;
        return;
    }
    fProcess = info->MakeProcess(fHost->GetVariant());
    // A plug-in without a framework process still completes; its slices play silence.
    if (fProcess) {
        const OSStatus err = fProcess->InitKorrinProcess(fHost, uint32_t(fVariant));
        if (err != noErr) {
            delete fProcess;
            fProcess = nullptr;
            fError = err;
            return;
        }
    }
    if (info->PlugWantsMidi()) {
        fMidi = new MasKorrinCoreMIDI_IO;
        static const MasMIDIPortDescription kInput{"", 0, 0xFFFF, 0, nullptr};
        fMidi->SetPorts(&kInput, 1, nullptr, 0);
        fMidi->SignIn(name ? name : "", 0, _GetBufferSize(), float(_GetSampleRate()), 128);
    }
    // Stores the host object's latency and reports it to the process host straight away.
    SetLatency(fHost->GetLatency());
}

MasKorrinProcess::~MasKorrinProcess()
{
    // The effect hears of this first, while the framework process and the MIDI client still exist.
    if (fEffect) fEffect->ProcDying(this);
    if (fMidi) fMidi->SignOut(); // no delivery runs once this returns
    delete fProcess;             // leaves the host object itself
    delete fMidi;
    if (fHost) fHost->LeaveMasProcess(this);
    if (fEffect) fEffect->Release(); // last: may delete the effect and the host object
}

IMasEffect* MasKorrinProcess::GetEffect()
{
    return fEffect;
}

uint32_t MasKorrinProcess::GetLatency()
{
    // Without a framework process the last stored value is returned unchanged.
    if (fHost && fProcess) fLatency = fHost->GetLatency();
    return fLatency;
}

void MasKorrinProcess::SetLatency(uint32_t samples)
{
    fLatency = samples;
    MasEffectProcHost_LatencyChanged(fProcHost);
}

void MasKorrinProcess::ResetState()
{
    if (fProcess) fProcess->SetSampleRate(fProcess->GetSampleRate()); // disposes and re-makes the buffers
}

void MasKorrinProcess::EffectNameChanged(const char* name)
{
    if (fMidi) fMidi->NameChanged(name);
}

uint32_t MasKorrinProcess::_GetBufferSize()
{
    return MasEffectProcHost_SamplesPerBuffer(fProcHost);
}

double MasKorrinProcess::_GetSampleRate()
{
    return MasEffectHelper_SampleRate();
}

// ---------------------------------------------------------------------------------------------------
// Real-time thread: hooks and slices
// ---------------------------------------------------------------------------------------------------

int32_t MasKorrinProcess::Hook(int32_t selector, void* in, void* out)
{
    (void)out;
    switch (selector) {
    case 0: {
        int32_t extra = 0;
        // Copied rather than cast, so the pointer need not be aligned; a null input means an
        // offset of 0.
        if (in) std::memcpy(&extra, in, 4);
        if (fMidi)
            fMidi->LatencyChanged(uint32_t(int64_t(fLatency) + extra), _GetBufferSize(), _GetSampleRate());
        return 1;
    }
    case 1:
        if (fMidi) fMidi->LatencyChanged(fLatency, _GetBufferSize(), _GetSampleRate());
        // The block size is read again from the process host, so the framework process follows a
        // change of buffer size.
        if (fProcess) fProcess->SetBufferSize(_GetBufferSize());
        return 1;
    default:
        return 0;
    }
}

void MasKorrinProcess::GetMIDIForSlice(MasHostContext* context)
{
    // Only called with a MIDI client present (Process checks fMidi); at most GetMaxPackets packets
    // are taken per slice, each handed to the host object with its sample offset.
    MasSoftDestMIDIBuffer& buffer = fMidi->GetBuffer();
    buffer.Focus(context, 0);
    MasMIDIPacket packet;
    for (int32_t n = 0; n < fMidi->GetMaxPackets() && buffer.NextPacketForCurBuffer(&packet); ++n)
        if (fHost) fHost->ReceiveMidi(packet.status, packet.data1, packet.data2, packet.offset);
}

void MasKorrinProcess::MasCtx2KorrinCtx(MasHostContext* context, KorrinContext* korrin)
{
    if (!context || !korrin) return;
    MasTempoRecord tempo{};
    MasHostContext_GetTempo(context, &tempo);
    // The tempo arrives scaled by 1000: 120000 gives 120 bpm; zero or a negative value falls back
    // to 120.
    const double bpm = tempo.tempo / 1000.0;
    korrin->SetTempo(bpm > 0.0 ? bpm : 120.0); // a host without a tempo means 120
    MasTimeSignature meter{4, 4};
    MasHostContext_GetTimeSignature(context, &meter);
    korrin->SetMeter(meter.numerator, meter.denominator);
    double beat = 0.0, toNext = 0.0, third = 0.0;
    MasHostContext_GetBeatPosition(context, &beat, &toNext, &third);
    // Truncated toward zero before saturation, so 511.9 samples become 511.
    korrin->SetSamplesToNextBeat(LongParm::SaturateToLong(std::trunc(toNext), 0));
    double position = 0.0;
    MasHostContext_GetTimePosition(context, &position);
    korrin->SetSamplePosition(LongParm::SaturateToLong(std::trunc(position), 0));
    const double rate = MasEffectHelper_SampleRate();
    korrin->SetSampleRate(rate);
    bool playing = false, recording = false;
    MasHostContext_GetTransport(context, &playing, &recording);
    // Playing and recording both count as running; the changed flag is 1 only on the slice where
    // that flips.
    const int32_t running = playing || recording ? 1 : 0;
    const int32_t previous = korrin->GetTransportState();
    korrin->SetTransportState(running);
    korrin->SetTransportChanged(running != previous ? 1 : 0);
    // Samples per beat at the context's tempo: 48000 Hz at 120 bpm gives 24000, and 6000 samples
    // to the next beat give a fraction of 0.75; a non-finite result leaves the fraction as it was.
    const double perBeat = rate / (korrin->GetTempo() / 60.0);
    if (perBeat > 0.0 && std::isfinite(perBeat)) korrin->SetQuarterPosFraction((perBeat - toNext) / perBeat);
}

void MasKorrinProcess::ZeroOutputs(uint32_t frames)
{
    for (int32_t i = 0; i < fNumOutputs; ++i)
        if (fOut[i]) std::memset(fOut[i], 0, frames * sizeof(float));
}

void MasKorrinProcess::Process(MasExceptionRecord* e, float** buffers, MasBufferInfo* info,
                               MasHostContext* context)
{
    MasCatch(e, [&] {
        // Anything thrown inside ends the slice and goes to MasCatch with e.
        if (!buffers) throw MasException(kMasErrParam, "no buffers");
        const uint32_t frames = _GetBufferSize();
        // What the process changes while it hears MIDI or renders goes to the host object's mailbox,
        // not to the host (KorrinMailbox.h); the ramps below are the host's own automation.
        if (fMidi && fHost) {
            // MIDI handled here runs inside a render scope, so parameter changes it causes are
            // marked as coming from a slice.
            KorrinMailbox::RenderScope render(fHost->GetMailbox());
            GetMIDIForSlice(context);
        }
        if (fProcess && context)
            if (KorrinContext* korrin = fProcess->GetContext()) {
                if (fEffect) fEffect->GetContextSnapshot().Refresh(context);
                MasCtx2KorrinCtx(context, korrin);
            }
        for (int32_t i = 0; i < fNumInputs; ++i) {
            if (info) info[i].flags = 0;
            fIn[i] = buffers[i];
        }
        for (int32_t i = 0; i < fNumOutputs; ++i) {
            // Outputs are taken before anything is rendered, so a shortage ends the slice before
            // the ramps or the framework process have run.
            fOut[i] = MasEffectProcHost_AllocateBuffer(fProcHost);
            if (!fOut[i]) { // give back what was taken; the host's array stays as it was
                for (int32_t k = 0; k < i; ++k)
                    MasEffectProcHost_ReleaseBuffer(fProcHost, fOut[k]);
                throw MasException(kMasErrNoBuffer, "no output buffer");
            }
        }
        // Ramps go in before the framework process runs, so this slice already hears the host's
        // automation; this call sits outside any render scope.
        if (fMasSettings) fMasSettings->UpdateFromRampAtInterrupt();
        if (fProcess) {
            KorrinMailbox::RenderScope render(fHost->GetMailbox());
            fProcess->Process(fIn, fOut, frames);
        } else {
            ZeroOutputs(frames); // never play the pool's old contents
        }
        // The inputs go back to the pool only after the framework process has read them through
        // fIn.
        for (int32_t i = 0; i < fNumInputs; ++i)
            MasEffectProcHost_ReleaseBuffer(fProcHost, fIn[i]);
        for (int32_t i = 0; i < fNumOutputs; ++i) {
            // The host's array now holds the outputs in place of the inputs it gave.
            buffers[i] = fOut[i];
            if (info) info[i].flags = 0;
        }
    });
}
