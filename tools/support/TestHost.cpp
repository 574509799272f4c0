/*
 * Drives a plug-in directly as its host. Install hands over the description and builds the
 * settings for the current variant. MakeProcess then creates and initialises the process, and
 * Render fills that process's context with tempo, beat position and transport before each Process
 * call, then advances samplePosition by the block length. Every Put and Override call the plug-in
 * makes is appended to calls in order; with echo set, each Put is also written to the matching
 * parameter. Install must come before MakeProcess, and Render and the setters do nothing to a
 * process until GetProcess returns one.
 */
#include "tools/support/TestHost.h"

#include <algorithm>
#include <cmath>

#include "framework/core/KorrinContext.h"

TestHost::TestHost(double sampleRate, uint32_t blockSize, int32_t variant)
    : fSampleRate(sampleRate), fBlockSize(blockSize), fVariant(variant)
{
}

void TestHost::SetHostSampleRate(double rate)
{
    fSampleRate = rate;
    // The status the process returns from SetSampleRate is kept in lastError; without a process,
    // only the host's rate changes.
    if (KorrinProcess* p = GetProcess()) lastError = p->SetSampleRate(rate);
}

void TestHost::SetHostBufferSize(uint32_t frames)
{
    fBlockSize = frames;
    if (KorrinProcess* p = GetProcess()) p->SetBufferSize(frames);
}

KorrinSettings* TestHost::Install(KorrinPlugInInfo* info)
{
    SetInfo(info);
    // A null description is still stored, but only a non-null one is told its host.
    if (info) info->SetHost(this);
    KorrinSettings* settings = GetSettings();
    // The settings are built for the variant current now, and MakeProcess uses the variant current
    // at its own call, so SetHostVariant belongs before Install.
    settings->IKorrinSettings(fVariant);
    return settings;
}

KorrinProcess* TestHost::MakeProcess()
{
    KorrinPlugInInfo* info = GetInfo();
    // With no description installed, this returns null and leaves lastError untouched.
    if (!info) return nullptr;
    KorrinProcess* p = info->MakeProcess(fVariant);
    if (!p) {
        lastError = memFullErr;
        return nullptr;
    }
    // If initialisation fails, the process is deleted here, so a caller never receives a
    // half-built process.
    lastError = p->InitKorrinProcess(this, uint32_t(fVariant));
    if (lastError != noErr) {
        delete p;
        return nullptr;
    }
    return p;
}

void TestHost::Render(float** inputs, float** outputs, uint32_t frames)
{
    KorrinProcess* p = GetProcess();
    if (!p) return;
    if (KorrinContext* c = p->GetContext()) {
        // At 48000 Hz and 120 bpm, samplesPerBeat is 24000; position 36000 gives beats 1.5, toNext
        // 12000 and a fraction of 0.5. Exactly on a beat, ceil equals beats, so toNext is 0.
        const double bpm = fTempo > 0.0 ? fTempo : 120.0;
        c->SetTempo(bpm);
        const double samplesPerBeat = fSampleRate * 60.0 / bpm;
        const double beats = double(samplePosition) / samplesPerBeat;
        const double toNext = (std::ceil(beats) - beats) * samplesPerBeat;
        c->SetSamplesToNextBeat(int32_t(toNext));
        c->SetSamplePosition(int32_t(samplePosition));
        c->SetQuarterPosFraction(beats - std::floor(beats));
        const int32_t state = fPlaying ? 1 : 0;
        // The changed flag compares against the state stored on the previous block, so it is true
        // only on the first block after SetTransportPlaying flips it.
        c->SetTransportChanged(c->GetTransportState() != state);
        c->SetTransportState(state);
    }
    p->Process(inputs, outputs, frames);
    // The position advances after Process, so the context always describes the block's first
    // sample.
    samplePosition += frames;
}

void TestHost::PutFloat(uint32_t id, float v)
{
    // The call is recorded even when echo is off or the id has no parameter.
    calls.push_back({CallKind::PutFloat, id, v, 0, false});
    if (echo)
        if (KorrinParm* parm = GetSettings()->GetParameter(id)) parm->SetFloatValue(v);
}

void TestHost::PutLong(uint32_t id, int32_t v)
{
    calls.push_back({CallKind::PutLong, id, 0.0f, v, false});
    if (echo)
        if (KorrinParm* parm = GetSettings()->GetParameter(id)) parm->SetLongValue(v);
}

float TestHost::GetFloat(uint32_t id)
{
    KorrinParm* parm = GetSettings()->GetParameter(id);
    // An unknown id reads as 0.
    return parm ? parm->GetFloatValue() : 0.0f;
}

int32_t TestHost::GetLong(uint32_t id)
{
    KorrinParm* parm = GetSettings()->GetParameter(id);
    return parm ? parm->GetLongValue() : 0;
}

void TestHost::Override(uint32_t id, bool on)
{
    calls.push_back({CallKind::Override, id, 0.0f, 0, on});
    // fTouched holds each id at most once; switching on twice, or off an untouched id, changes
    // nothing, though the call is still recorded.
    auto it = std::find(fTouched.begin(), fTouched.end(), id);
    if (on && it == fTouched.end())
        fTouched.push_back(id);
    else if (!on && it != fTouched.end())
        fTouched.erase(it);
}

int32_t TestHost::Overridden(uint32_t id)
{
    return std::find(fTouched.begin(), fTouched.end(), id) != fTouched.end() ? 1 : 0;
}
