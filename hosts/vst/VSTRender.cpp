// Switch-on, rendering, time information. The render entries run on the host's audio thread:
// they allocate nothing, lock nothing and log nothing.
#include "hosts/vst/VSTKorrinHost.h"

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace
{
constexpr VstIntPtr kTimeInfoFilter = kVstTransportChanged | kVstTransportPlaying | kVstPpqPosValid |
                                      kVstTempoValid | kVstBarsValid | kVstTimeSigValid | kVstClockValid;
static_assert(kTimeInfoFilter == 0xAE03);
constexpr double kDefaultTempo = 120.0;

// A host's absurd tempo or position must not make an undefined float-to-int conversion: NaN gives 0,
// values beyond the range the nearest end.
int32_t SaturateToInt32(double x)
{
    if (!(x == x)) return 0;
    if (x >= double(INT32_MAX)) return INT32_MAX;
    if (x <= double(INT32_MIN)) return INT32_MIN;
    return int32_t(x);
}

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
        if (int32_t arranged = fArrangedInputs.load(std::memory_order_relaxed)) inputs = arranged;
        if (int32_t arranged = fArrangedOutputs.load(std::memory_order_relaxed)) outputs = arranged;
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

void VSTKorrinHost::ZeroOutputs(float** outputs, int32_t from, int32_t to, VstInt32 frames)
{
    if (!outputs) return;
    for (int32_t c = std::max(0, from); c < to; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, sizeof(float) * size_t(frames));
}

VSTKorrinHost::HostChannels VSTKorrinHost::HostBounds() const
{
    auto bound = [](int32_t record, int32_t arranged) {
        const int32_t n = arranged > 0 ? std::min(record, arranged) : record;
        return std::clamp(n, 0, int32_t(kMaxChannels));
    };
    return {bound(fEffect.numInputs, fArrangedInputs.load(std::memory_order_relaxed)),
            bound(fEffect.numOutputs, fArrangedOutputs.load(std::memory_order_relaxed))};
}

// Audio thread: true when the render may run; false (the render outputs silence) while a rate,
// block-size or switch-on change is under way on another thread. The render entries mark their
// thread in the mailbox (KorrinMailbox::RenderScope), so that the host object knows which calls come
// from inside a render, and a host calling the dispatcher from inside its render callback does not
// wait for itself.
bool VSTKorrinHost::EnterRender()
{
    int32_t idle = kGateIdle;
    return fGate.compare_exchange_strong(idle, kGateRendering, std::memory_order_acquire);
}

void VSTKorrinHost::LeaveRender()
{
    fGate.store(kGateIdle, std::memory_order_release);
}

// Host main thread: waits for a running render to end, then holds renders off until EndChange.
// Returns false, taking nothing, when called from inside one of this instance's render entries.
bool VSTKorrinHost::BeginChange()
{
    if (OnRenderThread()) return false;
    for (;;) {
        int32_t idle = kGateIdle;
        if (fGate.compare_exchange_weak(idle, kGateChanging, std::memory_order_acquire)) return true;
        std::this_thread::yield();
    }
}

void VSTKorrinHost::EndChange(bool taken)
{
    if (taken) fGate.store(kGateIdle, std::memory_order_release);
}

// Any frame count is rendered: VST block sizes are maxima, and the process cuts a longer call into
// blocks its buffers hold. Outputs the variant does not have, up to the host's bound, are silent.
void VSTKorrinHost::VSTReplace(float** inputs, float** outputs, VstInt32 frames)
{
    if (frames <= 0 || !outputs) return;
    KorrinMailbox::RenderScope render(GetMailbox());
    const HostChannels host = HostBounds();
    if (!EnterRender()) {
        ZeroOutputs(outputs, 0, host.outputs, frames);
        return;
    }
    RenderInto(inputs, outputs, frames, host);
    LeaveRender();
}

void VSTKorrinHost::RenderInto(float** inputs, float** outputs, VstInt32 frames, HostChannels host)
{
    KorrinProcess* process = GetProcess();
    KorrinPlugInInfo* info = GetInfo();
    if (!process || !info) {
        ZeroOutputs(outputs, 0, host.outputs, frames);
        return;
    }
    GetTimeInfo();
    fLastFrames = uint32_t(frames);
    const int32_t variantInputs = info->GetNumInputs(fVariant),
                  variantOutputs = info->GetNumOutputs(fVariant);
    const bool fits = variantInputs <= host.inputs && variantOutputs <= host.outputs;
    if (fits || !fSprokkelIn || !fSprokkelOut) {
        if (!fits) { // no scratch to render through: silence rather than a read past the host's arrays
            ZeroOutputs(outputs, 0, host.outputs, frames);
            return;
        }
        process->Process(inputs, outputs, uint32_t(frames));
        ZeroOutputs(outputs, variantOutputs, host.outputs, frames);
        return;
    }
    // The variant has more channels than the host's bound (no variant matched its arrangement): the
    // process renders into the scratch buffers, which carry the host's inputs (the rest silent), and
    // only the outputs within the bound are copied back.
    const int32_t inCopy = std::min(variantInputs, host.inputs);
    const int32_t outCopy = std::min(variantOutputs, host.outputs);
    for (VstInt32 done = 0; done < frames;) {
        const VstInt32 n = std::min<VstInt32>(frames - done, VstInt32(fSprokkelFrames));
        for (int32_t c = 0; c < variantInputs && c < kMaxChannels; ++c) {
            if (c < inCopy && inputs && inputs[c])
                std::memcpy(fSprokkelIn[c], inputs[c] + done, sizeof(float) * size_t(n));
            else
                std::memset(fSprokkelIn[c], 0, sizeof(float) * size_t(n));
        }
        process->Process(fSprokkelIn, fSprokkelOut, uint32_t(n));
        for (int32_t c = 0; c < outCopy; ++c)
            if (outputs[c]) std::memcpy(outputs[c] + done, fSprokkelOut[c], sizeof(float) * size_t(n));
        for (int32_t c = outCopy; c < host.outputs; ++c)
            if (outputs[c]) std::memset(outputs[c] + done, 0, sizeof(float) * size_t(n));
        done += n;
    }
}

// The accumulating render: into the accumulation buffers, then added onto the host's outputs, one
// block of at most the block size at a time. Before the first switch-on there is nothing to add.
void VSTKorrinHost::VSTProcess(float** inputs, float** outputs, VstInt32 frames)
{
    if (frames <= 0 || !outputs) return;
    KorrinMailbox::RenderScope render(GetMailbox());
    if (!EnterRender()) return; // a change is under way: add nothing
    if (!fAccumulation) {
        LeaveRender();
        return;
    }
    const HostChannels host = HostBounds();
    float* in[kMaxChannels] = {};
    float* out[kMaxChannels] = {};
    for (VstInt32 done = 0; done < frames;) {
        VstInt32 n = std::min<VstInt32>(frames - done, VstInt32(fBlockSize));
        for (int32_t c = 0; c < host.inputs && inputs; ++c)
            in[c] = inputs[c] ? inputs[c] + done : nullptr;
        RenderInto(inputs ? in : nullptr, fAccumulation, n, host);
        for (int32_t c = 0; c < host.outputs; ++c) {
            if (!outputs[c]) continue;
            out[c] = outputs[c] + done;
            for (VstInt32 i = 0; i < n; ++i)
                out[c][i] += fAccumulation[c][i];
        }
        done += n;
    }
    LeaveRender();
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
    double position =
        std::isfinite(time->samplePos) ? std::fmod(std::trunc(time->samplePos), 4294967296.0) : 0.0;
    context->SetSamplePosition(int32_t(uint32_t(int64_t(position))));
    double tempo = time->tempo;
    if (!(time->flags & kVstTempoValid) || !std::isfinite(tempo) || tempo <= 0.0) tempo = kDefaultTempo;
    context->SetTempo(tempo);
    if (time->flags & kVstTimeSigValid) context->SetMeter(time->timeSigNumerator, time->timeSigDenominator);
    double fraction = 0.0;
    if ((time->flags & kVstPpqPosValid) && std::isfinite(time->ppqPos))
        fraction = time->ppqPos - std::trunc(time->ppqPos);
    context->SetQuarterPosFraction(fraction);
    context->SetSamplesToNextBeat(SaturateToInt32((1.0 - fraction) * GetSampleRate() * 60.0 / tempo));
}
