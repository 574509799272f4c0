// What Verrimond declares to its hosts: identity, the five channel layouts, the fixed latency, the 38
// public and 12 private parameters, the editor resources and the process factory.
#pragma once

#include "framework/core/KorrinEditorLink.h"
#include "framework/core/KorrinPlugInInfo.h"

class VerrimondPlugInInfo : public KorrinPlugInInfo
{
public:
    VerrimondPlugInInfo();
    ~VerrimondPlugInInfo() override;

    void GetName(char* out) override; // "Verrimond"
    int32_t GetNumVariants() override;
    int32_t GetNumInputs(int32_t variant) override;  // 1, 2, 4, 5, 6; 0 outside 0..4
    int32_t GetNumOutputs(int32_t variant) override; // as the inputs
    int32_t GetLatency(int32_t variant) override;    // 3072
    void GetVariantName(int32_t variant, char* out) override;
    OSType GetVariantID(int32_t variant) override;
    int32_t GetNumParameters(int32_t variant) override;
    int32_t GetNumPrivateParms(int32_t variant) override;
    KorrinParm* GetParameter(int32_t index) override;        // null outside 0..37
    KorrinParm* GetPrivateParameter(int32_t index) override; // null outside 0..11
    int32_t GetAboutID() override;                           // 5000
    int32_t GetMainDLOG_ID(int32_t variant) override;        // 129
    int32_t GetBackgroundPictID(int32_t variant) override;   // 2000
    KorrinProcess* MakeProcess(int32_t variant) override;    // null outside 0..4
    int32_t WantsToSaveChunks(int32_t variant) override;
    int32_t GetCategory() override;

private:
    int32_t fVerrimondAboutID = 5000; // its own; the base field keeps -1
    KnobPictureHolder fKnobPictures;  // the first description alive loads them, the last frees them
};

// 1 when the processor has a vector unit as the system query reports it, and also when the query
// is not available (every processor this builds for has one); 0 only for a PowerPC without one.
int32_t VerrimondAltivecFlag();
