// Process types: one entry of a group's table that the host can instantiate. A type names itself,
// its rates, stem formats and gestalts, and makes processes through the creator attached to it.
// Host main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/digidesign/FicTypes.h"

class CEffectProcess;
class CProcessGroup;

using EffectProcessCreator = CEffectProcess* (*)();

class CProcessType
{
public:
    virtual ~CProcessType();
    // 1 in *result for a selector added with AddGestalt, else an error.
    virtual ComponentResult Gestalt(OSType selector, int32_t* result);
    // Calls the creator, hands the process its type, rate and stream counts, runs its EffectInit;
    // on an error deletes the process and returns the error.
    virtual ComponentResult InstantiateProcess(CEffectProcess** result);

    OSType GetTypeID() const { return fTypeID; }
    OSType GetProductID() const { return fProductID; }
    uint32_t GetCategory() const { return fCategory; }
    bool IsAS() const { return fIsAS; }
    const char* GetTypeName() const { return fName; }
    int32_t GetSampleRateSupport() const { return fRates; }
    int32_t GetInputStem() const { return fInputStem; }
    int32_t GetOutputStem() const { return fOutputStem; }
    const std::vector<OSType>& GetGestalts() const { return fGestalts; }
    void SetGroup(CProcessGroup* group) { fGroup = group; }

protected:
    CProcessType(OSType typeID, OSType productID, uint32_t category, bool isAS);

    OSType fTypeID;
    OSType fProductID;
    uint32_t fCategory;
    bool fIsAS;
    char fName[64] = {};
    int32_t fRates = 0;
    int32_t fInputStem = -1;
    int32_t fOutputStem = -1;
    std::vector<OSType> fGestalts;
    EffectProcessCreator fCreator = nullptr;
    CProcessGroup* fGroup = nullptr;
};

class CEffectType : public virtual CProcessType
{
public:
    void DefineTypeNames(const char* names);
    void DefineSampleRateSupport(int32_t rates);
    void DefineStemFormats(int32_t input, int32_t output, int32_t aux);
    void AttachEffectProcessCreator(EffectProcessCreator creator, void* reserved);
    void AddGestalt(OSType selector);

protected:
    CEffectType(OSType typeID, OSType productID, uint32_t category, bool isAS);
};

class CEffectTypeRTAS : public CEffectType
{
public:
    CEffectTypeRTAS(OSType typeID, OSType productID, uint32_t category);
};

class CEffectTypeAS : public CEffectType
{
public:
    CEffectTypeAS(OSType typeID, OSType productID, uint32_t category);
};
