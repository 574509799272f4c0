// The framework's host object for the VST 2 format: one per plug-in instance, made by the entry and
// deleted by effClose. It carries the instance's effect record, answers the host's dispatcher,
// converts parameters between the host's 0..1 and their own ranges, and renders.
//
// Threads: the dispatcher, the editor and state calls arrive on the host's main thread; the render
// entries (with the time information and MIDI events, which real hosts send from the audio thread)
// on its audio thread. Nothing here locks; the render path and effProcessEvents allocate nothing and
// call nothing of the host but audioMasterGetTime: what the process changes there reaches the host
// through the mailbox (KorrinHost::GetMailbox) from the next main-thread call.
#pragma once

#include "framework/core/KorrinHost.h"
#include "platform/vst/VstInterface.h"

#include <atomic>
#include <cstdint>
#include <vector>

class KorrinParm;
class VSTController;

class VSTKorrinHost : public KorrinHost
{
public:
    static constexpr int kMaxChannels = 16; // accumulation and scratch buffers
    // Sample rates taken from the host; others are refused (the previous rate stays).
    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 1536000.0;

    explicit VSTKorrinHost(audioMasterCallback audioMaster);
    ~VSTKorrinHost() override;

    // The record, once construction completed (description and settings made), else null.
    AEffect* GetVSTEffect() { return fReady ? &fEffect : nullptr; }
    static VSTKorrinHost* FromEffect(AEffect* effect);

    // ---- dispatcher (main thread; effProcessEvents: audio thread) ----
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    // ---- parameter entries (either thread) ----
    void SetParameter(VstInt32 index, float normalised);
    float GetParameter(VstInt32 index);

    // ---- render entries (audio thread; never block, never allocate) ----
    void VSTReplace(float** inputs, float** outputs, VstInt32 frames);
    void VSTProcess(float** inputs, float** outputs, VstInt32 frames);

    // ---- KorrinHost ----
    KorrinWindow* GetExtraWindow(Rect* frame, unsigned char* title) override;
    void Idle() override;
    double GetSampleRate() override;
    uint32_t GetBufferSize() override { return fBlockSize; }
    uint32_t GetSystemLatency() override;
    uint32_t GetLatency() override;
    void SetPlugInLatency(uint32_t samples) override;
    void PutFloat(uint32_t id, float v) override;
    float GetFloat(uint32_t id) override;
    void PutLong(uint32_t id, int32_t v) override;
    int32_t GetLong(uint32_t id) override;
    void SetBox(Rect* oldBox, Rect* newBox) override;
    int32_t GetVariant() override { return fVariant; }
    void Override(uint32_t id, bool on) override;

    // ---- this format's own operations ----
    void GetPlugInFolder(FSSpec* spec);
    VstIntPtr CallHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    VstIntPtr HostCanDo(const char* text);
    VstIntPtr PlugCanDo(const char* text);
    void AllocateSprokkel();
    void DeallocateSprokkel();
    void GetTimeInfo();
    int32_t IsInputConnected(int32_t) { return 1; }
    int32_t IsOutputConnected(int32_t) { return 1; }

    // Main thread: tells the host what the renders posted to the mailbox since the last call, each
    // parameter with the value the process reads now. An edit the process made through the settings
    // (PutFloat, PutLong) is sent as automation, with a gesture around it when the process made one,
    // then one audioMasterIdle; a parameter the process set directly (the host cannot record it) is
    // announced by one audioMasterUpdateDisplay for the whole call, so that the host reads
    // getParameter again; while the editor touches that parameter the announcement waits for the
    // first call after the release. Called by the dispatcher's main-thread opcodes and by Idle; never
    // blocks, safe against a running render; does nothing inside a render entry.
    void SendDeferredNotifications();

private:
    // One translation function per dispatcher opcode that does more than answer a constant.
    VstIntPtr DoGetParamText(VstInt32 opcode, VstInt32 index, void* ptr);
    VstIntPtr DoSetSampleRate(float rate);
    VstIntPtr DoSetBlockSize(VstIntPtr frames);
    VstIntPtr DoMainsChanged(VstIntPtr on);
    VstIntPtr DoEditGetRect(void* ptr);
    VstIntPtr DoEditOpen(void* parentWindow);
    VstIntPtr DoEditClose();
    VstIntPtr DoEditIdle();
    VstIntPtr DoGetChunk(void* ptr);
    VstIntPtr DoSetChunk(VstIntPtr size, void* ptr);
    VstIntPtr DoProcessEvents(void* ptr);
    VstIntPtr DoCanBeAutomated(VstInt32 index);
    VstIntPtr DoGetPinProperties(bool input, VstInt32 pin, void* ptr);
    VstIntPtr DoSetSpeakerArrangement(VstIntPtr input, void* output);
    VstIntPtr DoGetName(void* ptr, size_t capacity);
    VstIntPtr DoGetParameterProperties(VstInt32 index, void* ptr);

    void SwitchOn();
    void Initialize(int32_t inputs, int32_t outputs);
    bool MakeProcess(int32_t variant);
    void DeleteProcess();
    void MakeAccumulationBuffers();
    void FreeAccumulationBuffers();
    bool IsHostParameter(VstInt32 index) const { return index >= 0 && index < fEffect.numParams; }
    void ZeroOutputs(float** outputs, int32_t from, int32_t to, VstInt32 frames);
    // The channels of the host's buffer arrays a render may touch: the record's counts, and no more
    // than the host arranged once it set an arrangement. Taken once per render call.
    struct HostChannels {
        int32_t inputs;
        int32_t outputs;
    };
    HostChannels HostBounds() const;
    void RenderInto(float** inputs, float** outputs, VstInt32 frames, HostChannels host);

    // True on the thread inside one of this instance's render entries right now (the mailbox's mark).
    bool OnRenderThread() { return GetMailbox().OnRenderThread(); }
    float Normalised(KorrinParm* p, float v) const;

    // Rate, block-size and switch-on changes against the render: a change waits for a running render
    // to end and holds renders off while it runs; a render that finds a change under way outputs
    // silence for that block (the audio thread never waits).
    bool EnterRender();
    void LeaveRender();
    bool BeginChange();
    void EndChange(bool taken);
    static constexpr int32_t kGateIdle = 0, kGateRendering = 1, kGateChanging = 2;
    // Writers: the render entries (audio thread) and the changes (main thread).
    std::atomic<int32_t> fGate{kGateIdle};

    uint32_t fSprokkelFrames = 0; // frames each scratch buffer holds

    AEffect fEffect{};
    audioMasterCallback fAudioMaster = nullptr;
    uint32_t fBlockSize = 512;
    int32_t fVariant = 0;
    // The counts the host's last arrangement stands for (0: not arranged). Writer: the dispatcher;
    // readers: switch-on and the render.
    std::atomic<int32_t> fArrangedInputs{0};
    std::atomic<int32_t> fArrangedOutputs{0};
    double fSampleRate = 0.0; // 0: neither told nor asked yet
    uint32_t fLastFrames = 512;
    uint32_t fPlugInLatency = 0;
    ERect fEditRect{};
    VSTController* fEditor = nullptr; // between effEditOpen and effEditClose
    std::vector<uint8_t> fChunk;      // the block handed out by effGetChunk, valid until the next call
    float** fAccumulation = nullptr;
    float** fSprokkelIn = nullptr;
    float** fSprokkelOut = nullptr;
    bool fReady = false;
};
