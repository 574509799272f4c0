// What the granular plug-in declares to its hosts: identity, the six channel layouts, the 18 public
// and 7 private parameters, the editor resources and the process factory.
#pragma once

#include "framework/core/KorrinEditorLink.h"
#include "framework/core/KorrinPlugInInfo.h"

#include <cstdint>

class DrennicPlugInInfo : public KorrinPlugInInfo
{
public:
    DrennicPlugInInfo();
    ~DrennicPlugInInfo() override;

    void GetName(char* out) override;                         // "Drennic"
    int32_t GetNumVariants() override;                        // 6
    int32_t GetNumInputs(int32_t variant) override;           // 0 outside 0..5
    int32_t GetNumOutputs(int32_t variant) override;          // 0 outside 0..5
    int32_t GetLatency(int32_t variant) override;             // 0
    void GetVariantName(int32_t variant, char* out) override; // "Drennic"
    OSType GetVariantID(int32_t variant) override;            // the variant itself
    int32_t GetNumParameters(int32_t variant) override;       // 18
    int32_t GetNumPrivateParms(int32_t variant) override;     // 7
    KorrinParm* GetParameter(int32_t index) override;         // null outside 0..17
    KorrinParm* GetPrivateParameter(int32_t index) override;  // IDs 18..24; null outside 0..6
    int32_t GetMainDLOG_ID(int32_t variant) override;         // 128
    int32_t GetBackgroundPictID(int32_t variant) override;    // 2090
    KorrinProcess* MakeProcess(int32_t variant) override;     // a new DrennicProcess; null outside 0..5
    int32_t WantsToSaveChunks(int32_t variant) override;      // true
    int32_t GetCategory() override;                           // 0

private:
    KnobPictureHolder fKnobPictures; // the first description alive loads them, the last frees them
};
