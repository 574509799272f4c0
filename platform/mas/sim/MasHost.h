// A simulated MAS host: loads a plug-in bundle's module with dlopen, finds its factory and drives
// the effect class, effects, processes, settings and panes the way a MAS host does. Used by the
// tests and by tools/solvane-host.
//
// MasHost is the loaded bundle and the engine; MasInstance is one effect in one slot with its process
// host, context, settings stream and hosting pane. The simulated host plays both the main thread and
// the real-time thread: slices never run while a main-thread call is in progress, which is the
// guarantee behind sample-rate and buffer-size changes (Changed is only sent between slices).
#pragma once

#include "platform/mas/sim/MasHostObjects.h"
#include "platform/mas/MasInterfaces.h"
#include "platform/mas/MotuAudioSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using MasKorrinPluginFactoryFn = IMotuUnknown* (*)(const MasBundle* bundle, const MotuUUID* type,
                                                   int32_t classIndex);

class MasHost
{
public:
    MasHost();
    ~MasHost(); // Unload()
    MasHost(const MasHost&) = delete;
    MasHost& operator=(const MasHost&) = delete;

    // Loads the module (a bundle folder <name>/ holding <name>.so, or the .so itself), calls the
    // factory with the effect type and class 0, asks for IMasEffectClass and hands it the helper.
    bool Load(const std::string& path, std::string* error);
    // The same with the entries of a plug-in linked into the calling program (in-process tests,
    // where host and plug-in share one toolbox); `folder` is the bundle folder it should see.
    bool Attach(MasKorrinPluginFactoryFn factory, void (*unload)(), const std::string& folder,
                std::string* error);
    // Releases the class, calls the module's unload function and closes the module. Every instance
    // must be gone first.
    void Unload();

    IMasEffectClass* Class() const { return fClass; }
    // The module's exported gKorrinClass (null until loaded).
    void* KorrinClassGlobal() const;
    // The factory itself, for calls beyond the host's own.
    IMotuUnknown* CallFactory(const MotuUUID& type, int32_t classIndex);
    MasEffectHelper* Helper() const { return fHelper; }
    const std::string& Folder() const { return fFolder; }
    const std::string& Identifier() const { return fIdentifier; }

    // The engine's rate; tells the class (kMasSampleRateChanged) between slices.
    void SetSampleRate(double rate);
    void SendChanged(int32_t change);

    // A bundle folder's module path (a file is taken as the module itself).
    static std::string ModuleOf(const std::string& path);

private:
    bool Start(std::string* error);

    void* fModule = nullptr;
    MasKorrinPluginFactoryFn fFactory = nullptr;
    void (*fUnload)() = nullptr;
    IMasEffectClass* fClass = nullptr;
    MasEffectHelper* fHelper = nullptr;
    std::string fModulePath, fFolder, fIdentifier;
    MasBundle fBundle{};
};

class MasInstance
{
public:
    // An effect of the host's class for a variant; nothing is made until Make.
    MasInstance(MasHost& host, int32_t variant, uint32_t samplesPerBuffer = 256, int32_t poolSize = 64);
    ~MasInstance(); // releases pane, process and effect (in that order) if still held
    MasInstance(const MasInstance&) = delete;
    MasInstance& operator=(const MasInstance&) = delete;

    // MakeEffect, InitializeAsSlotEffect(name), GetSettings. The failure's text in error.
    bool Make(std::string* error, const char* slotName = "Insert 1");
    bool MakeProc(std::string* error);
    int32_t Inputs();
    int32_t Outputs();

    // One slice of GetSamplesPerBuffer() frames: the inputs go into pool buffers, the outputs are
    // copied out and their buffers taken back. False (and e filled) when the plug-in raised an error;
    // the outputs are then zeroed.
    bool RunSlice(const float* const* inputs, float* const* outputs, MasExceptionRecord* e = nullptr);
    uint32_t GetSamplesPerBuffer() const { return procHost.GetSamplesPerBuffer(); }
    // A new buffer size: the pool is re-made, then kMasInternalBufSizeChanged goes to the class.
    void SetSamplesPerBuffer(uint32_t frames);

    // Every setting the effect maps (index 0..GetNumSettings()-1) and 'byps', as the effect writes them.
    bool WriteSettings(MasStream* stream, std::string* error);
    // Every setting of the stream, in its order; an under-read or an error the effect raises fails.
    bool ReadSettings(MasStream& stream, std::string* error);
    // One setting (for tests of single settings).
    bool ReadSetting(MasStream& stream, MasSettingID id, std::string* error);

    // MakePane, SetHostingPane, Initialize and a first Draw into an offscreen hosting pane.
    bool OpenPane(std::string* error);
    void DrawPane();

    void ReleasePane();
    void ReleaseProc();
    void ReleaseEffect();

    // Transport and tempo of the context; positions advance with the slices.
    double tempo = 120.0; // beats per minute (the record holds thousandths)
    uint8_t meterNumerator = 4, meterDenominator = 4;
    bool playing = true;
    bool recording = false;
    int64_t engineTime = 0;    // sample time of the next slice (always advances)
    double songPosition = 0.0; // advances while playing

    MasHost& host;
    int32_t variant;
    IMasEffect* effect = nullptr;
    IMasEffectSettings* settings = nullptr;
    IMasEffectProc* proc = nullptr;
    IMasEffectPane* pane = nullptr;
    MasProcHost procHost;
    MasHostContext context;
    std::unique_ptr<MasHostingPane> hostingPane;

private:
    void FillContext(uint32_t frames);
};
