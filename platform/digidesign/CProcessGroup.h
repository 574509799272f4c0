// Process groups: the object that stands for one loaded plug-in. The adapter supplies
// CProcessGroup::CreateProcessGroup; the library calls it at load, then CreateEffectTypes, and deletes
// the group at unload. Host main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/digidesign/FicTypes.h"

class CProcessType;
class CEffectProcess;

class CProcessGroupInterface
{
public:
    virtual ~CProcessGroupInterface();
    // The library's part of an instantiation: checks the type exists (kFicUnknownTypeErr otherwise).
    virtual ComponentResult InstantiateProcess(OSType typeID, CEffectProcess** result);
    CProcessType* GetProcessTypeFromOSType(OSType typeID);

protected:
    std::vector<CProcessType*> fTypes; // owned, in the order they were added
};

class CProcessGroup : public CProcessGroupInterface
{
public:
    CProcessGroup();
    ~CProcessGroup() override;

    // Defined by the adapter: a new group, or null when the plug-in declines to load.
    static CProcessGroup* CreateProcessGroup();

    virtual void CreateEffectTypes() = 0;
    virtual ComponentResult Gestalt(OSType type, OSType selector, int32_t* result);
    virtual void CreateFicObjects();
    virtual void FreeFicObjects();
    void RestoreResourceFile(int16_t file);

    // The library's bookkeeping, for the host and the tests.
    int32_t GetNumTypes() const { return int32_t(fTypes.size()); }
    CProcessType* GetType(int32_t index) const;
    int32_t CountFicObjects() const { return fFicObjects; }

    // Rate and stream counts of the instantiation in progress (set by the library before it calls
    // InstantiateProcess; the types hand them to the new process).
    int32_t fPendingRate = 0;
    int32_t fPendingInputs = 0;
    int32_t fPendingOutputs = 0;

protected:
    int32_t fFicObjects = 0;
};

class CEffectGroup : public virtual CProcessGroup
{
public:
    // Texts end each form with a newline ("Long\nShort\n").
    void DefineManufacturerNamesAndID(const char* names, OSType manufacturerID);
    void DefinePlugInNamesAndVersion(const char* names, int32_t version);
    void AddEffectType(CProcessType* type); // takes ownership; keeps the order
    ComponentResult Gestalt(OSType type, OSType selector, int32_t* result) override;

    const char* GetManufacturerNames() const { return fManufacturerNames; }
    OSType GetManufacturerID() const { return fManufacturerID; }
    const char* GetPlugInNames() const { return fPlugInNames; }
    int32_t GetVersion() const { return fVersion; }

private:
    char fManufacturerNames[64] = {};
    OSType fManufacturerID = 0;
    char fPlugInNames[64] = {};
    int32_t fVersion = 0;
};

// A group whose processes may take MIDI: two MIDI-node hooks, no-ops here.
class CEffectGroupMIDI : public virtual CEffectGroup
{
public:
    virtual void CreateMIDINodes() {}
    virtual void DisposeMIDINodes() {}
};
