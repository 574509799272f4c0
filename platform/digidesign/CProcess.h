// Processes: one plug-in instance as the library sees it. CProcess holds the controls, the automation
// calls to the host, the chunk, page-table and view hooks; CEffectProcess adds the type, rate and
// channel counts; the RTAS and AS classes add the two render paths; CEffectProcessMIDI the MIDI
// log-in.
//
// Threads: RenderAudio and ProcessAudio on the host's audio (or offline) thread; everything else on
// its main thread, except the MIDI delivery (DirectMidi.h).
#pragma once

#include <cstdint>
#include <map>

#include "platform/digidesign/FicTypes.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/QuickDraw.h"

class CPluginControl;
class CProcessType;
class CDialogView;
struct CEffectMIDIWorld;

class CProcess
{
public:
    CProcess();
    virtual ~CProcess(); // deletes the controls

    // Called once by the type after creation; an error makes the library delete the process.
    virtual ComponentResult EffectInit();

    // ---- controls ----
    void AddControl(CPluginControl* control); // owned; its index comes from its record
    CPluginControl* GetControl(int32_t index);
    int32_t GetNumControls() const;
    void SetMasterBypassControlIndex(int32_t index) { fMasterBypass = index; }
    int32_t GetMasterBypassControlIndex() const { return fMasterBypass; }
    // To the host's automation; the host echoes UpdateControlValue and UpdateControlGraphic
    // synchronously unless the control's lane plays automation.
    ComponentResult SetControlValue(int32_t index, int32_t value);
    ComponentResult TouchControl(int32_t index);
    ComponentResult ReleaseControl(int32_t index);
    // The library's part: bookkeeping only (never SetValue).
    virtual ComponentResult UpdateControlValue(int32_t index, int32_t value);
    virtual ComponentResult UpdateControlGraphic(int32_t index, int32_t value);
    virtual ComponentResult GetNumChanges(int32_t* result);
    virtual ComponentResult ChooseControl(Point where, int32_t* result);
    void DoTokenIdle();
    int32_t GetSampleRate() const { return fSampleRate; } // integer, as the host gives it

    // ---- chunks ----
    virtual ComponentResult GetNumChunks(int32_t* count);
    virtual ComponentResult GetIndexedChunkID(int32_t index, OSType* id);
    virtual ComponentResult GetChunkSize(OSType id, int32_t* size);
    virtual ComponentResult GetChunk(OSType id, SFicPlugInChunk* chunk);
    virtual ComponentResult SetChunk(OSType id, SFicPlugInChunk* chunk);
    virtual ComponentResult CompareActiveChunk(SFicPlugInChunk* chunk, Boolean* equal);
    virtual ComponentResult DescribeChunk(OSType id, unsigned char* name);
    // The length of the block the host handed to SetChunk or CompareActiveChunk (the chunk's own size
    // field is never trusted beyond it); 0 outside those calls.
    int32_t GetChunkBlockLength() const { return fChunkBlockLength; }
    void SetChunkBlockLength(int32_t length) { fChunkBlockLength = length; }

    // ---- control surfaces ----
    virtual int32_t GetNumControlPages(OSType table, int16_t perPage);
    virtual int32_t GetControlForPage(OSType table, int16_t perPage, int32_t page, int32_t slot);
    virtual bool HasCustomizedPageTable(OSType table, int16_t perPage);

    // ---- view ----
    virtual CDialogView* CreateCPlugInView();
    virtual void DoIdle(EventRecord* event);
    // The view the library made for this process (null when none is open).
    CDialogView* GetView() const { return fView; }
    void SetView(CDialogView* view) { fView = view; }

    // Set by the library at instantiation.
    void AttachInstance(CProcessType* type, int32_t sampleRate, int32_t inputs, int32_t outputs);
    DgInstance* GetInstanceHandle() { return reinterpret_cast<DgInstance*>(this); }

protected:
    CProcessType* fType = nullptr;
    int32_t fSampleRate = 0;
    int32_t fStreamInputs = 0;
    int32_t fStreamOutputs = 0;

private:
    std::map<int32_t, CPluginControl*> fControls;
    int32_t fMasterBypass = 0;
    CDialogView* fView = nullptr;
    int32_t fChunkBlockLength = 0;
};

class CEffectProcess : public virtual CProcess
{
public:
    // The stream counts the host instantiated with (AS), and the type's channel counts.
    int32_t GetNumAudioInputs() const { return fStreamInputs; }
    int32_t GetNumAudioOutputs() const { return fStreamOutputs; }
    int32_t GetNumInputs() const { return fStreamInputs; }
    int32_t GetNumOutputs() const { return fStreamOutputs; }
    CProcessType* GetProcessType() const { return fType; }
    virtual int32_t GetBufferSize();
    virtual ComponentResult GetDelaySamplesLong(int32_t* result);
};

// The MIDI log-in of a process: a client in the host's MIDI world.
class CEffectProcessMIDI : public virtual CEffectProcess
{
public:
    ~CEffectProcessMIDI() override;
    // Logs in under a node name; the world then exists for delivery nodes.
    ComponentResult LogInToMIDI(const char* nodeName);
    CEffectMIDIWorld* GetMIDIWorld() const { return fWorld; }
    // The library's own delivery path (a node without a callback).
    virtual ComponentResult HandleDirectMidiEvent(DirectMidiPacket* packet);

private:
    CEffectMIDIWorld* fWorld = nullptr;
};

class CEffectProcessRTAS : public virtual CEffectProcess
{
public:
    // One host quantum, on the host's own buffers (audio thread).
    virtual void RenderAudio(float** inputs, float** outputs, int32_t frames) = 0;
};

class CEffectProcessAS : public virtual CEffectProcess
{
public:
    // One offline request (offline thread): the connections hold the buffers and counts. Returns the
    // number of samples of the request.
    virtual int32_t ProcessAudio(bool flag) = 0;
    // The connection i of this request, or null.
    DgConnection* GetInputConnection(int32_t i);
    DgConnection* GetOutputConnection(int32_t i);
    // Set by the library for the length of one ProcessAudio call.
    void SetConnections(DgConnection* inputs, int32_t numInputs, DgConnection* outputs, int32_t numOutputs);

private:
    DgConnection* fInputConnections = nullptr;
    DgConnection* fOutputConnections = nullptr;
    int32_t fNumInputConnections = 0;
    int32_t fNumOutputConnections = 0;
};
