// Switch-on, rendering, time information. The render entries run on the host's audio thread:
// they allocate nothing, lock nothing and log nothing.
#include "hosts/vst/VSTKorrinHost.h"

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr VstIntPtr kTimeInfoFilter = kVstTransportChanged | kVstTransportPlaying | kVstPpqPosValid |
                                      kVstTempoValid | kVstBarsValid | kVstTimeSigValid | kVstClockValid;
static_assert(kTimeInfoFilter == 0xAE03);
constexpr double kDefaultTempo = 120.0;

// Hosts whose arrangement calls cannot be trusted get a stereo plug-in.
bool ForcesStereo(const char* product)
{
    return std::strncmp(product, "Peak", 4) == 0 || std::strncmp(product, "Vbox", 4) == 0 ||
           std::strcmp(product, "vstlord") == 0;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Switch-on (host main thread, effMainsChanged 1)
// ---------------------------------------------------------------------------------------------------

void VSTKorrinHost::SwitchOn()
{
    char product[kVstMaxProductStrLen + 1] = {};
    CallHost(audioMasterGetProductString, 0, 0, product);
    product[kVstMaxProductStrLen] = 0;
    int32_t inputs = 2, outputs = 2;
    if (!ForcesStereo(product)) {
        if (fArrangedInputs) inputs = fArrangedInputs;
        if (fArrangedOutputs) outputs = fArrangedOutputs;
    }
    Initialize(inputs, outputs);
}

void VSTKorrinHost::Initialize(int32_t inputs, int32_t outputs)
{
    KorrinPlugInInfo* info = GetInfo();
    if (!info || (inputs == 0 && outputs == 0)) return;
    int32_t match = -1;
    for (int32_t v = 0; v < info->GetNumVariants() && match < 0; ++v)
        if (info->GetNumInputs(v) == inputs && info->GetNumOutputs(v) == outputs) match = v;
    if (match >= 0 && match != fVariant) {
        DeleteProcess();
        fVariant = match;
        MakeProcess(fVariant);
    }
    if (!GetProcess()) MakeProcess(fVariant);
    MakeAccumulationBuffers();
    AllocateSprokkel();
    // The process's own delay (the phaser's gain control looks 300 samples ahead) is the host's to
    // compensate: publish it now that the process exists.
    if (KorrinProcess* process = GetProcess()) SetPlugInLatency(uint32_t(std::max(0, process->GetLatency())));
}

bool VSTKorrinHost::MakeProcess(int32_t variant)
{
    KorrinProcess* process = GetInfo() ? GetInfo()->MakeProcess(variant) : nullptr;
    if (!process) return false;
    if (process->InitKorrinProcess(this, uint32_t(variant)) != 0) {
        delete process; // never registered: the host's process stays null and the outputs silent
        return false;
    }
    return true;
}

void VSTKorrinHost::DeleteProcess()
{
    KorrinProcess* process = GetProcess();
    delete process; // unregisters itself
    if (GetProcess() == process) SetProcess(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Rendering (host audio thread)
// ---------------------------------------------------------------------------------------------------

void VSTKorrinHost::ZeroOutputs(float** outputs, int32_t from, VstInt32 frames)
{
    if (!outputs) return;
    for (int32_t c = std::max(0, from); c < fEffect.numOutputs; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, sizeof(float) * size_t(frames));
}

// Any frame count is rendered: VST block sizes are maxima, and the process cuts a longer call into
// blocks its buffers hold. Outputs the variant does not have are silent.
void VSTKorrinHost::VSTReplace(float** inputs, float** outputs, VstInt32 frames)
{
    if (frames <= 0 || !outputs) return;
    KorrinProcess* process = GetProcess();
    KorrinPlugInInfo* info = GetInfo();
    int32_t variantOutputs = info ? info->GetNumOutputs(fVariant) : 0;
    if (!process) {
        ZeroOutputs(outputs, 0, frames);
        return;
    }
    GetTimeInfo();
    fLastFrames = uint32_t(frames);
    process->Process(inputs, outputs, uint32_t(frames));
    ZeroOutputs(outputs, variantOutputs, frames);
}

// The accumulating render: into the accumulation buffers, then added onto the host's outputs, one
// block of at most the block size at a time. Before the first switch-on there is nothing to add.
void VSTKorrinHost::VSTProcess(float** inputs, float** outputs, VstInt32 frames)
{
    if (frames <= 0 || !outputs || !fAccumulation) return;
    int32_t channels = std::min<int32_t>(fEffect.numOutputs, kMaxChannels);
    float* in[kMaxChannels] = {};
    float* out[kMaxChannels] = {};
    for (VstInt32 done = 0; done < frames;) {
        VstInt32 n = std::min<VstInt32>(frames - done, VstInt32(fBlockSize));
        for (int32_t c = 0; c < fEffect.numInputs && inputs; ++c) in[c] = inputs[c] ? inputs[c] + done : nullptr;
        VSTReplace(inputs ? in : nullptr, fAccumulation, n);
        for (int32_t c = 0; c < channels; ++c) {
            if (!outputs[c]) continue;
            out[c] = outputs[c] + done;
            for (VstInt32 i = 0; i < n; ++i) out[c][i] += fAccumulation[c][i];
        }
        done += n;
    }
}

// The host's transport and tempo into the process's context, before every render. A host without
// time information leaves the context as it was; a missing or unusable tempo means 120 bpm, and the
// quarter position counts only when the host marks it valid.
void VSTKorrinHost::GetTimeInfo()
{
    KorrinProcess* process = GetProcess();
    KorrinContext* context = process ? process->GetContext() : nullptr;
    if (!context) return;
    auto* time = reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, kTimeInfoFilter));
    if (!time) return;
    if (time->flags & kVstTransportChanged) {
        context->SetTransportState((time->flags & kVstTransportPlaying) ? 1 : 0);
        context->SetTransportChanged(1);
    } else {
        context->SetTransportChanged(0);
    }
    // The context keeps a 32-bit position, which wraps like the host's own 32-bit counters did.
    double position = std::isfinite(time->samplePos) ? std::fmod(std::trunc(time->samplePos), 4294967296.0) : 0.0;
    context->SetSamplePosition(int32_t(uint32_t(int64_t(position))));
    double tempo = time->tempo;
    if (!(time->flags & kVstTempoValid) || !std::isfinite(tempo) || tempo <= 0.0) tempo = kDefaultTempo;
    context->SetTempo(tempo);
    if (time->flags & kVstTimeSigValid) context->SetMeter(time->timeSigNumerator, time->timeSigDenominator);
    double fraction = 0.0;
    if ((time->flags & kVstPpqPosValid) && std::isfinite(time->ppqPos))
        fraction = time->ppqPos - std::trunc(time->ppqPos);
    context->SetQuarterPosFraction(fraction);
    context->SetSamplesToNextBeat(int32_t((1.0 - fraction) * GetSampleRate() * 60.0 / tempo));
}
