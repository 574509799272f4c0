/*
 * Runs the granular engine for one plug-in instance: it records input into a snapshot buffer,
 * schedules grains over a read window between two needles, and mixes the granulator's output rings
 * into the host outputs. InitBuffers and DisposeBuffers create and free the context, granulator
 * and scratch under one recursive lock. They also hand the recording to and from the snippet data
 * parameter, and publish or clear the pointers the editor reads. Render splits each host block
 * into pieces no larger than the scratch buffer and passes each one to RenderPiece. RenderPiece
 * syncs to the host tempo, applies parameters, moves the window, runs the scheduler, then applies
 * gain control, mono-stereo mixing and bypass. The editor and audio thread coordinate through
 * private flag parameters and the atomic cursor.
 */
#include "plugins/drennic/dsp/DrennicProcess.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinLog.h"
#include "framework/core/KorrinSettings.h"
#include "plugins/drennic/dsp/DrennicCurves.h"
#include "plugins/drennic/dsp/DrennicGrainScheduler.h"
#include "plugins/drennic/dsp/DrennicGranulator.h"
#include "plugins/drennic/dsp/DrennicParms.h"
#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

DrennicProcess::DrennicProcess() = default;

DrennicProcess::~DrennicProcess()
{
    DisposeBuffers();
}

void DrennicProcess::SetFlag(uint32_t id, int32_t value)
{
    // With no settings attached, flags are silently not written, and Flag reads them as 0.
    if (!fSettings) return;
    if (KorrinParm* p = fSettings->GetParameter(id)) p->SetLongValue(value);
}

int32_t DrennicProcess::Flag(uint32_t id)
{
    return fSettings ? fSettings->GetParamLong(id) : 0;
}

void DrennicProcess::SetCursorLeft(float cursor)
{
    // NaN or infinity is dropped rather than clamped, because clamp on NaN would store NaN.
    if (!std::isfinite(cursor)) return;
    fCursor.store(std::clamp(cursor, 0.0f, float(kDrennicOverviewPoints)), std::memory_order_relaxed);
}

OSStatus DrennicProcess::InitBuffers()
{
    // The lock is recursive, so a method called while it is held may take it again on the same
    // thread without deadlocking.
    std::lock_guard<std::recursive_mutex> lock(fBuffersLock);
    // The context, at this rate.
    if (!fContext) fContext = new (std::nothrow) KorrinContext;
    if (!fContext) return memFullErr;
    fContext->SetSampleRate(fSampleRate);
    fRate = float(fSampleRate);

    // This instance's sizes.
    fSizes = DrennicSizes::ForRate(fSampleRate);

    // The granulator; a failure leaves the process without one (it then outputs silence).
    delete fGranulator;
    // The old granulator is deleted first, so calling InitBuffers again replaces the engine
    // instead of leaking it.
    fGranulator = new (std::nothrow) DrennicGranulator;
    if (!fGranulator) return memFullErr;
    fGranulator->SetOutputRingLength(fSizes.outputRingLength);
    fGranulator->SetSampleRate(fRate);
    // If Init fails, fGranulator is reset to null, and Render then takes its bypass path instead
    // of dereferencing a half-built engine.
    if (fGranulator->Init(GetNumOutputs(), fSizes) != noErr) {
        delete fGranulator;
        fGranulator = nullptr;
        return memFullErr;
    }

    // The editor's pointers.
    if (fSettings) {
        // The editor pointers are published only after the granulator exists, and DisposeBuffers
        // clears them before freeing it.
        if (auto* p = dynamic_cast<PtrParm*>(fSettings->GetParameter(kDrennicOverviewSnap)))
            p->SetPtrValue(fGranulator->GetSnapshot()->GetOverViewPointer());
        if (auto* p = dynamic_cast<PtrParm*>(fSettings->GetParameter(kDrennicCyclicSnap)))
            p->SetPtrValue(fGranulator->GetSnapshot());
    }

    // A recording waiting in the snippet data comes in.
    if (fSettings)
        if (auto* data = dynamic_cast<DrennicSnippetData*>(fSettings->GetParameter(kDrennicSnippetDataID)))
            if (data->GetDataSize() != 0) data->UpdateProcess(this);

    // Read window and timing state.
    fCursor.store(fSettings ? fSettings->GetParamFloat(kDrennicGrainGlass) : 150.0f,
                  std::memory_order_relaxed);
    // These sentinel values make the first RenderPiece count everything as changed. The −1 speed
    // step forces a resync, the −1 grain length raises a redraw, and INT32_MIN forces
    // SelectEnvelope. Because fWasRhythmic starts true, a first block in flowing mode scales the
    // gain by 0.2.
    fLastPosition = 0.0;
    fWasRhythmic = true;
    fLastGrainLength = -1.0;
    fLastSpeedStep = -1.0f;
    fLastCursor = -1;
    fLastEnvelope = INT32_MIN;

    // Recording scratch.
    delete[] fInputScratch;
    fInputScratch = new (std::nothrow) float[kScratchFrames]();
    if (!fInputScratch) return memFullErr;

    // Gain control.
    const double sr = fSampleRate;
    // Each factor is a per-sample multiplier that compounds to −12 dB (first) or +3 dB (second)
    // over 0.5·sr samples. The exponent divides the dB value by 20 and spreads it across half a
    // second of samples.
    OSStatus err = InitAGC(1.0f, 0.3f, float(std::pow(10.0, -12.0 / (0.5 * sr * 20.0))),
                           float(std::pow(10.0, 3.0 / (0.5 * sr * 20.0))), 0.15f, kLatency);

    // The bypass delay line (without it, bypass falls back to the undelayed inputs).
    fBypassDelay.Init(GetNumOutputs(), uint32_t(kLatency), kScratchFrames, sr, IsBypassed() != 0);

    // Tell the editor to redraw what it shows.
    SetFlag(kDrennicLoadPerformedFlag, 1);
    // Only the gain-control status is returned; the bypass delay's setup has no error path here.
    return err;
}

void DrennicProcess::DisposeBuffers()
{
    std::lock_guard<std::recursive_mutex> lock(fBuffersLock);
    if (!fGranulator) return;
    // The recording goes to the snippet data, which keeps it until the next process.
    const uint32_t S = fSizes.snapShotSize;
    // At least one element is allocated, so the copy has a buffer even when snapShotSize is 0.
    float* transfer = new (std::nothrow) float[S ? S : 1]();
    if (transfer) {
        // The recording is copied out before the granulator is deleted further down; this is what
        // lets the next process restore it in InitBuffers.
        uint32_t n = fGranulator->GetSnippet(transfer, S);
        if (fSettings)
            if (auto* data =
                    dynamic_cast<DrennicSnippetData*>(fSettings->GetParameter(kDrennicSnippetDataID)))
                data->SetSnippet(transfer, n);
        delete[] transfer;
    }
    // The editor lets go of the buffers before they are freed.
    if (fSettings) {
        if (auto* p = dynamic_cast<PtrParm*>(fSettings->GetParameter(kDrennicOverviewSnap)))
            p->SetPtrValue(nullptr);
        if (auto* p = dynamic_cast<PtrParm*>(fSettings->GetParameter(kDrennicCyclicSnap)))
            p->SetPtrValue(nullptr);
    }
    // Free.
    ExitAGC();
    delete fGranulator;
    fGranulator = nullptr;
    delete[] fInputScratch;
    fInputScratch = nullptr;
}

// fromProcess tells the caller whether the samples came from a live granulator; without one it is
// set false and 0 is returned.
uint32_t DrennicProcess::GetSnippet(float* buffer, uint32_t count, bool* fromProcess)
{
    _Log("DrennicProcess::GetSnippet maxSize %lu", (unsigned long)count);
    std::lock_guard<std::recursive_mutex> lock(fBuffersLock);
    if (fromProcess) *fromProcess = fGranulator != nullptr;
    if (!fGranulator) return 0;
    return fGranulator->GetSnippet(buffer, count);
}

bool DrennicProcess::SetSnippet(const float* samples, uint32_t count)
{
    _Log("DrennicProcess::GetSnippet size %lu snap shot size %lu", (unsigned long)count,
         (unsigned long)fSizes.snapShotSize);
    std::lock_guard<std::recursive_mutex> lock(fBuffersLock);
    if (!fGranulator) return false;
    // Input longer than the snapshot is truncated to snapShotSize samples.
    const uint32_t n = count < fSizes.snapShotSize ? count : fSizes.snapShotSize;
    fGranulator->SetSnippet(samples, n);
    return true;
}

OSErr DrennicProcess::LoadSnippet(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(fBuffersLock);
    // Without a granulator, nothing is loaded, but noErr is still returned.
    if (!fGranulator) return noErr;
    return fGranulator->LoadSnippet(path);
}

// Audio thread -------------------------------------------------------------------------------------

void DrennicProcess::Render(float** inputs, float** outputs, uint32_t frames)
{
    // Every buffer RenderPiece dereferences is checked here, so any failure in InitBuffers makes
    // the plug-in pass audio through unchanged.
    if (!fGranulator || !fInputScratch || !fSettings || !fContext) {
        // Without buffers the outputs carry the inputs, as when bypassed.
        Bypass(inputs, outputs, frames);
        return;
    }
    DenormalFlush flush;
    // Pieces of at most the scratch size, so any host block works.
    uint32_t offset = 0;
    // For example, a block of 2.5 × kScratchFrames is rendered as two full pieces plus a half
    // piece, each with its own offset.
    while (offset < frames) {
        uint32_t n = frames - offset;
        if (n > kScratchFrames) n = kScratchFrames;
        float* in[2] = {nullptr, nullptr};
        float* out[kDrennicMaxOutputs] = {};
        // At most two inputs are used, and a null input channel stays null so RenderPiece and
        // Record can test for it.
        for (int32_t c = 0; c < GetNumInputs() && c < 2; ++c)
            in[c] = inputs[c] ? inputs[c] + offset : nullptr;
        for (int32_t c = 0; c < GetNumOutputs() && c < int32_t(kDrennicMaxOutputs); ++c)
            out[c] = outputs[c] + offset;
        RenderPiece(in, out, n, offset);
        offset += n;
    }
}

void DrennicProcess::RenderPiece(float** inputs, float** outputs, uint32_t frames, uint32_t offset)
{
    KorrinSettings& s = *fSettings;
    DrennicGranulator& g = *fGranulator;
    DrennicGrainScheduler& sched = *g.GetScheduler();
    DrennicSnapshotBuffer& snap = *g.GetSnapshot();
    const bool bypassed = s.GetBypass() != 0;
    const float speed = s.GetParamFloat(kDrennicGrainSpeed);
    // The 0.01 tolerance keeps a value stored as, say, 142.996 on step 143 instead of flipping
    // between steps and forcing resyncs.
    const float speedStep = std::floor(speed + 0.01f);
    const bool rhythmic = s.GetParamLong(kDrennicRhythmic) != 0;

    // The dry signal goes into the bypass delay before the outputs (which may be the inputs' memory)
    // are written.
    BypassDelay::Source sources[kDrennicMaxOutputs];
    BypassSources(inputs, sources);
    fBypassDelay.Feed(sources, frames);

    // A recording restored or loaded on another thread comes in now.
    if (snap.ApplyPending()) SetFlag(kDrennicRedrawFlag, 1);

    // Host sync. A piece after the first continues the host's block.
    const double previousTempo = fTempoInfo.tempo;
    const double position = double(fContext->GetSamplePosition()) + double(offset);
    const int32_t transport = fContext->GetTransportState();
    fContext->GetTempo(&fTempoInfo);
    const double spb = fTempoInfo.samplesPerBeat;
    g.fTransportRunning = transport != 0;
    // Ticks covered by this piece; for example, 512 frames at 22050 samples per beat span
    // 512/22050 of a quarter times kDrennicTicksPerQuarter.
    fBlockTicks = double(frames) / spb * kDrennicTicksPerQuarter;
    bool resync = false;
    if (rhythmic && !fWasRhythmic) resync = true;
    if (fTempoInfo.tempo != previousTempo) resync = true;
    if (offset == 0 && fContext->GetTransportChanged()) resync = true;
    if (speedStep != fLastSpeedStep) {
        resync = true;
        fLastSpeedStep = speedStep;
    }
    const double moved = position - fLastPosition;
    // A resync is forced when playback did not advance by between 0 and frames samples (a jump,
    // loop or stop). The negated test also catches NaN.
    if (moved > double(frames) || !(moved > 0.0)) resync = true;
    double quarter = fContext->GetQuarterPosFraction();
    // For a later piece, the quarter fraction is advanced by offset/spb and wrapped. For example,
    // 0.75 plus 4096/22050 gives 0.9357, and 0.75 plus 0.3 would wrap to 0.05.
    if (offset != 0 && spb > 0.0)
        quarter = quarter + double(offset) / spb - std::floor(quarter + double(offset) / spb);
    fTickPosition = quarter * kDrennicTicksPerQuarter;
    if (resync) {
        g.fResync = true;
        g.fSamplesPerQuarter = spb;
    }
    fLastPosition = position;

    // Leaving rhythmic mode drops the gain.
    if (!rhythmic && fWasRhythmic) SetAGCGain(GetAGCGain() * 0.2f);
    fWasRhythmic = rhythmic;

    // Editor handshake.
    if (Flag(kDrennicLoadPerformedFlag) == 1) {
        snap.SetChanged(1);
        SetFlag(kDrennicRedrawFlag, 1);
        SetFlag(kDrennicLoadPerformedFlag, 0);
    }
    snap.SetDrawing(Flag(kDrennicDrawingFlag));

    // Recording.
    if (s.GetParamLong(kDrennicRecord) != 0 && inputs[0]) {
        Record(inputs, frames);
        // Recording may have changed the snapshot, so its drawing and changed states are refreshed
        // from the editor flags again.
        snap.SetDrawing(Flag(kDrennicDrawingFlag));
        snap.SetChanged(Flag(kDrennicRedrawFlag));
    }

    // Grain settings.
    sched.fEnabled = true;
    const double grainLength =
        double(DrennicGrainLengthCurve(s.GetParamFloat(kDrennicGrainLength))) * fSampleRate / 44100.0;
    sched.fGrainLength = grainLength;
    if (grainLength != fLastGrainLength) {
        SetFlag(kDrennicRedrawFlag, 1);
        fLastGrainLength = grainLength;
    }
    sched.fPitchBase = DrennicPitchCurve(s.GetParamFloat(kDrennicPitch));
    sched.fPitchFactor = s.GetParamFloat(kDrennicFineTune);

    // Interval.
    if (!rhythmic) {
        g.fSync = false;
        sched.fNextInterval = fSampleRate / double(DrennicGrainsPerSecondCurve(speed));
    } else {
        g.fSync = true;
        g.fBlockTicks = fBlockTicks;
        g.fTickPosition = fTickPosition;
        // In rhythmic mode, the interval is the beat length times a number of quarters chosen from
        // the speed, instead of sample rate divided by grains per second.
        sched.fNextInterval = spb * DrennicRhythmicQuarters(DrennicRhythmicIndex(speed));
    }

    // Panning, randomness, grid.
    const int32_t outputsCount = GetNumOutputs();
    // Five outputs select pan mode 4, four outputs select mode 3, and any other count selects mode
    // 2.
    sched.fPanMode = outputsCount == 5 ? 4 : outputsCount == 4 ? 3 : 2;
    sched.fPitchRandom = DrennicPitchRandomCurve(s.GetParamFloat(kDrennicPitchRandom));
    const double spread = DrennicTimingSpreadCurve(s.GetParamFloat(kDrennicGrainSpeedRandom), fSampleRate);
    // A spread below one sample is treated as none.
    sched.fTimingSpread = spread >= 1.0 ? uint32_t(spread) : 0;
    int32_t grid = s.GetParamLong(kDrennicPitchGrid) - 1;
    // For example, a parameter value of 1 gives grid 0, 23 gives 22, and anything outside that
    // range is clamped.
    g.fGrid = int16_t(grid < 0 ? 0 : grid > 22 ? 22 : grid);

    // Read window.
    MoveReadWindow(frames);

    // Envelope.
    const int32_t envelope = s.GetParamLong(kDrennicEnvelope);
    // The envelope is reselected only when the parameter changes, not on every piece.
    if (envelope != fLastEnvelope) {
        g.SelectEnvelope(envelope);
        fLastEnvelope = envelope;
    }

    // Grains, then the rings into the outputs.
    if (sched.fEnabled) sched.Run(frames);
    const int32_t rings =
        outputsCount < int32_t(kDrennicMaxOutputs) ? outputsCount : int32_t(kDrennicMaxOutputs);
    // Output k is filled from output ring k, for as many outputs as both the layout and
    // kDrennicMaxOutputs allow.
    for (int32_t k = 0; k < rings; ++k)
        if (DrennicSnapshotBuffer* ring = g.GetOutputRing(uint32_t(k)))
            ring->GetAndClear(outputs[k], int32_t(frames));

    // Gain control.
    AGC(outputs, frames);

    // Mono-stereo: each output adds w times the others.
    const float w = 1.0f - s.GetParamFloat(kDrennicMonoStereo) / 93.0f;
    if (w != 0.0f && rings > 1) {
        for (uint32_t i = 0; i < frames; ++i) {
            // Values are copied first so every output mixes the unmodified samples of the others.
            float x[kDrennicMaxOutputs];
            float sum = 0.0f;
            for (int32_t k = 0; k < rings; ++k) {
                x[k] = outputs[k][i];
                sum += x[k];
            }
            for (int32_t k = 0; k < rings; ++k)
                outputs[k][i] = x[k] + w * (sum - x[k]);
        }
    }

    // The next block starts where ring 0 will be read.
    if (DrennicSnapshotBuffer* ring0 = g.GetOutputRing(0)) g.fBlockStart = uint32_t(ring0->GetGetPos());
    // If the resync flag is still set after the run, the granulator keeps this piece's samples per
    // beat.
    if (g.fResync) g.fSamplesPerQuarter = spb;

    // Bypass: the engine keeps running, the outputs carry the inputs delayed by the latency.
    if (fBypassDelay.Ready())
        fBypassDelay.Mix(outputs, frames, bypassed);
    else if (bypassed)
        Bypass(inputs, outputs, frames);
}

void DrennicProcess::Record(float** inputs, uint32_t frames)
{
    DrennicSnapshotBuffer& snap = *fGranulator->GetSnapshot();
    // Stereo is used only if the layout has two inputs and the second channel is present;
    // otherwise the first channel is recorded alone.
    const bool stereo = GetNumInputs() >= 2 && inputs[1] != nullptr;
    uint32_t done = 0;
    while (done < frames) {
        uint32_t n = frames - done;
        if (n > kScratchFrames) n = kScratchFrames;
        const float* a = inputs[0] + done;
        if (stereo) {
            const float* b = inputs[1] + done;
            for (uint32_t i = 0; i < n; ++i)
                fInputScratch[i] = (a[i] + b[i]) * 0.707f;
        } else {
            std::memcpy(fInputScratch, a, sizeof(float) * n);
        }
        snap.Put(fInputScratch, int32_t(n));
        done += n;
    }
}

void DrennicProcess::MoveReadWindow(uint32_t frames)
{
    KorrinSettings& s = *fSettings;
    DrennicGranulator& g = *fGranulator;
    DrennicGrainScheduler& sched = *g.GetScheduler();
    const uint32_t S = fSizes.snapShotSize;
    // P is the number of snapshot samples per overview point, used to convert the needle and
    // cursor positions into sample positions.
    const float P = float(S) / float(kDrennicOverviewPoints);

    // Walk step and needles in samples.
    fWalkStep = int32_t(double(frames) * double(s.GetParamFloat(kDrennicWalk)));
    const float leftPoints = s.GetParamFloat(kDrennicLeftNeedle) * P;
    fLeftNeedle = leftPoints > 0.0f ? uint32_t(leftPoints) : 0;
    const float rightPoints = s.GetParamFloat(kDrennicRightNeedle) * P;
    fRightNeedle = rightPoints > 0.0f ? uint32_t(rightPoints) : 0;
    // Only the right needle is capped at the snapshot end.
    if (fRightNeedle > S) fRightNeedle = S;

    // Window start walks and wraps between the needles.
    double start = double(P * GetCursorLeft()) + double(fWalkStep);
    // Walking past a needle wraps to the other one: below the left needle jumps to the right
    // needle, and above the right needle jumps to the left.
    if (start < double(fLeftNeedle)) start = double(fRightNeedle);
    if (start > double(fRightNeedle)) start = double(fLeftNeedle);

    // A grain must not run past the newest sample.
    double len = double(int64_t(sched.fGrainLength));
    if (start + len > double(S)) {
        // Example with S = 1000, left needle 100 and length 300: walking forward from 800 restarts
        // at 100 with length 300. Walking backward instead puts the start at 700, so the grain
        // ends at the newest sample.
        if (fWalkStep > 0) {
            start = double(fLeftNeedle);
            if (start + len > double(S)) len = double(S) - start;
        } else {
            start = double(S) - len;
            if (start < double(fLeftNeedle)) {
                len = double(S) - double(fLeftNeedle);
                start = double(fLeftNeedle);
            }
        }
        sched.fGrainLength = len;
    }

    // The granulator's window.
    g.fWindowStart = start;
    // The window end is one sample past the rounded-up start.
    g.fWindowEnd = int32_t(std::ceil(start)) + 1;

    // Cursor and window width for the editor.
    const float cursor = float(start / double(S) * double(kDrennicOverviewPoints));
    fCursor.store(cursor, std::memory_order_relaxed);
    // The width is stored in overview points modulo their count, so a window spanning the whole
    // snapshot stores 0.
    s.SetParamLong(kDrennicGrainWindowRight, int32_t(len / double(S) * double(kDrennicOverviewPoints)) %
                                                 int32_t(kDrennicOverviewPoints));
    // A redraw is requested only when the cursor crosses to a new whole overview point, not on
    // every fractional move.
    if (int32_t(cursor) != fLastCursor) {
        SetFlag(kDrennicRedrawFlag, 1);
        fLastCursor = int32_t(cursor);
    }
}

void DrennicProcess::Bypass(float** inputs, float** outputs, uint32_t frames)
{
    const size_t bytes = sizeof(float) * frames;
    const int32_t outs = GetNumOutputs();
    auto copy = [&](int32_t out, const float* in) {
        if (in)
            std::memmove(outputs[out], in, bytes);
        else
            std::memset(outputs[out], 0, bytes);
    };
    if (GetNumInputs() >= 2) {
        copy(0, inputs[0]);
        if (outs > 1) copy(1, inputs[1]);
    } else {
        copy(0, inputs[0]);
        // A mono input is copied to both of the first two outputs, and any further outputs are
        // silenced below.
        if (outs > 1) copy(1, inputs[0]);
    }
    for (int32_t k = 2; k < outs && k < int32_t(kDrennicMaxOutputs); ++k)
        std::memset(outputs[k], 0, bytes);
}

void DrennicProcess::BypassSources(float** inputs, BypassDelay::Source* sources) const
{
    const int32_t outs = std::min(GetNumOutputs(), int32_t(kDrennicMaxOutputs));
    for (int32_t k = 0; k < outs; ++k)
        sources[k] = BypassDelay::Source{};
    if (outs > 0) sources[0].a = inputs[0];
    // Output 1 is fed from input 1 in a two-input layout and from input 0 otherwise, mirroring
    // Bypass; further outputs keep a default source.
    if (outs > 1) sources[1].a = GetNumInputs() >= 2 ? inputs[1] : inputs[0];
}

void DrennicProcess::ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t)
{
    // Data bytes above 127 are rejected. Because statuses are matched exactly, only MIDI channel 1
    // is handled.
    if (!fSettings || data1 > 127 || data2 > 127) return;
    auto setScaled = [&](uint32_t id) {
        if (KorrinParm* p = fSettings->GetParameter(id)) {
            float lo = p->GetMinFloatValue(), hi = p->GetMaxFloatValue();
            // The value is scaled by data2/128, so 127 stops just short of the maximum; for Walk
            // (−5..5), 64 gives 0.
            p->SetFloatValue(lo + float(data2) * (hi - lo) / 128.0f);
        }
    };
    switch (status) {
    case 0xB0:
        switch (data1) {
        case 1:
            setScaled(kDrennicMonoStereo);
            break;
        case 11:
            setScaled(kDrennicLeftNeedle);
            break;
        case 12:
            setScaled(kDrennicRightNeedle);
            break;
        case 13:
            setScaled(kDrennicWalk);
            break;
        case 14:
            setScaled(kDrennicGrainSpeed);
            break;
        case 15:
            setScaled(kDrennicPitch);
            break;
        case 16:
            setScaled(kDrennicPitchRandom);
            break;
        case 17:
            setScaled(kDrennicGrainSpeedRandom);
            break;
        case 18:
            setScaled(kDrennicGrainLength);
            break;
        case 19:
            if (KorrinParm* p = fSettings->GetParameter(kDrennicRecord)) p->SetLongValue(data2 > 64 ? 1 : 0);
            break;
        default:
            break;
        }
        break;
    case 0xC0:
        // A program change selects an envelope from 1 to 4 by the low two bits; for example,
        // program 5 selects envelope 2.
        if (KorrinParm* p = fSettings->GetParameter(kDrennicEnvelope)) p->SetLongValue((data1 & 3) + 1);
        break;
    case 0x90:
        // A note-on with velocity 0 is ignored.
        if (data2 > 0)
            if (KorrinParm* p = fSettings->GetParameter(kDrennicGrainGlass)) {
                float lo = p->GetMinFloatValue(), hi = p->GetMaxFloatValue();
                // Notes wrap every 60 semitones from note 36; for example, note 66 gives r = 30,
                // which is the middle of the grain glass range (236 of 0..472).
                int r = (int(data1) - 36) % 60;
                p->SetFloatValue(lo + (hi - lo) * float(r) / 60.0f);
            }
        break;
    default:
        break;
    }
}
