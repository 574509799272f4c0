// The description of one plug-in: identity, variants (channel layouts), parameter factories, editor
// resources and the process factory. Each plug-in derives one class and defines
// CreatePlugInDescription.
//
// Text outputs (GetName, GetVariantName) write at most kKorrinTextSize bytes; the bounded forms take
// the caller's capacity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/KorrinParm.h"
#include "framework/core/Transceiver.h"
#include "platform/toolbox/MacTypes.h"

class KorrinHost;
class KorrinParm;
class KorrinProcess;
class KorrinPageTableList;

class KorrinPlugInInfo : public Transceiver
{
public:
    KorrinPlugInInfo();
    ~KorrinPlugInInfo() override; // deletes the page-table list

    virtual OSType GetPlugInID();
    virtual OSType GetManufacturerID();
    virtual void GetName(char* out);
    virtual int32_t GetNumVariants();
    virtual int32_t inputStemFormat(int32_t variant);  // 9
    virtual int32_t outputStemFormat(int32_t variant); // 9
    virtual int32_t GetNumInputs(int32_t variant);
    virtual int32_t GetNumOutputs(int32_t variant);
    virtual int32_t GetLatency(int32_t variant); // samples
    virtual void GetVariantName(int32_t variant, char* out);
    virtual OSType GetVariantID(int32_t variant); // kNoParmID ('____') in the base
    virtual int32_t GetNumParameters(int32_t variant);
    virtual int32_t GetNumPrivateParms(int32_t variant);
    // Factories: a new parameter with ID == index (the caller owns it), null for unknown indexes.
    virtual KorrinParm* GetParameter(int32_t index);
    virtual uint32_t GetParameterIDFromIndex(int32_t index); // kNoParmID when none is made
    virtual KorrinParm* GetPrivateParameter(int32_t index);
    virtual int32_t GetAboutID();
    virtual int32_t GetMainDLOG_ID(int32_t variant);
    virtual int32_t GetBackgroundPictID(int32_t variant);
    // A new, uninitialised process for the variant (the caller owns it and calls InitKorrinProcess).
    virtual KorrinProcess* MakeProcess(int32_t variant);
    virtual int32_t PlugWantsMidi();
    virtual int32_t PlugWantsSync();
    virtual int32_t PlugIsSynth();
    virtual int32_t WantsToSaveChunks(int32_t variant);
    virtual int32_t GetNiceVariant(int32_t a, int32_t b, int32_t c); // -1
    virtual void MemEstimate(int32_t* a, int32_t* b);                // writes 0 to both
    virtual int32_t GetVersion();                                    // 0x10000
    virtual int32_t GetCategory();

    void SetHost(KorrinHost* host) { fHost = host; }
    KorrinHost* GetHost() const { return fHost; }
    // Created on the first call with the page-table factory the plug-in names (its
    // CreatePageTableList) and kept (owned) until destruction; null when it names none.
    KorrinPageTableList* GetPageTableList();

    void GetNameBounded(char* out, size_t cap);
    void GetVariantNameBounded(int32_t variant, char* out, size_t cap);

protected:
    KorrinHost* fHost = nullptr;
    OSType fManufacturerID = 0;
    OSType fPlugInID = 0;
    int32_t fAboutID = -1;
    int32_t fWantsMidi = 0;
    int32_t fIsSynth = 0;
    int32_t fWantsSync = 0;
    // The plug-in's CreatePageTableList, set by a subclass whose plug-in has control-surface tables.
    KorrinPageTableList* (*fPageTableFactory)() = nullptr;
    KorrinPageTableList* fPageTableList = nullptr;
    bool fPageTableListMade = false;
};

// A new description of the plug-in this deliverable carries (the caller owns it), or null when the
// plug-in declines to run on this machine. Defined once per plug-in.
KorrinPlugInInfo* CreatePlugInDescription();
