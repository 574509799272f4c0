// A simulated Digidesign host (RTAS and AS): loads a deliverable's module with dlopen, calls its real
// entry (NewMachOPlugIn) and drives the library's routine table as the host engine would: the type
// table, instantiation at integer rates (stream counts for AS), real-time rendering per quantum
// against a scripted transport, offline requests of any length, automation lanes with the
// synchronous echo the library gives, chunks handed out in 0xAA-filled blocks, MIDI packets, control
// surface queries and views drawn into offscreen ports of the module.
//
// One RtasHost loads one module at a time. Every call comes from the thread that owns the host (which
// plays main, audio and offline thread in turn), except SendMidi, which may come from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/digidesign/DigiPlugInABI.h"

class RtasHost
{
public:
    // What the transport reports. Ticks: 960000 per quarter note.
    struct Transport {
        double tempo = 120.0;
        int64_t ticks = 0;
        bool playing = false;
        bool advance = true; // ticks move on with each quantum rendered; false: frozen
    };

    enum class LaneMode { Off, Read, Write, Touch };

    class Instance;

    RtasHost();
    ~RtasHost(); // deletes every instance (views first), then unloads
    RtasHost(const RtasHost&) = delete;
    RtasHost& operator=(const RtasHost&) = delete;

    // A bundle folder (build/bundles/<name>/) or its module. False and a text when it does not load,
    // has no entry, or the plug-in declines.
    bool Load(const std::string& path, std::string* error);
    // The same through entries linked into the calling program (tests of the adapter itself).
    bool LoadEntry(DgNewMachOPlugInFn entry, DgCloseMachOPlugInFn close, std::string* error);
    void Unload();
    bool IsLoaded() const { return fRoutines != nullptr; }
    const DgRoutines* Routines() const { return fRoutines; }

    std::vector<DgTypeInfo> Types() const;
    int32_t GroupGestalt(uint32_t selector, int32_t* result) const;

    // Host settings answered to the library.
    bool variableQuanta = true;                          // FicGestalt('vqta')
    int32_t maximumQuantum = 1024;                       // FicGetMaximumRTASQuantum
    int32_t initFicError = 0;                            // what InitFic answers
    void (*xcmdHook)(int32_t, int32_t, void*) = nullptr; // installed at Load
    Transport transport;

    // A process of the type at an integer rate (AS: with stream counts). Null and the error in
    // *error when the library refuses.
    Instance* Instantiate(uint32_t typeID, int32_t sampleRate, int32_t* error = nullptr, int32_t inputs = 0,
                          int32_t outputs = 0);
    void Delete(Instance* instance); // its view first
    // As a host that leaves the view to the library: the process is deleted with its view still open.
    void DeleteWithViewOpen(Instance* instance);
    Instance* Find(DgInstance* handle);

    // What happened at the host, in order: "touch i", "set i v", "update i v", "graphic i", "release i",
    // "tokenIdle", "xcmd".
    std::vector<std::string> log;
    int32_t initFicCalls = 0;

    // The module's own system, for views and scripts.
    void UseSimulatedClock() const;
    void AdvanceTicks(uint32_t ticks) const;

private:
    static int32_t CbInitFic(void* host);
    static int32_t CbGestalt(void* host, uint32_t selector);
    static int32_t CbMaxQuantum(void* host);
    static void CbSetControlValue(void* host, DgInstance* process, int32_t index, int32_t value);
    static void CbTouch(void* host, DgInstance* process, int32_t index);
    static void CbRelease(void* host, DgInstance* process, int32_t index);
    static void CbTokenIdle(void* host, DgInstance* process);
    static double CbTempo(void* host);
    static int64_t CbTicks(void* host);
    static int32_t CbPlaying(void* host);

    void* fModule = nullptr;
    DgCloseMachOPlugInFn fClose = nullptr;
    const DgRoutines* fRoutines = nullptr;
    DgHostCallbacks fCallbacks{};
    std::vector<std::unique_ptr<Instance>> fInstances;
};

class RtasHost::Instance
{
public:
    Instance(RtasHost* host, DgInstance* handle, const DgTypeInfo& type, int32_t rate, int32_t inputs,
             int32_t outputs);
    ~Instance();

    DgInstance* Handle() const { return fHandle; }
    const DgTypeInfo& Type() const { return fType; }
    int32_t SampleRate() const { return fRate; }
    int32_t Inputs() const { return fInputs; }
    int32_t Outputs() const { return fOutputs; }

    // ---- rendering ----
    int32_t Latency() const;    // GetDelaySamplesLong
    int32_t BufferSize() const; // the process's block size
    // One RTAS quantum on the caller's buffers; the transport moves on by `frames` when it advances.
    void Render(float** inputs, float** outputs, int32_t frames);
    // Renders any length as the host would: quanta of the process's buffer size. The arrays hold
    // numInputs and numOutputs channels.
    void RenderLong(float** inputs, int32_t numInputs, float** outputs, int32_t numOutputs, int32_t frames);
    // One AS request: the connections point at the caller's buffers; returns the plug-in's answer and
    // the counts it left in the connections.
    int32_t ProcessOffline(float** inputs, float** outputs, int32_t length, bool flag,
                           std::vector<int32_t>* outputCounts = nullptr,
                           std::vector<int32_t>* inputCounts = nullptr);

    // ---- controls and automation ----
    int32_t NumControls() const;
    int32_t BypassIndex() const;
    bool Info(int32_t index, DgControlInfo* out) const;
    std::string Name(int32_t index, int32_t length) const;
    std::string ValueText(int32_t index, int32_t value, int32_t max = 31) const;
    int32_t Value(int32_t index) const;
    // A lane per control. Write and Touch record what the plug-in sets (with the sample position);
    // Read plays: the plug-in's sets are not echoed.
    void SetLaneMode(int32_t index, LaneMode mode) { fModes[index] = mode; }
    LaneMode GetLaneMode(int32_t index) const;
    struct Point {
        int64_t position;
        int32_t value;
    };
    const std::vector<Point>& Lane(int32_t index) { return fLanes[index]; }
    // Plays one value of a lane (or any automation) into the process, as the host engine does.
    void Automate(int32_t index, int32_t value);
    int32_t NumChanges() const;
    int64_t Position() const { return fPosition; }

    // ---- chunks ----
    std::vector<uint8_t> SaveChunk(uint32_t id = 0x746F746C); // 'totl', in a 0xAA-filled block
    int32_t RestoreChunk(const std::vector<uint8_t>& chunk, uint32_t id = 0x746F746C);
    int32_t CompareChunk(const std::vector<uint8_t>& chunk, bool* equal);
    std::string DescribeChunk(uint32_t id = 0x746F746C);

    // ---- MIDI (any thread) ----
    int32_t SendMidi(uint8_t status, uint8_t data1, uint8_t data2);

    // ---- control surfaces ----
    bool HasTable(uint32_t table, int16_t perPage);
    int32_t NumPages(uint32_t table, int16_t perPage);
    int32_t ControlForPage(uint32_t table, int16_t perPage, int32_t page, int32_t slot);
    int32_t ChooseControl(int16_t v, int16_t h);

    // ---- the view ----
    // Creates the view, asks its size, makes an offscreen port of that size and gives it the port.
    bool OpenView();
    bool HasView() const { return fView != nullptr; }
    void Size(int16_t* width, int16_t* height) const;
    void Draw();
    // A click at a local point: the down reaches the view, the drag and the up are posted to the
    // module's queue `holdTicks` later at `to` (the same point when null).
    int32_t Click(int16_t v, int16_t h, uint32_t modifiers = 0, const int16_t* toVH = nullptr,
                  uint32_t holdTicks = 2);
    bool Key(char c, uint32_t modifiers = 0);
    void Idle();        // the view's DoIdle, then the process's
    void RemovePort();  // SetViewPort(null)
    void RestorePort(); // the port again
    void CloseView();   // deletes the view (before the process, as the host does)
    bool WritePNG(const std::string& path) const;
    uint32_t Pixel(int16_t h, int16_t v) const;

private:
    friend class RtasHost;
    void Record(int32_t index, int32_t value);

    RtasHost* fHost;
    DgInstance* fHandle;
    DgTypeInfo fType;
    int32_t fRate, fInputs, fOutputs;
    int64_t fPosition = 0;
    std::map<int32_t, LaneMode> fModes;
    std::map<int32_t, std::vector<Point>> fLanes;
    DgView* fView = nullptr;
    void* fPort = nullptr;
    int16_t fWidth = 0, fHeight = 0;
    std::vector<DgConnection> fInConnections, fOutConnections;
};
