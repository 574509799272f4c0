/*
 * The fixture plug-in's description and process. The description ties parameters to panel items,
 * and its factories honour environment switches. ReceiveMidi stores note-on offsets and moves
 * parameters from controllers. Render adds the stored marks after the normal render and then
 * clears them.
 */
#include "MasFixturePlugin.h"

#include "framework/core/KorrinSettings.h"

#include <cstdlib>
#include <new>

MasFixtureInfo::MasFixtureInfo()
{
    fWantsMidi = 1;
}

// The test panel's controls: the slider (10) drives Gain, the text field (12) Steps, the box (13) Mode.
KorrinParm* MasFixtureInfo::GetParameter(int32_t index)
{
    KorrinParm* p = TestPlugInInfo::GetParameter(index);
    if (!p) return nullptr;
    if (index == kTestGain) p->SetRelatedPellan(10);
    if (index == kTestSteps) p->SetRelatedPellan(12);
    if (index == kTestMode) p->SetRelatedPellan(13);
    return p;
}

KorrinProcess* MasFixtureInfo::MakeProcess(int32_t variant)
{
    // The switch is read on every call, so a test can set it between instances.
    if (std::getenv("MAS_FIXTURE_NO_PROCESS")) return nullptr;
    if (variant < 0 || variant >= GetNumVariants()) return nullptr;
    return new (std::nothrow) MasFixtureProcess;
}

OSStatus MasFixtureProcess::InitBuffers()
{
    if (std::getenv("MAS_FIXTURE_FAIL_INIT")) return -108;
    // Clears any marks queued before the buffers were made.
    fNumMarks = 0;
    return TestPlugProcess::InitBuffers();
}

void MasFixtureProcess::ReceiveMidi(unsigned char status, unsigned char data1, unsigned char data2,
                                    int32_t offset)
{
    // A note-on with velocity 0 is not marked, and marks past 64 in one slice are dropped.
    if ((status & 0xF0) == 0x90 && data2 > 0 && fNumMarks < kMaxMarks) fMarks[fNumMarks++] = offset;
    if ((status & 0xF0) != 0xB0 || !fSettings) return;
    // For example, v = 64 gives a gain of 1.0, and v = 127 gives about 1.98.
    const float gain = float(data2) / 64.0f;
    switch (data1) {
    case 20:
        fSettings->SetParamFloat(kTestGain, gain);
        break;
    case 21:
        fSettings->SetParamLong(kTestSteps, data2);
        break;
    case 22:
        fSettings->SetParamFloatWithForce(kTestGain, gain);
        break;
    case 23:
        if (KorrinParm* p = fSettings->GetParameter(kTestGain)) p->SetFloatValue(gain);
        break;
    default:
        break;
    }
}

void MasFixtureProcess::Render(float** inputs, float** outputs, uint32_t frames)
{
    TestPlugProcess::Render(inputs, outputs, frames);
    // Offsets outside this block are skipped. Marks are cleared after each block, so a note marks
    // only the block it arrived in.
    for (int m = 0; m < fNumMarks; ++m)
        if (fMarks[m] >= 0 && uint32_t(fMarks[m]) < frames)
            for (int32_t c = 0; c < fNumOutputs; ++c)
                outputs[c][fMarks[m]] += 1.0f;
    fNumMarks = 0;
}

KorrinPlugInInfo* CreatePlugInDescription()
{
    if (std::getenv("MAS_FIXTURE_NO_DESCRIPTION")) return nullptr;
    return new (std::nothrow) MasFixtureInfo;
}
