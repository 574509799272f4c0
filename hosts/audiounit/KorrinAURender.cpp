// KorrinAUBase: render and MIDI. Render thread: no allocation, no lock, no I/O, no log, no call into the
// AU host or a view. The process runs inside a render scope of the host object's mailbox, so that what
// it changes is set at once and told to the AU host from the first view's idle (AUKorrinHost).
#include "hosts/audiounit/KorrinAUBase.h"

#include "framework/core/CpuMeter.h"
#include "framework/core/DenormalFlush.h"
#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinMailbox.h"
#include "framework/core/KorrinProcess.h"
#include "hosts/audiounit/AUKorrinHost.h"

#include <cmath>
#include <cstring>

OSStatus KorrinAUBase::Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                              UInt32 frames)
{
    if (!HasInput(0)) return kAudioUnitErr_NoConnection;
    const OSStatus status = Input(0)->PullInput(flags, timeStamp, 0, frames);
    if (status != noErr) return status;
    if (ProcessesInPlace()) Output(0)->UseBufferList(&Input(0)->GetBufferList());
    return ProcessBufferLists(flags, Input(0)->GetBufferList(), Output(0)->GetBufferList(), frames);
}

namespace
{
void ZeroOutputs(AudioBufferList& out, UInt32 frames)
{
    for (UInt32 c = 0; c < out.mNumberBuffers; ++c)
        if (out.mBuffers[c].mData) std::memset(out.mBuffers[c].mData, 0, size_t(frames) * 4);
}
} // namespace

OSStatus KorrinAUBase::ProcessBufferLists(AudioUnitRenderActionFlags& flags, const AudioBufferList& in,
                                          AudioBufferList& out, UInt32 frames)
{
    DenormalFlush flush;
    CpuMeter* meter = fHost->GetCPUMeter();
    if (meter) meter->ReceiveMessage(nullptr, FourCC("strM"), nullptr);
    flags &= ~AudioUnitRenderActionFlags(kAudioUnitRenderAction_OutputIsSilence);

    const UInt32 nIn = in.mNumberBuffers < UInt32(kMaxBuffers) ? in.mNumberBuffers : UInt32(kMaxBuffers);
    const UInt32 nOut = out.mNumberBuffers < UInt32(kMaxBuffers) ? out.mNumberBuffers : UInt32(kMaxBuffers);
    for (UInt32 c = 0; c < UInt32(kMaxBuffers); ++c) {
        fIn[c] = c < nIn ? static_cast<float*>(in.mBuffers[c].mData) : nullptr;
        fOut[c] = c < nOut ? static_cast<float*>(out.mBuffers[c].mData) : nullptr;
    }

    KorrinProcess* process = fHost->GetProcess();
    if (!process) {
        ZeroOutputs(out, frames);
    } else {
        KorrinContext* context = process->GetContext();
        if (context) {
            Boolean playing = false, changed = false, cycling = false;
            Float64 sampleInTimeLine = 0, cycleStart = 0, cycleEnd = 0;
            // The state is written every block (a unit inserted during playback sees "playing" at once);
            // the change flag only when the host reports a change, and for this block only.
            if (HasHostTransportState() &&
                CallHostTransportState(&playing, &changed, &sampleInTimeLine, &cycling, &cycleStart,
                                       &cycleEnd) == noErr) {
                context->SetTransportState(playing ? 1 : 0);
                if (changed) context->SetTransportChanged(1);
            }
            UInt32 offset = 0;
            if (HasHostMusicalTimeLocation()) {
                Float32 numerator = 0;
                UInt32 denominator = 0;
                Float64 downBeat = 0;
                if (CallHostMusicalTimeLocation(&offset, &numerator, &denominator, &downBeat) != noErr)
                    offset = 0;
            }
            Float64 beat = 0.0, tempo = 0.0;
            if (HasHostBeatAndTempo() && CallHostBeatAndTempo(&beat, &tempo) == noErr) {
                // A host that reports no usable tempo is taken to play at 120.
                if (!(tempo > 0.0) || !std::isfinite(tempo)) tempo = 120.0;
                if (!std::isfinite(beat)) beat = 0.0;
                const double rate = fHost->GetSampleRate();
                context->SetTempo(tempo);
                const double samplesPerBeat = std::trunc(rate / (tempo / 60.0));
                const double whole = std::floor(beat);
                context->SetSamplesToNextBeat(int32_t(std::trunc((whole + 1.0 - beat) * samplesPerBeat)));
                context->SetQuarterPosFraction(beat - whole);
                context->SetSamplePosition(int32_t(uint32_t(context->GetSamplePosition()) + frames));
            } else {
                context->SetTempo(120.0);
                context->SetSamplesToNextBeat(int32_t(offset));
            }
        }
        // Only the process's own work is marked: the host's callbacks above are the host's.
        KorrinMailbox::RenderScope scope(fHost->GetMailbox());
        if (process->IsMuted())
            ZeroOutputs(out, frames);
        else
            process->Process(fIn, fOut, frames);
        if (context && context->GetTransportChanged()) context->SetTransportChanged(0);
    }
    if (meter) meter->ReceiveMessage(nullptr, FourCC("endM"), nullptr);
    return noErr;
}

OSStatus KorrinAUBase::HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 offset)
{
    if (!fHost->PeekSettings()) return noErr;
    KorrinMailbox::RenderScope scope(fHost->GetMailbox()); // hosts deliver MIDI on the render thread
    fHost->ReceiveMidi(UInt8((status + channel) & 0xFF), data1, data2, int32_t(offset));
    return noErr;
}
