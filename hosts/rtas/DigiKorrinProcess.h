// The process adapter: binds one plug-in instance to the Digidesign library. EffectInit picks the
// variant, makes the host object with its description and settings, publishes every public parameter
// as a library control and makes the framework process; the render paths feed the host's tempo and
// transport into the process's context (DoSync) and run it. Chunks (DigiKorrinChunk.cpp), control
// surfaces (DigiKorrinPages.cpp) and the view (DigiKorrinView) are further operations of this class.
//
// Threads: EffectInit, controls, chunks, pages, view and idle on the host's main thread; the render
// paths (RTASKorrinELProcess, ASKorrinELProcess), DoSync and DrainMidi on its audio or offline
// thread; the MIDI callbacks on its MIDI thread, which only queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/KorrinMailbox.h"
#include "hosts/rtas/DigiMidiQueue.h"
#include "platform/digidesign/CProcess.h"
#include "platform/digidesign/DirectMidi.h"

class DigiKorrinHost;
class DigiKorrinView;
class KorrinParm;
class KorrinPageTable;
class KorrinProcess;

// One control the process publishes: the parameter and its 1-based control index.
struct HTDMParmControlStruct {
    KorrinParm* parm;
    int32_t index;
};

class DigiKorrinProcess : public virtual CEffectProcessMIDI,
                          public virtual CEffectProcess,
                          public virtual CProcess
{
public:
    DigiKorrinProcess();
    ~DigiKorrinProcess() override;

    // ---- host main thread ----
    ComponentResult EffectInit() override;
    ComponentResult UpdateControlGraphic(int32_t index, int32_t value) override;
    CDialogView* CreateCPlugInView() override;
    ComponentResult GetNumChanges(int32_t* result) override;
    void DoIdle(EventRecord* event) override;
    ComponentResult ChooseControl(Point where, int32_t* result) override;
    void IncreaseNumChanges() { fNumChanges.fetch_add(1, std::memory_order_relaxed); }
    // Gives every control the value its parameter has now, where a chunk, the editor or the process
    // changed the parameter past the control; a parameter the editor touches keeps its control. No
    // parameter is set again and nothing is sent to the host (it reads the values through the
    // controls); an open view is redrawn. True when a control's value changed.
    bool ShowParameters();
    // The same for the control of one parameter ID, also while the editor touches it (the editor's own
    // value). True when its value changed.
    bool ShowParameter(uint32_t id);
    // Tells the library what the renders posted to the host object's mailbox since the last call, each
    // parameter with the value the process reads now. An edit the process made through the settings
    // (DigiKorrinHost::Put) is handed over as the editor's changes are: the library records and echoes
    // it. A parameter the process set directly only has its control show the new value (nothing
    // recorded); while the editor touches it, that waits for the first call after the release. Does
    // nothing on the render thread.
    void SendDeferredControlValues();

    // Chunks (DigiKorrinChunk.cpp).
    ComponentResult CompareActiveChunk(SFicPlugInChunk* chunk, Boolean* equal) override;
    ComponentResult DescribeChunk(OSType id, unsigned char* name) override;
    ComponentResult GetChunkSize(OSType id, int32_t* size) override;
    ComponentResult GetChunk(OSType id, SFicPlugInChunk* chunk) override;
    ComponentResult SetChunk(OSType id, SFicPlugInChunk* chunk) override;
    ComponentResult GetIndexedChunkID(int32_t index, OSType* id) override;
    ComponentResult GetNumChunks(int32_t* count) override;
    static const char* OSType2String(OSType code);

    // Control surfaces (DigiKorrinPages.cpp).
    bool DoWeHaveAValidPageTable(OSType table, int16_t perPage);
    bool CreatePageTable(OSType table, int16_t perPage);
    bool HasCustomizedPageTable(OSType table, int16_t perPage) override;
    int32_t GetNumControlPages(OSType table, int16_t perPage) override;
    int32_t GetControlForPage(OSType table, int16_t perPage, int32_t page, int32_t slot) override;

    // The one mapping between parameters and library controls: a parameter ID (or a public index,
    // which equals it) 0..n-1 gives ID + 1, 'byps' the bypass control, anything else (-1, '____', an ID
    // with no control) 0.
    int32_t ControlIndexFromParmID(uint32_t id) const;

    bool IsInitialised() const { return fInitialised.load(std::memory_order_acquire); }
    DigiKorrinHost* GetDigiHost() const { return fHost; }
    KorrinProcess* GetKorrinProcess() const;
    int32_t GetBypassControlIndex() const { return fBypassIndex; }
    int32_t GetPresetVariant() const { return fVariant; }
    int32_t GetChosenVariant() const { return fChosenVariant; }

    // ---- MIDI thread ----
    ComponentResult HandleDirectMidiEvent(DirectMidiPacket* packet) override;
    void ReceiveMidi(DirectMidiPacket* packet);
    static void KorrinDirectMIDINodeCallback(int32_t flag, DirectMidiPacket* packet, void* refCon);
    static void KorrinDirectMIDICallback(int32_t flag, DirectMidiPacket* packet, void* refCon, void* extra);

    // ---- audio or offline thread ----
    // Tempo, tick position and transport into the framework process's context for `frames` frames.
    void DoSync(int32_t frames);
    // Hands the queued MIDI messages to the framework process.
    void DrainMidi();
    // True on the thread inside one of this process's render calls right now, as the host object's
    // mailbox marks it (any thread may ask).
    bool OnRenderThread() const;

    // The block size of the subclass (RTAS quantum or 32; AS 256).
    int32_t GetBufferSize() override = 0;

protected:
    void SignInToMidi();
    void SignOutOfMidi();
    // Renders through the framework process, silence without one.
    void RenderProcess(float** inputs, float** outputs, int32_t frames);
    // The host object's mailbox, whose RenderScope each render call opens; null before EffectInit
    // made the host object.
    KorrinMailbox* GetMailbox() const;

    int32_t fVariant = -1; // preset by the real-time type; -1: from the stream counts
    int32_t fChosenVariant = -1;
    float** fInputs = nullptr; // tracked memory: the offline path's channel buffers
    float** fOutputs = nullptr;
    int32_t fNumInputs = 0;
    int32_t fNumOutputs = 0;
    int32_t fBufferSize = 0;

private:
    void FreeBuffers();
    void MakeControls();

    DigiKorrinHost* fHost = nullptr;
    std::atomic<bool> fInitialised{false}; // writer: EffectInit and destructor; readers: any thread
    std::atomic<int32_t> fNumChanges{0};   // writers: main thread; reader: the host
    std::vector<HTDMParmControlStruct> fControlList;
    PlugInControl* fRecords = nullptr;
    int32_t fNumRecords = 0;
    int32_t fBypassIndex = -1;
    // The settings' value revision when the controls were last brought up to date, and whether a
    // touched parameter's control was left behind then (host main thread).
    uint32_t fShownRevision = 0;
    bool fShowPending = false;
    bool fSignedIn = false;
    bool fWantsMidi = false;
    // DoSync's state (audio thread only).
    double fTempo = 120.0;
    int64_t fLastTicks = INT64_MIN;
    int64_t fCarriedTicks = 0;
    CEffectMIDITransport fTransport;
    CEffectMIDIDirectDeliveryNode* fMidiNode = nullptr;
    DirectMidiClient fMidiClient = nullptr;
    DigiMidiQueue fMidiQueue;
    KorrinPageTable* fCurrentPageTable = nullptr;
};
