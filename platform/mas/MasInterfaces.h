// The MAS interfaces, in their slot order. The plug-in implements the effect class, effect,
// settings, process, pane and idle chore; the host implements the process host, the stream and the
// hosting pane.
//
// Threads: everything is called on the host's main thread except IMasEffectProc::Process and
// IMasEffectProc::Hook (the host's real-time thread) and the process host's buffer hooks, which the
// process calls from there.
#pragma once

#include "platform/mas/MasTypes.h"
#include "platform/mas/MotuCOM.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/QuickDraw.h"

#include <cstdint>

class IMasEffect;
class IMasEffectSettings;
class IMasEffectProc;
class IMasEffectPane;
class IMotuStream;
class IMotuHostingPane;
struct MasEffectRampSet;

using MasSettingID = uint32_t;
constexpr MasSettingID kMasNoSetting = 0xFFFFFFFF; // GetPublicSettingID past the last setting

// ---- Plug-in side ---------------------------------------------------------------------------------

class IMasEffectClass : public IMotuUnknown
{
public:
    virtual void GetID(uint32_t* manufacturer, uint32_t* plugIn) = 0;
    virtual void GetName(MasString* name) = 0;
    virtual void SetHelper(MasEffectHelper* helper) = 0;
    virtual MasEffectHelper* GetHelper() = 0;
    virtual void SetDefaultCategory(const MasString* category) = 0;
    virtual void GetCategory(MasString* category) = 0;
    virtual void Changed(int32_t change) = 0;
    virtual int32_t GetNumPresets() = 0;
    virtual void GetNthPresetName(MasExceptionRecord* e, int32_t n, MasString* name) = 0;
    virtual void GetNthPreset(MasExceptionRecord* e, int32_t n, IMotuStream* stream, uint32_t* size) = 0;
    virtual int32_t GetNumVariants() = 0;
    virtual int32_t GetNthVariantID(int32_t n) = 0;
    virtual int32_t GetSurroundModelInfo(int32_t variant, int32_t* inputs, int32_t* outputs) = 0;
    virtual IMasEffect* MakeEffect(MasExceptionRecord* e, int32_t variant, int32_t instanceID) = 0;
    virtual int32_t GetNumPublicSettings() = 0;
    virtual MasSettingID GetPublicSettingID(int32_t index) = 0;
    virtual void GetPublicSettingInfo(MasSettingID id, MasString* name, int32_t* type, uint32_t* flags) = 0;
    virtual void GetPublicSettingRange(MasSettingID id, double* min, double* max, double* mid,
                                       double* def) = 0;
    virtual bool IsPublicSettingUsedByVariant(MasSettingID id, int32_t variant) = 0;
    virtual bool GetIsBypassAutomatable(MasSettingID* bypassID) = 0;
    virtual bool SupportsComparingSetting(MasSettingID id) = 0;
    virtual bool SettingsAreEqual(MasSettingID id, uint32_t size, const void* a, const void* b) = 0;
    virtual bool FPSettingsAreEqual(MasSettingID id, double a, double b) = 0;
    virtual void GetStringForValue(MasSettingID id, double value, MasString* text) = 0;
    virtual bool CanReplaceEffect(const MotuUUID& classID) = 0;
    virtual bool IsAPanner() = 0;
    virtual bool SupportsContext(int32_t context) = 0;
    virtual bool EffectMakesPane() = 0;
    virtual int32_t Hook(int32_t selector, void* in, void* out) = 0;
    virtual ~IMasEffectClass() = default;
};

class IMasEffect : public IMotuUnknown
{
public:
    virtual void InitializeAsSlotEffect(const MasString* name) = 0;
    virtual void InitializeAsRegionOp(int64_t start, int64_t end) = 0;
    virtual void EffectNameChanged(const MasString* name) = 0;
    virtual IMasEffectClass* GetClass() = 0;
    virtual IMasEffectSettings* GetSettings() = 0; // no reference added
    virtual IMasEffectPane* MakePane(MasExceptionRecord* e) = 0;
    virtual IMasEffectProc* MakeProc(MasExceptionRecord* e, class IMasEffectProcHost* procHost,
                                     MasProcContext context) = 0;
    virtual int32_t GetInstanceID() = 0;
    virtual int32_t GetVariant() = 0;
    virtual int32_t GetNumBuffersNeeded() = 0;
    virtual void GetStringForValue(MasSettingID id, double value, MasString* text) = 0;
    virtual bool IsBeingUsedInRealTimeContext() = 0;
    virtual void ClearClippingIndicators() = 0;
    virtual int32_t Hook(int32_t selector, void* in, void* out) = 0;
    virtual ~IMasEffect() = default;
    virtual int32_t GetNumBuses() = 0;
    virtual void GetBusName(int32_t index, char* name, uint32_t length) = 0;
};

class IMasEffectSettings : public IMotuUnknown
{
public:
    virtual int32_t GetNumSettings() = 0;
    virtual MasSettingID MapSettingIndexToID(int32_t index) = 0;
    // `size`: the bytes the host holds for the setting; `n` is not used.
    virtual void ReadSetting(MasExceptionRecord* e, uint32_t size, MasSettingID id, int32_t n,
                             IMotuStream* stream) = 0;
    virtual int32_t GetVersion() = 0;
    virtual void WriteSetting(MasExceptionRecord* e, MasSettingID id, IMotuStream* stream) = 0;
    virtual bool GetIsBypassed() = 0;
    virtual void SetIsBypassed(bool bypassed) = 0;
    virtual bool CanReadAlienSettings(const MotuUUID& classID) = 0;
    virtual int32_t ReadAlienSettings(MasExceptionRecord* e, const MotuUUID& classID,
                                      IMotuStream* stream) = 0;
    virtual bool CanMapAlienAutomation(const MotuUUID& classID) = 0;
    virtual int32_t MapAlienAutomation(const MotuUUID& classID, MasSettingID id) = 0;
    virtual MasEffectRampSet* GetRampSet() = 0;
    virtual int32_t Hook(int32_t selector, void* in, void* out) = 0;
    virtual ~IMasEffectSettings() = default;
};

class IMasEffectProc : public IMotuUnknown
{
public:
    virtual IMasEffect* GetEffect() = 0;
    virtual uint32_t GetLatency() = 0;
    virtual void ResetState() = 0;
    // One slice. `buffers` holds the host's input channels on entry and the outputs on return;
    // `info` one record per channel.
    virtual void Process(MasExceptionRecord* e, float** buffers, MasBufferInfo* info,
                         MasHostContext* context) = 0;
    virtual int32_t Hook(int32_t selector, void* in, void* out) = 0;
    virtual int32_t GetSideChainOutput(int32_t index, float** buffer) = 0;
    virtual ~IMasEffectProc() = default;
};

class IMasEffectPane : public IMotuUnknown
{
public:
    virtual void SetHostingPane(IMotuHostingPane* pane) = 0;
    virtual void Draw(const Rect* area) = 0;
    virtual void DoClick(Point where, int32_t modifiers) = 0; // where: the pane's local coordinates
    virtual bool DoKey(EventRecord* event) = 0;               // true when the key was taken
    virtual void Activate(bool active) = 0;
    virtual void PanePosChanged() = 0;
    virtual void AdjustCursor(Point where) = 0;
    virtual void KeyboardFocusChanged(bool gained) = 0;
    virtual void TimeFormatChanged(int32_t format) = 0;
    virtual int32_t Hook(int32_t selector, void* in, void* out) = 0;
    virtual void Initialize() = 0;
    virtual IMasEffect* GetEffect() = 0;
    virtual ~IMasEffectPane() = default;
};

// Idle time for the plug-in's UI, registered with MPO_RegisterIdleChore.
class IMotuIdleChore : public IMotuUnknown
{
public:
    virtual bool IsOneShot() = 0;
    virtual int32_t GetFrequency() = 0; // 1: every tick of the host's idle loop
    virtual void Idle() = 0;
    virtual ~IMotuIdleChore() = default;
};

// ---- Host side --------------------------------------------------------------------------------

// The process host: the buffers of the slices. Hook selectors (1 when handled):
//   0 the plug-in's latency changed (no data);
//   2 allocate one channel buffer of samples-per-buffer floats (out: float**); a failure writes null;
//   3 release one buffer (in: float*);
//   4 the samples per buffer (out: uint32_t*).
// The DevKit's fall-backs (MasEffectProcHost.h) answer when a host does not.
class IMasEffectProcHost : public IMotuUnknown
{
public:
    virtual int32_t Hook(int32_t selector, void* in, void* out) = 0;
    virtual ~IMasEffectProcHost() = default;
};

enum : int32_t {
    kMasProcHostLatencyChanged = 0,
    kMasProcHostAllocateBuffer = 2,
    kMasProcHostReleaseBuffer = 3,
    kMasProcHostSamplesPerBuffer = 4,
};

// A settings stream: the host keeps one byte block per setting. The host implements the byte
// primitives (which return 0 or an error code); the typed reads and writes below are compiled into
// the caller and throw MasException inside it, so that no exception crosses the interface.
class IMotuStream : public IMotuUnknown
{
public:
    virtual int32_t PutBytes(const void* data, uint32_t count) = 0;
    virtual int32_t GetBytes(void* data, uint32_t count) = 0; // kMasErrStreamOverRead past the setting
    virtual uint32_t BytesLeft() = 0;                         // of the setting being read
    virtual ~IMotuStream() = default;

    void WriteBytes(const void* data, uint32_t count) { Check(PutBytes(data, count)); }
    void ReadBytes(void* data, uint32_t count) { Check(GetBytes(data, count)); }
    void WriteLong(int32_t v) { WriteBytes(&v, 4); }
    int32_t ReadLong()
    {
        int32_t v = 0;
        ReadBytes(&v, 4);
        return v;
    }
    void WriteShort(int16_t v) { WriteBytes(&v, 2); }
    int16_t ReadShort()
    {
        int16_t v = 0;
        ReadBytes(&v, 2);
        return v;
    }
    // The text and its terminating NUL.
    void WriteCString(const char* text) { WriteBytes(text, uint32_t(std::strlen(text) + 1)); }
    // Up to and including the NUL; a text that does not end within capacity - 1 characters is an
    // error. `out` is always terminated.
    void ReadCString(char* out, uint32_t capacity)
    {
        uint32_t n = 0;
        for (;;) {
            char c = 0;
            ReadBytes(&c, 1);
            if (c == 0) break;
            if (n + 1 >= capacity) {
                out[n] = 0;
                throw MasException(kMasErrParam, "string too long");
            }
            out[n++] = c;
        }
        out[n] = 0;
    }

private:
    static void Check(int32_t status)
    {
        if (status != 0) throw MasException(status, "stream");
    }
};

// The host's pane for a plug-in's editor: a port with a box. PreparePort and FocusPort are the
// host's two "prepare for drawing" calls (origin and clip set on the port) and return the port; the
// Prepare/Focus forms below are compiled into the caller and make that port current in the
// caller's own QuickDraw.
class IMotuHostingPane : public IMotuUnknown
{
public:
    virtual GrafPtr PreparePort() = 0;
    virtual GrafPtr FocusPort() = 0;
    virtual void GetBox(Rect* box) = 0;
    virtual void SetSize(int16_t height, int16_t width) = 0;
    virtual bool HasKeyFocus() = 0;
    virtual ~IMotuHostingPane() = default;

    void PrepareForDrawing() { SetPort(PreparePort()); }
    void FocusForDrawing() { SetPort(FocusPort()); }
};
