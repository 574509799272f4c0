/*
 * Describes the test plug-in to the framework: a mono 1-to-1 variant and a stereo 2-to-2 variant,
 * six public parameters built on request by index, one private pointer parameter, and a process
 * for any valid variant. The process scales each output by Gain, runs the shared gain control over
 * the result and, when bypassed, overwrites the outputs with the inputs. InitBuffers publishes the
 * process through the private pointer parameter, and DisposeBuffers withdraws it only while it
 * still points at that process. TestMemoParm carries a fixed 64-byte block of custom data.
 */
#include "tools/support/testplug/TestPlugInInfo.h"

#include <cmath>
#include <cstring>

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"

// ---- TestMemoParm

uint32_t TestMemoParm::GetCustomData(void* buffer, uint32_t& size)
{
    // The size argument is the caller's capacity, and the return value is min(size, 64); a size of
    // 100 copies 64 bytes. A null buffer returns only the count.
    const uint32_t n = size < sizeof(fBytes) ? size : uint32_t(sizeof(fBytes));
    if (buffer) std::memcpy(buffer, fBytes, n);
    return n;
}

void TestMemoParm::SetCustomData(const void* data, uint32_t size)
{
    if (!data) return;
    // Zeroing first means shorter data leaves zeros behind it rather than old bytes, so 10 bytes
    // in leaves 54 zeros. Null data leaves the bytes unchanged and unmarked.
    std::memset(fBytes, 0, sizeof(fBytes));
    std::memcpy(fBytes, data, size < sizeof(fBytes) ? size : sizeof(fBytes));
    SetChanged(1);
}

// ---- TestPlugInInfo

TestPlugInInfo::TestPlugInInfo()
{
    fManufacturerID = FourCC("Slvn");
    fPlugInID = FourCC("Test");
}

void TestPlugInInfo::GetName(char* out)
{
    CopyCStringBounded(out, "Solvane Test", kKorrinTextSize);
}

int32_t TestPlugInInfo::GetNumInputs(int32_t variant)
{
    // Any variant other than 0 or 1 has no channels.
    return variant == 0 ? 1 : variant == 1 ? 2 : 0;
}
int32_t TestPlugInInfo::GetNumOutputs(int32_t variant)
{
    return variant == 0 ? 1 : variant == 1 ? 2 : 0;
}

void TestPlugInInfo::GetVariantName(int32_t variant, char* out)
{
    CopyCStringBounded(out, variant == 0 ? "Mono" : variant == 1 ? "Stereo" : "", kKorrinTextSize);
}

OSType TestPlugInInfo::GetVariantID(int32_t variant)
{
    // An unknown variant gets kNoParmID.
    return variant == 0 ? FourCC("Tst1") : variant == 1 ? FourCC("Tst2") : kNoParmID;
}

KorrinParm* TestPlugInInfo::GetParameter(int32_t index)
{
    // Each call returns a newly allocated parameter.
    KorrinParm* p = nullptr;
    const char* name = "";
    switch (index) {
    case kTestGain:
        p = new FloatParm(kTestGain, 1.0f, 0.0f, 2.0f);
        p->SetAutomatable(1);
        p->SetDataNature(kNatureContinuous);
        name = "Gain";
        break;
    case kTestSteps:
        p = new LongParm(kTestSteps, 8, 1, 24);
        p->SetAutomatable(1);
        p->SetDataNature(kNatureLinearInt);
        name = "Steps";
        break;
    case kTestMode:
        p = new SwitchParm(kTestMode, 0);
        p->SetConsolable(1);
        name = "Mode";
        break;
    case kTestLabel:
        p = new CStringParm(kTestLabel, "Solvane");
        name = "Label";
        break;
    case kTestFile: {
        // The file parameter starts from a zero-initialised spec.
        FSSpec none{};
        p = new FileSpecParm(kTestFile, &none);
        p->SetDataNature(kNatureData);
        name = "File";
        break;
    }
    case kTestMemo:
        p = new TestMemoParm(kTestMemo);
        p->SetDataNature(kNatureData);
        name = "Memo";
        break;
    default:
        // Indices outside 0 to 5 return null before any name is set.
        return nullptr;
    }
    p->SetParmName(name);
    // The related value is 1000 plus the index, so Steps gets 1001.
    p->SetRelatedPellan(1000 + index);
    return p;
}

KorrinParm* TestPlugInInfo::GetPrivateParameter(int32_t index)
{
    // Only index 0 exists, matching GetNumPrivateParms.
    if (index != 0) return nullptr;
    auto* p = new PtrParm(kTestProcessPtr, nullptr);
    p->SetParmName("Process");
    p->SetDataNature(kNaturePrivate);
    return p;
}

KorrinProcess* TestPlugInInfo::MakeProcess(int32_t variant)
{
    // An out-of-range variant returns null, which TestHost::MakeProcess reports as memFullErr.
    if (variant < 0 || variant >= GetNumVariants()) return nullptr;
    return new TestPlugProcess;
}

// ---- TestPlugProcess

TestPlugProcess::~TestPlugProcess()
{
    DisposeBuffers();
}

OSStatus TestPlugProcess::InitBuffers()
{
    // The context is created once and reused by any later InitBuffers.
    if (!fContext) fContext = new KorrinContext;
    fContext->SetSampleRate(fSampleRate);
    // A rate of 0 or less falls back to 44100 for the coefficients, while the context still
    // receives the raw rate.
    const double rate = fSampleRate > 0.0 ? fSampleRate : 44100.0;
    // Attenuation works out to about 0.99312. At 44100 Hz, recovery is 10 to the power of 18 /
    // 441000, about 1.000094.
    const float attenuation = float(std::pow(10.0, -0.003));
    const float recovery = float(std::pow(10.0, 18.0 / (0.5 * rate * 20.0)));
    // On failure, this returns before the process pointer is published.
    const OSStatus err = InitAGC(1.0f, 1.0f, attenuation, recovery, 0.5f, kTestLookAhead);
    if (err != noErr) return err;
    if (fSettings)
        if (auto* p = static_cast<PtrParm*>(fSettings->GetParameter(kTestProcessPtr))) p->SetPtrValue(this);
    return noErr;
}

void TestPlugProcess::DisposeBuffers()
{
    ExitAGC();
    if (fSettings)
        if (auto* p = static_cast<PtrParm*>(fSettings->GetParameter(kTestProcessPtr)))
            if (p->GetPtrValue() == this) p->SetPtrValue(nullptr);
}

void TestPlugProcess::Render(float** inputs, float** outputs, uint32_t frames)
{
    DenormalFlush flush;
    const float gain = fSettings ? fSettings->GetParamFloat(kTestGain) : 1.0f;
    for (int32_t c = 0; c < fNumOutputs; ++c) {
        // If there are fewer inputs than outputs, the last input feeds the extra outputs; both
        // variants have equal counts, so channel c reads input c.
        const float* in = inputs[c < fNumInputs ? c : fNumInputs - 1];
        float* out = outputs[c];
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = in[i] * gain;
    }
    // The gain control works on the outputs in place, after the gain stage.
    AGC(outputs, frames);
    // The gain control still runs when bypassed; bypass only overwrites its result with the
    // unprocessed inputs.
    if (IsBypassed())
        for (int32_t c = 0; c < fNumOutputs; ++c)
            std::memcpy(outputs[c], inputs[c < fNumInputs ? c : fNumInputs - 1], frames * sizeof(float));
}
