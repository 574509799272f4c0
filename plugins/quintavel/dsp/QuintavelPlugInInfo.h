// What Quintavel declares to its hosts: identity, the twelve channel layouts, the twelve public and
// eleven private parameters, the editor resources and the process factory.
#pragma once

#include "framework/core/KorrinEditorLink.h"
#include "framework/core/KorrinPlugInInfo.h"

class QuintavelPlugInInfo : public KorrinPlugInInfo
{
public:
    QuintavelPlugInInfo();
    ~QuintavelPlugInInfo() override;

    void GetName(char* out) override; // "Quintavel"
    int32_t GetNumVariants() override;
    int32_t GetNumInputs(int32_t variant) override;  // 0 outside 0..11
    int32_t GetNumOutputs(int32_t variant) override; // 0 outside 0..11
    int32_t GetLatency(int32_t variant) override;
    void GetVariantName(int32_t variant, char* out) override;
    OSType GetVariantID(int32_t variant) override;
    int32_t GetNumParameters(int32_t variant) override;
    int32_t GetNumPrivateParms(int32_t variant) override;
    KorrinParm* GetParameter(int32_t index) override;        // null for index outside 0..11
    KorrinParm* GetPrivateParameter(int32_t index) override; // null for index outside 0..10
    int32_t GetAboutID() override;
    int32_t GetMainDLOG_ID(int32_t variant) override;
    int32_t GetBackgroundPictID(int32_t variant) override;
    KorrinProcess* MakeProcess(int32_t variant) override; // null outside 0..11
    int32_t WantsToSaveChunks(int32_t variant) override;
    int32_t GetCategory() override;

private:
    KnobPictureHolder fKnobPictures; // the first description alive loads them, the last frees them
};
