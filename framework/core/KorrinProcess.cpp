/*
 * Runs a plug-in's audio processing for one variant. InitKorrinProcess reads the sample rate,
 * block size, settings and channel counts from the host and the description, prepares buffers and
 * registers the process with the host. Buffer readiness is an atomic flag paired with
 * fPreparedBlockSize. SetBufferSize and SetSampleRate rebuild through RemakeBuffers, which clears
 * readiness before it disposes. Process, on the audio thread, outputs silence while buffers are
 * not ready and splits long calls into Render calls no larger than the prepared block.
 */
#include "framework/core/KorrinProcess.h"

#include <cstring>

#include "framework/core/CpuMeter.h"
#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"

KorrinProcess::KorrinProcess() = default;

KorrinProcess::~KorrinProcess()
{
    delete fContext;
    fContext = nullptr;
    delete fCPUMeter;
    fCPUMeter = nullptr;
    // The host is cleared only if it still points at this process, so a process registered later
    // stays in place.
    if (fHost && fHost->GetProcess() == this) fHost->SetProcess(nullptr);
}

OSStatus KorrinProcess::InitKorrinProcess(KorrinHost* host, uint32_t variant)
{
    if (!host) return paramErr;
    fHost = host;
    fSampleRate = host->GetSampleRate();
    fBlockSize = host->GetBufferSize();
    fSettings = host->GetSettings();
    fVariant = variant;
    KorrinPlugInInfo* info = host->GetInfo();
    // On this failure fHost and the other fields are already set, but fInitialised stays false.
    if (!info) return paramErr;
    fNumInputs = info->GetNumInputs(int32_t(variant));
    fNumOutputs = info->GetNumOutputs(int32_t(variant));
    // Process indexes the shift arrays by these counts, so they are bounded here.
    if (fNumInputs < 0 || fNumOutputs < 0 || fNumInputs > kMaxChannels || fNumOutputs > kMaxChannels)
        return paramErr;
    fInitialised = true;
    SetBuffersReady(false, 0);
    // With a block size of 0, buffers are made later by SetBufferSize.
    if (fBlockSize > 0) {
        const OSStatus err = InitBuffers();
        if (err != noErr) return err;
        SetBuffersReady(true, fBlockSize);
    }
    host->SetProcess(this);
    return noErr;
}

OSStatus KorrinProcess::InitBuffers()
{
    return noErr;
}
void KorrinProcess::DisposeBuffers() {}
KorrinContext* KorrinProcess::GetContext()
{
    return fContext;
}
OSStatus KorrinProcess::SetBufferSize(uint32_t frames)
{
    fBlockSize = frames;
    if (!fInitialised) return noErr;
    // Example: with buffers ready at 512, SetBufferSize(512) does nothing and SetBufferSize(1024)
    // rebuilds. SetBufferSize(0) while ready disposes the buffers and leaves them unmade.
    if (frames > 0 && BuffersReady() && frames == fPreparedBlockSize) return noErr;
    if (frames == 0 && !BuffersReady()) return noErr;
    return RemakeBuffers();
}
uint32_t KorrinProcess::GetBufferSize()
{
    return fBlockSize;
}

OSStatus KorrinProcess::SetSampleRate(double rate)
{
    fSampleRate = rate;
    if (fContext) fContext->SetSampleRate(rate);
    return RemakeBuffers();
}

OSStatus KorrinProcess::RemakeBuffers()
{
    // Readiness is dropped before disposal, so a Process call that sees the flag outputs silence
    // instead of rendering into buffers being rebuilt.
    SetBuffersReady(false, 0);
    DisposeBuffers();
    // Before InitKorrinProcess there is nothing to make them for; with 0 frames they are made when a
    // usable block size comes.
    if (!fInitialised || fBlockSize == 0) return noErr;
    const OSStatus err = InitBuffers();
    if (err == noErr) SetBuffersReady(true, fBlockSize);
    return err;
}

double KorrinProcess::GetSampleRate()
{
    return fSampleRate;
}

int32_t KorrinProcess::IsBypassed()
{
    // The host's current settings are preferred over the pointer cached at init.
    KorrinSettings* settings = fHost ? fHost->GetSettings() : fSettings;
    return settings ? settings->GetBypass() : 0;
}

int32_t KorrinProcess::GetLatency()
{
    return 0;
}
void KorrinProcess::ClearTails() {}
void KorrinProcess::Mute() {}
void KorrinProcess::Unmute() {}
int32_t KorrinProcess::IsMuted()
{
    return 0;
}

CpuMeter* KorrinProcess::GetCPUMeter()
{
    // The process's own meter comes first, then the host's.
    if (fCPUMeter) return fCPUMeter;
    return fHost ? fHost->GetCPUMeter() : nullptr;
}

void KorrinProcess::SetCPUMeter(CpuMeter* meter)
{
    fCPUMeter = meter;
}
void KorrinProcess::ReceiveMidi(unsigned char, unsigned char, unsigned char, int32_t) {}

void KorrinProcess::SetBuffersReady(bool ready, uint32_t blockSize)
{
    if (ready) {
        // The block size is stored before the flag's release store. A block size of 0 still leaves
        // the flag false.
        fPreparedBlockSize = blockSize;
        fBuffersReady.store(blockSize > 0, std::memory_order_release);
    } else {
        fBuffersReady.store(false, std::memory_order_release);
    }
}

void KorrinProcess::OutputSilence(float** outputs, uint32_t frames)
{
    if (!outputs) return;
    // Only fNumOutputs channels are cleared, and null channel pointers are skipped.
    for (int32_t c = 0; c < fNumOutputs; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, size_t(frames) * sizeof(float));
}

void KorrinProcess::Process(float** inputs, float** outputs, uint32_t frames)
{
    if (frames == 0 || !outputs) return;
    // The input array may be null only when there are no inputs.
    bool channelsValid = fNumInputs == 0 || inputs != nullptr;
    for (int32_t c = 0; channelsValid && c < fNumInputs; ++c)
        channelsValid = inputs[c] != nullptr;
    for (int32_t c = 0; channelsValid && c < fNumOutputs; ++c)
        channelsValid = outputs[c] != nullptr;
    if (!channelsValid || !BuffersReady()) {
        OutputSilence(outputs, frames);
        return;
    }
    const uint32_t block = fPreparedBlockSize;
    if (frames <= block) {
        Render(inputs, outputs, frames);
        return;
    }
    // Example: with a prepared block of 512, a call of 1200 frames renders 512, 512 and 176
    // frames, with the shifted pointers offset by 0, 512 and 1024.
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = (frames - done) < block ? (frames - done) : block;
        for (int32_t c = 0; c < fNumInputs; ++c)
            fInShift[c] = inputs[c] + done;
        for (int32_t c = 0; c < fNumOutputs; ++c)
            fOutShift[c] = outputs[c] + done;
        Render(fInShift, fOutShift, n);
        done += n;
    }
}
