/*
 * Builds the fixture plug-in's description and its process, and hands what the host adapter told
 * the live process to tests through exported C functions. FixtureInfo describes three variants and
 * three parameter kinds beyond the test panel's, and MakeProcess makes a FixtureProcess for every
 * variant but 2. Each new FixtureProcess resets the module-wide probe. InitBuffers publishes its
 * settings in gLiveSettings and the destructor clears them, so the Touch and Put exports act only
 * between those two calls. Control changes 20 to 23 make the process change its own parameters.
 */
#include "AuFixturePlugin.h"

#include "TestPanel.h"
#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinSettings.h"
#include "hosts/audiounit/KorrinAUBase.h"
#include "platform/toolbox/ui/Controls.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Overwritten by each new FixtureProcess, so it holds only the latest process's recordings.
AuFixtureProbe gProbe{};
KorrinSettings* gLiveSettings = nullptr; // the live process's settings
int32_t gProcesses = 0;

class FixtureMemo : public CustomDataParm
{
public:
    explicit FixtureMemo(uint32_t id) : CustomDataParm(id) {}
    int32_t GetDataSize() override { return int32_t(sizeof fBytes); }
    uint32_t GetCustomData(void* buffer, uint32_t& size) override
    {
        // Copies at most the 64 stored bytes and returns the count copied: a size of 10 gives the
        // first 10 bytes and 10.
        const uint32_t n = size < sizeof fBytes ? size : uint32_t(sizeof fBytes);
        std::memcpy(buffer, fBytes, n);
        return n;
    }
    void SetCustomData(const void* data, uint32_t size) override
    {
        // A null payload or one of any size but 64 leaves the bytes as they were, yet the
        // parameter is still marked changed.
        if (data && size == sizeof fBytes) std::memcpy(fBytes, data, size);
        SetChanged(1);
    }
    bool HasStrings() override { return false; }

private:
    unsigned char fBytes[64] = {};
};

class FixtureContext : public KorrinContext
{
};

class FixtureProcess : public KorrinProcess
{
public:
    FixtureProcess()
    {
        ++gProcesses;
        // The reset comes first so that the -1 after it marks "no message yet", and processes is
        // restored from the module counter, which the reset does not touch.
        gProbe = AuFixtureProbe{};
        gProbe.midiStatus = -1;
        gProbe.processes = gProcesses;
    }
    ~FixtureProcess() override
    {
        DisposeBuffers();
        // Cleared so that the exports stop reaching into settings that go away with this process.
        gLiveSettings = nullptr;
    }
    OSStatus InitBuffers() override
    {
        // The context is made once and kept across repeated InitBuffers calls; only its sample
        // rate is refreshed.
        if (!fContext) fContext = new FixtureContext;
        fContext->SetSampleRate(fSampleRate);
        gProbe.sampleRate = fSampleRate;
        gLiveSettings = fSettings;
        return noErr;
    }
    int32_t GetLatency() override { return kFixtureLatency; }
    void ClearTails() override { ++gProbe.clearTails; }
    void ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2, int32_t) override
    {
        gProbe.midiStatus = status;
        gProbe.midiData1 = data1;
        gProbe.midiData2 = data2;
        KorrinSettings* settings = GetSettings();
        // Every message is recorded above, but only status 0xB0 exactly, a control change on the
        // first channel, acts, and only when settings exist.
        if (status != 0xB0 || !settings) return;
        // The ways a process changes its own parameters (see AuFixturePlugin.h).
        switch (data1) {
        case kFixtureSetLevel:
            // Writes to the parameter object itself, past the settings, unlike the three cases
            // below.
            if (KorrinParm* p = settings->GetParameter(testpanel::kLevel)) p->SetFloatValue(float(data2));
            break;
        case kFixturePutLevel:
            settings->SetParamFloat(testpanel::kLevel, float(data2));
            break;
        case kFixtureForceLevel:
            settings->SetParamFloatWithForce(testpanel::kLevel, float(data2));
            break;
        case kFixturePutSwitch:
            settings->SetParamLong(testpanel::kSwitch, int32_t(data2));
            break;
        default:
            break;
        }
    }

protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override
    {
        KorrinContext* c = GetContext();
        gProbe.tempo = c->GetTempo();
        gProbe.samplesToNextBeat = c->GetSamplesToNextBeat();
        gProbe.quarterFraction = c->GetQuarterPosFraction();
        gProbe.samplePosition = c->GetSamplePosition();
        gProbe.transportState = c->GetTransportState();
        gProbe.transportChanged = c->GetTransportChanged();
        ++gProbe.blocks;
        // Compared as unsigned, so largestBlock only grows while this process lives.
        if (frames > gProbe.largestBlock) gProbe.largestBlock = frames;
        // With no settings the gain is 1 and the input passes unchanged.
        const float gain = GetSettings() ? GetSettings()->GetParamFloat(testpanel::kGain) : 1.0f;
        for (int32_t ch = 0; ch < fNumOutputs; ++ch) {
            // Outputs past the last input reuse it: in variant 2 (1 in, 2 out), input 0 feeds both
            // outputs.
            const float* in = inputs[ch < fNumInputs ? ch : fNumInputs - 1];
            for (uint32_t i = 0; i < frames; ++i)
                outputs[ch][i] = in[i] * gain;
        }
    }
};

class FixtureInfo : public testpanel::TestPanelInfo
{
public:
    FixtureInfo()
    {
        fManufacturerID = FourCC("Kstv");
        fPlugInID = FourCC(AU_FIXTURE_ID);
        fWantsMidi = 1;
    }
    int32_t GetNumVariants() override { return 3; }
    // Variant 0 is 1 to 1, variant 1 is 2 to 2 and variant 2 is 1 to 2; any other index reports no
    // channels.
    int32_t GetNumInputs(int32_t v) override { return v == 1 ? 2 : v == 0 || v == 2 ? 1 : 0; }
    int32_t GetNumOutputs(int32_t v) override { return v == 0 ? 1 : v == 1 || v == 2 ? 2 : 0; }
    int32_t GetNumParameters(int32_t) override { return kFixtureNumParameters; }
    KorrinParm* GetParameter(int32_t index) override
    {
        KorrinParm* p = nullptr;
        switch (index) {
        case kFixtureLabel:
            p = new CStringParm(kFixtureLabel, "untitled");
            p->SetParmName("Label");
            return p;
        case kFixtureMemo:
            p = new FixtureMemo(kFixtureMemo);
            p->SetParmName("Memo");
            return p;
        case kFixtureFile:
            p = new FileSpecParm(kFixtureFile, nullptr);
            p->SetParmName("File");
            return p;
        default:
            return testpanel::TestPanelInfo::GetParameter(index);
        }
    }
    KorrinProcess* MakeProcess(int32_t variant) override
    {
        // Variant 2 is described but gets no process.
        return variant == 2 ? nullptr : new FixtureProcess;
    }
};
} // namespace

KorrinPlugInInfo* CreatePlugInDescription()
{
    // With std::nothrow a failed allocation returns null instead of throwing out of this entry
    // point.
    return new (std::nothrow) FixtureInfo;
}

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

FIXTURE_EXPORT void AuFixtureGetProbe(AuFixtureProbe* out)
{
    if (out) *out = gProbe;
}

FIXTURE_EXPORT int32_t AuFixtureInstances(void)
{
    return KorrinAUBase::fReferenceCount;
}

FIXTURE_EXPORT int32_t AuFixtureToolboxClasses(void)
{
    return SolvaneControls::CountClasses();
}

FIXTURE_EXPORT int32_t AuFixtureControls(void)
{
    return SolvaneControls::CountControls();
}

FIXTURE_EXPORT void AuFixtureTouch(uint32_t id, int32_t on)
{
    // Any nonzero on touches the parameter, and zero releases it.
    if (gLiveSettings) gLiveSettings->Override(id, on != 0);
}

FIXTURE_EXPORT void AuFixturePutLong(uint32_t id, int32_t value)
{
    if (gLiveSettings) gLiveSettings->SetParamLong(id, value);
}

FIXTURE_EXPORT void AuFixturePutFloat(uint32_t id, float value)
{
    if (gLiveSettings) gLiveSettings->SetParamFloat(id, value);
}

FIXTURE_EXPORT int32_t AuFixtureLog(char* out, int32_t capacity)
{
    std::string all;
    for (const std::string& line : testpanel::gLog)
        all += line + "\n";
    if (out && capacity > 0) {
        // Copies at most capacity - 1 bytes and always terminates them, while the full length is
        // returned: a 30-byte log and a capacity of 10 give 9 bytes, a zero, and 30.
        const size_t n = std::min<size_t>(all.size(), size_t(capacity - 1));
        std::memcpy(out, all.data(), n);
        out[n] = 0;
    }
    return int32_t(all.size());
}

FIXTURE_EXPORT void AuFixtureClearLog(void)
{
    testpanel::gLog.clear();
}

FIXTURE_EXPORT int32_t AuFixtureLastClickModifiers(void)
{
    return testpanel::gLastClickModifiers;
}
