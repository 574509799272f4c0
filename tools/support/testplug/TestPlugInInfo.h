// The test plug-in: one parameter of every kind, a pass-through process with a gain and the shared
// gain control, variants 1 -> 1 and 2 -> 2. Built into the test-only bundles and run by the demo.
#pragma once

#include <cstdint>

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/SolvaneProcess.h"

enum : uint32_t {
    kTestGain = 0,  // FloatParm 0..2, automatable
    kTestSteps = 1, // LongParm 1..24, linear integer
    kTestMode = 2,  // SwitchParm
    kTestLabel = 3, // CStringParm
    kTestFile = 4,  // FileSpecParm
    kTestMemo = 5,  // CustomDataParm carrying 64 bytes
    kTestNumParameters = 6,
    kTestProcessPtr = 100, // private PtrParm: the process, for an editor
};

constexpr int32_t kTestLookAhead = 300;

// 64 bytes of custom data that travel with the state.
class TestMemoParm : public CustomDataParm
{
public:
    explicit TestMemoParm(uint32_t id) : CustomDataParm(id) {}
    int32_t GetDataSize() override { return int32_t(sizeof(fBytes)); }
    uint32_t GetCustomData(void* buffer, uint32_t& size) override;
    void SetCustomData(const void* data, uint32_t size) override;
    bool HasStrings() override { return false; }

private:
    unsigned char fBytes[64] = {};
};

class TestPlugInInfo : public KorrinPlugInInfo
{
public:
    TestPlugInInfo();
    void GetName(char* out) override;
    int32_t GetNumVariants() override { return 2; }
    int32_t GetNumInputs(int32_t variant) override;
    int32_t GetNumOutputs(int32_t variant) override;
    int32_t GetLatency(int32_t) override { return kTestLookAhead; }
    void GetVariantName(int32_t variant, char* out) override;
    OSType GetVariantID(int32_t variant) override;
    int32_t GetNumParameters(int32_t) override { return kTestNumParameters; }
    int32_t GetNumPrivateParms(int32_t) override { return 1; }
    KorrinParm* GetParameter(int32_t index) override;
    KorrinParm* GetPrivateParameter(int32_t index) override;
    KorrinProcess* MakeProcess(int32_t variant) override;
    int32_t WantsToSaveChunks(int32_t) override { return 1; }
};

// Pass-through times "Gain", then the gain control (300 samples of look-ahead); bypassed, the
// outputs carry the inputs undelayed.
class TestPlugProcess : public SolvaneProcess
{
public:
    ~TestPlugProcess() override;
    OSStatus InitBuffers() override;
    void DisposeBuffers() override;
    int32_t GetLatency() override { return kTestLookAhead; }

protected:
    void Render(float** inputs, float** outputs, uint32_t frames) override;
};
