/*
 * Describes the fixture plug-in to the framework and implements its audio process. FixtureInfo
 * answers the framework's queries about name, IDs, channel counts per variant and parameters, and
 * CreatePlugInDescription hands out a new FixtureInfo whose MakeProcess builds a FixtureProcess.
 * ReceiveMidi sets the count at once on a note-on, but for controllers it only stores the value in
 * an atomic. The next Render takes each stored value, applies it through the settings or the
 * parameter object, and then scales the audio by the current level.
 */
#include "VstFixturePlugin.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"

#include <cstring>

namespace
{
class FixtureInfo : public KorrinPlugInInfo
{
public:
    FixtureInfo()
    {
        fManufacturerID = FourCC("Test");
        fPlugInID = FourCC("Fxtr");
        fWantsMidi = 1;
    }
    void GetName(char* out) override { std::strcpy(out, "Fixture Effect"); }
    int32_t GetNumVariants() override { return 3; }
    // Variant 0 has 1 channel, variant 1 has 2 and variant 2 has 6; any other index yields 0, and
    // outputs mirror inputs.
    int32_t GetNumInputs(int32_t v) override { return v == 0 ? 1 : v == 1 ? 2 : v == 2 ? 6 : 0; }
    int32_t GetNumOutputs(int32_t v) override { return GetNumInputs(v); }
    int32_t GetNumParameters(int32_t) override { return 3; }
    int32_t GetNumPrivateParms(int32_t) override { return 1; }
    int32_t WantsToSaveChunks(int32_t) override { return 1; }
    // Each call allocates a new parameter object, so the caller owns the result; indices outside
    // 0..2 return nullptr before anything is allocated.
    KorrinParm* GetParameter(int32_t i) override
    {
        KorrinParm* p = nullptr;
        switch (i) {
        case 0:
            p = new FloatParm(0, 1.0f, 0.0f, 2.0f);
            p->SetParmName("Level");
            p->SetDataNature(kNatureContinuous);
            break;
        case 1:
            p = new LongParm(1, 8, 1, 24);
            p->SetParmName("Notch count");
            p->SetDataNature(kNatureLinearInt);
            break;
        case 2:
            p = new SwitchParm(2, 0);
            p->SetParmName("Invert");
            break;
        default:
            return nullptr;
        }
        // Only the switch at index 2 is kept out of automation; level and count stay automatable.
        p->SetAutomatable(i != 2);
        return p;
    }
    KorrinParm* GetPrivateParameter(int32_t i) override
    {
        if (i != 0) return nullptr;
        // The private flag takes id 3, after the public ids 0..2, and ranges over 0..1.
        auto* p = new LongParm(3, 0, 0, 1);
        p->SetParmName("Private");
        p->SetDataNature(kNaturePrivate);
        return p;
    }
    KorrinProcess* MakeProcess(int32_t) override { return new FixtureProcess; }
};
} // namespace

KorrinPlugInInfo* CreatePlugInDescription()
{
    return new FixtureInfo;
}

OSStatus FixtureProcess::InitBuffers()
{
    // The context is made only once and is kept across repeated InitBuffers calls; every call
    // refreshes its sample rate.
    if (!fContext) fContext = new KorrinContext;
    fContext->SetSampleRate(fSampleRate);
    return 0;
}

void FixtureProcess::DisposeBuffers() {}

void FixtureProcess::ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t)
{
    // A note-on with velocity 0 is skipped. Notes 48..71 map to counts 1..24, the count's whole
    // range.
    if (status == 0x90 && data2 > 0 && fSettings)
        if (KorrinParm* p = fSettings->GetParameter(1)) p->SetLongValue(int32_t(data1) - 47);
    // Each controller's data byte (0..127) waits here until Render consumes it.
    if (status == 0xB0 && data1 == 7) fPushLevel.store(data2);
    if (status == 0xB0 && data1 == 8) fPushCount.store(data2);
    if (status == 0xB0 && data1 == 9) fSetLevel.store(data2);
}

void FixtureProcess::Render(float** inputs, float** outputs, uint32_t frames)
{
    if (fSettings) {
        // exchange(-1) reads and clears in one step, so each stored value is applied in exactly
        // one render. For example, a controller 7 value of 32 gives a level of 0.5, and 127 gives
        // about 1.98.
        if (int32_t level = fPushLevel.exchange(-1); level >= 0)
            fSettings->SetParamFloat(0, float(level) / 64.0f);
        if (int32_t count = fPushCount.exchange(-1); count >= 0) fSettings->SetParamLongWithForce(1, count);
        if (int32_t level = fSetLevel.exchange(-1); level >= 0)
            if (KorrinParm* p = fSettings->GetParameter(0)) p->SetFloatValue(float(level) / 64.0f);
    }
    // Without settings the signal passes through unchanged, at level 1.
    float level = fSettings ? fSettings->GetParamFloat(0) : 1.0f;
    // One channel count serves both buffers, because every variant has as many outputs as inputs.
    for (int32_t c = 0; c < fNumOutputs; ++c)
        for (uint32_t i = 0; i < frames; ++i)
            outputs[c][i] = inputs[c][i] * level;
}
