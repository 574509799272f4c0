/*
 * Implements the plug-in's parameter behaviour: value texts, needles that keep left no greater
 * than right, grain-glass forwarding, path loading and the recording kept in the state. Every
 * process access goes through DrennicProcessOf, which returns null when the settings, the host or
 * a DrennicProcess is missing, so each caller also works without a process. The snippet data keeps
 * a stored copy under fLock while no process holds the recording. SetCustomData fills the copy and
 * pushes it on, and UpdateProcess hands it over but keeps it when the process refuses.
 */
#include "plugins/drennic/dsp/DrennicParms.h"

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinSettings.h"
#include "platform/toolbox/Files.h"
#include "plugins/drennic/dsp/DrennicCurves.h"
#include "plugins/drennic/dsp/DrennicProcess.h"
#include "plugins/drennic/dsp/DrennicRecording.h"
#include "plugins/drennic/dsp/DrennicScales.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

void Text(char* out, const char* text)
{
    // Truncates to kKorrinTextSize - 1 characters and always terminates the text.
    std::snprintf(out, kKorrinTextSize, "%s", text);
}

} // namespace

DrennicProcess* DrennicProcessOf(KorrinSettings* settings)
{
    if (!settings) return nullptr;
    KorrinHost* host = settings->GetHost();
    if (!host) return nullptr;
    // dynamic_cast yields null when the host's process is of another type.
    return dynamic_cast<DrennicProcess*>(host->GetProcess());
}

// Value texts ----------------------------------------------------------------------------------

void DrennicEnvelopeParm::GetValueString(char* out, int32_t v)
{
    static const char* const kNames[] = {"Triangle", "Square", "Sharp attack", "Cosine"};
    Text(out, (v >= 1 && v <= 4) ? kNames[v - 1] : "");
}

void DrennicPitchGridParm::GetValueString(char* out, int32_t v)
{
    // Values 1..23 map to scale indices 0..22; any other value gives an empty text.
    Text(out, (v >= 1 && v <= 23) ? DrennicScaleName(v - 1) : "");
}

void DrennicRecordParm::GetValueString(char* out, int32_t v)
{
    Text(out, v == 0 ? "Record off" : v == 1 ? "Record on" : "");
}

void DrennicSyncGrainsParm::GetValueString(char* out, int32_t v)
{
    Text(out, v == 0 ? "Flowing" : "Rhythmic");
}

void DrennicPitchParm::GetValueString(char* out, float v)
{
    std::snprintf(out, kKorrinTextSize, "%f", double(DrennicPitchSemitones(v)));
}

// Needles and grain glass ------------------------------------------------------------------------

void DrennicLeftNeedleParm::SetFloatValue(float v)
{
    if (KorrinSettings* s = GetSettings()) {
        KorrinParm* right = s->GetParameter(kDrennicRightNeedle);
        // The right needle is raised before this one is stored: with right at 200, setting left to
        // 300 first moves right to 300.
        if (right && v > right->GetFloatValue()) right->SetFloatValue(v);
    }
    FloatParm::SetFloatValue(v);
}

void DrennicRightNeedleParm::SetFloatValue(float v)
{
    if (KorrinSettings* s = GetSettings()) {
        KorrinParm* left = s->GetParameter(kDrennicLeftNeedle);
        if (left && left->GetFloatValue() > v) left->SetFloatValue(v);
    }
    FloatParm::SetFloatValue(v);
}

void DrennicGrainGlassParm::SetFloatValue(float v)
{
    // The process is told only of finite values that differ from the current one; the value itself
    // is stored in every case.
    if (std::isfinite(v) && v != GetFloatValue())
        if (DrennicProcess* process = DrennicProcessOf(GetSettings())) process->SetCursorLeft(v);
    FloatParm::SetFloatValue(v);
}

// File path ---------------------------------------------------------------------------------------

DrennicSnippetParm::DrennicSnippetParm(uint32_t id, const char* path) : CStringParm(id, "")
{
    // Longer paths are cut to kPathSize - 1 characters.
    if (path) std::snprintf(fPath, sizeof fPath, "%s", path);
}

void DrennicSnippetParm::GetCString(char* out)
{
    out[0] = 0;
}

void DrennicSnippetParm::SetCString(const char* text)
{
    // Null or empty text is ignored and keeps the old path.
    if (!text || text[0] == 0) return;
    if (text[0] == '/') {
        std::snprintf(fPath, sizeof fPath, "%s", text);
        SetChanged(1);
        LoadSnippet();
        return;
    }
    // An FSSpec handed over as text: read it only as far as the text goes.
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    // strnlen stops the copy at the text's terminator or at the FSSpec's size, whichever comes
    // first; the rest stays zero.
    std::memcpy(&spec, text, strnlen(text, sizeof spec));
    FSRef ref;
    if (FSpMakeFSRef(&spec, &ref) != noErr) return;
    UInt8 path[kSolvanePathMax];
    if (FSRefMakePath(&ref, path, sizeof path) != noErr) return;
    if (path[0] != '/') return;
    // The converted path starts with '/', so this call takes the first branch and recurses only
    // once.
    SetCString(reinterpret_cast<const char*>(path));
}

OSErr DrennicSnippetParm::LoadSnippet()
{
    DrennicProcess* process = DrennicProcessOf(GetSettings());
    if (!process) return noErr;
    return process->LoadSnippet(std::string(fPath));
}

// Snippet data ------------------------------------------------------------------------------------

DrennicSnippetData::DrennicSnippetData(uint32_t id) : CustomDataParm(id) {}

DrennicSnippetData::~DrennicSnippetData()
{
    delete[] fCopy;
}

void DrennicSnippetData::SetSettings(KorrinSettings* settings)
{
    CustomDataParm::SetSettings(settings);
    // Capacity is set only once settings are attached; before that it is 0, and SetCustomData and
    // SetSnippet do nothing.
    fCapacity = kDrennicSnippetCapacity;
}

int32_t DrennicSnippetData::GetDataSize()
{
    // An 8-byte header plus 4 bytes per sample: capacity 1000 gives 4008.
    return int32_t(fCapacity * 4 + 8);
}

bool DrennicSnippetData::HasStoredCopy()
{
    std::lock_guard<std::mutex> lock(fLock);
    return fCopy != nullptr;
}

uint32_t DrennicSnippetData::GetCustomData(void* buffer, uint32_t& size)
{
    const uint32_t total = uint32_t(GetDataSize());
    // A missing buffer, or one under 8 bytes, returns 0 without writing anything.
    if (!buffer || size < 8) return 0;
    const uint32_t bytes = size < total ? size : total;
    // The sample count comes from the smaller of the two sizes: a 20-byte buffer gives n = 3, and
    // a 5000-byte buffer with total 4008 gives n = 1000.
    const uint32_t n = (bytes - 8) / 4;
    char* out = static_cast<char*>(buffer);
    KorrinSettings* settings = GetSettings();
    const float rate = settings ? float(settings->GetSampleRate()) : 0.0f;

    // Samples into an aligned block when the caller's is not.
    std::vector<float> aligned;
    float* samples = reinterpret_cast<float*>(out + 8);
    // Samples are written at offset 8 of the caller's buffer; if that address is misaligned for
    // float, they are filled in a temporary vector and copied back below.
    if (reinterpret_cast<uintptr_t>(samples) % alignof(float) != 0) {
        aligned.assign(n, 0.0f);
        samples = aligned.data();
    }
    uint32_t delivered = 0;
    DrennicProcess* process = DrennicProcessOf(settings);
    bool fromProcess = false;
    if (process) delivered = process->GetSnippet(samples, n, &fromProcess);
    // The stored copy is used only when the process did not supply the recording itself.
    if (!fromProcess) {
        // No buffers (or they went meanwhile; DisposeBuffers leaves the recording here first).
        std::lock_guard<std::mutex> lock(fLock);
        if (fCopy) {
            delivered = n < fCapacity ? n : fCapacity;
            std::memcpy(samples, fCopy, sizeof(float) * delivered);
        }
    }
    if (delivered > n) delivered = n;
    // Anything past the delivered samples is zeroed, so all n samples are always written.
    std::memset(samples + delivered, 0, sizeof(float) * (n - delivered));
    if (!aligned.empty()) std::memcpy(out + 8, aligned.data(), sizeof(float) * n);
    DrennicWriteSnippetHeader(out, rate);
    return 8 + n * 4;
}

void DrennicSnippetData::SetCustomData(const void* data, uint32_t size)
{
    if (!data || size < 8 || fCapacity == 0) return; // no recording in it: keep the current one
    float* copy = new (std::nothrow) float[fCapacity];
    if (!copy) return;
    // Decoding happens before the lock is taken; the lock is held only for the pointer swap.
    DrennicReadSnippetData(data, size, copy); // capacity is kDrennicSnippetCapacity once attached
    SetChanged(1);
    {
        std::lock_guard<std::mutex> lock(fLock);
        delete[] fCopy;
        fCopy = copy;
    }
    if (DrennicProcess* process = DrennicProcessOf(GetSettings())) UpdateProcess(process);
}

void DrennicSnippetData::SetSnippet(const float* samples, uint32_t count)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fCapacity == 0) return;
    // The stored copy is allocated on first use.
    if (!fCopy) {
        fCopy = new (std::nothrow) float[fCapacity];
        if (!fCopy) return;
    }
    uint32_t n = count < fCapacity ? count : fCapacity;
    if (samples)
        std::memcpy(fCopy, samples, sizeof(float) * n);
    else
        n = 0;
    std::memset(fCopy + n, 0, sizeof(float) * (fCapacity - n));
    // The padding is already zero, so only the n copied samples are checked for NaN and infinity.
    DrennicClearNonFinite(fCopy, n);
}

void DrennicSnippetData::GetSnippet(float* samples, uint32_t& count)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (!fCopy) {
        // Without a stored copy, all count samples are zeroed and count reports 0; with one, count
        // stays as passed and anything beyond the capacity is zeroed.
        std::memset(samples, 0, sizeof(float) * count);
        count = 0;
        return;
    }
    uint32_t n = count < fCapacity ? count : fCapacity;
    std::memcpy(samples, fCopy, sizeof(float) * n);
    if (count > n) std::memset(samples + n, 0, sizeof(float) * (count - n));
}

void DrennicSnippetData::UpdateProcess(DrennicProcess* process)
{
    if (!process) return;
    float* copy;
    {
        std::lock_guard<std::mutex> lock(fLock);
        // Ownership is taken under the lock, and the lock is released before the process is
        // called.
        copy = fCopy;
        fCopy = nullptr;
    }
    if (!copy) return;
    if (!process->SetSnippet(copy, fCapacity)) {
        // The process could not take it (no buffers): keep it for the next one.
        std::lock_guard<std::mutex> lock(fLock);
        // If another copy arrived while the process was being called, that newer copy is kept and
        // this one is deleted below.
        if (!fCopy) {
            fCopy = copy;
            return;
        }
    }
    delete[] copy;
}
