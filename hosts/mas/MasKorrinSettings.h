// The MAS settings of one effect: the plug-in's parameters and the bypass as MAS settings, written to
// and read from the host's settings stream (the saved state of the MAS builds), and the automation
// ramps that carry the host's automation to the parameters at the start of every slice.
//
// Stream payloads by parameter type (native byte order, as a MAS host stores them on this machine):
//   'byps' int32 bypass | long (1) int32 | float (2) 4 raw bytes | type 3 int32 (written as 1) |
//   C string (5) text + NUL, at most 255 characters | file (128) name text + NUL, int16 volume,
//   int32 folder ID | custom data (127) GetDataSize() raw bytes | unknown ID: dropped on reading.
// A setting is checked whole before anything is applied: a short, oversized or broken setting leaves
// the parameter as it was and reports an error through the exception record.
//
// Threads: UpdateFromRampAtInterrupt runs on the real-time thread under the ramp iterator's lock;
// everything else on the host's main thread.
#pragma once

#include "hosts/mas/MasUnknown.h"
#include "platform/mas/MasInterfaces.h"
#include "platform/mas/MotuAudioSystem.h"

#include <cstdint>

class MasKorrinHost;
class KorrinSettings;

class MasKorrinSettings : public MasUnknown<IMasEffectSettings, kIMasEffectSettingsUUID>
{
public:
    // Registers with the host object, then makes the ramps.
    MasKorrinSettings(MasKorrinHost* host, int32_t variant, double sampleRate);
    ~MasKorrinSettings() override;

    int32_t GetNumSettings() override;
    MasSettingID MapSettingIndexToID(int32_t index) override;
    void ReadSetting(MasExceptionRecord* e, uint32_t size, MasSettingID id, int32_t n,
                     IMotuStream* stream) override;
    int32_t GetVersion() override;
    void WriteSetting(MasExceptionRecord* e, MasSettingID id, IMotuStream* stream) override;
    bool GetIsBypassed() override;
    void SetIsBypassed(bool bypassed) override;
    bool CanReadAlienSettings(const MotuUUID&) override { return false; }
    int32_t ReadAlienSettings(MasExceptionRecord*, const MotuUUID&, IMotuStream*) override { return 0; }
    bool CanMapAlienAutomation(const MotuUUID&) override { return false; }
    int32_t MapAlienAutomation(const MotuUUID&, MasSettingID) override { return 0; }
    MasEffectRampSet* GetRampSet() override { return fRampSet; }
    int32_t Hook(int32_t, void*, void*) override { return 0; }

    virtual void MakeRamps();
    virtual void Override(uint32_t id, bool on);
    virtual bool Overridden(uint32_t id);
    virtual void SetFloat(uint32_t id, float value);
    virtual float GetFloat(uint32_t id);
    virtual void SetLong(uint32_t id, int32_t value);
    virtual int32_t GetLong(uint32_t id);
    // The other kinds travel directly through the framework: nothing here.
    virtual void SetCString(uint32_t, const char*) {}
    virtual void GetCString(uint32_t, char* out)
    {
        if (out) out[0] = 0;
    }
    virtual void SetPString(uint32_t, const unsigned char*) {}
    virtual void GetPString(uint32_t, unsigned char* out)
    {
        if (out) out[0] = 0;
    }
    virtual void SetFSSpec(uint32_t, const FSSpec*) {}
    virtual void GetFSSpec(uint32_t, FSSpec*) {}

    void SetSampleRate(double rate) { fSampleRate = rate; }
    double GetSampleRate() const { return fSampleRate; }
    void UpdateToRampValues() {}
    // Real-time thread, at the start of every slice: applies ramp values that changed since the last
    // slice to the parameters the user is not touching. No allocation; the iterator's lock only.
    void UpdateFromRampAtInterrupt();
    // The effect is going away: forget the host object (a host may still hold this object).
    void Detach();
    // Main thread: the value the process now reads of an automated parameter it changed during a
    // slice, told to the host as an editor's edit of an untouched control is (SetFloat: the ramp's
    // override value). When the ramp then plays that value (no automation curve, or the user touches
    // the setting), the record of the value last applied agrees, so no slice applies it again or puts
    // the ramp's old value back over the process's; while a curve plays, the record stays the curve's
    // value and the curve's next change is applied as any automation is. A slice that runs while the
    // value is being handed over leaves the parameter alone (it holds that value or a newer one of the
    // process).
    enum class Telling {
        kTold,
        kNoRamp,      // nothing told: a setting without a ramp (the host automates only those)
        kHostPending, // nothing told: the host moved the untouched ramp since the last slice, which
                      // applies the host's newer value; tell again after it
    };
    Telling TellProcessValue(MasSettingID id);

    int32_t GetNumRamps() const { return fNumRamps; }

private:
    KorrinSettings* Settings();
    void Write(MasSettingID id, IMotuStream* stream);
    void Read(uint32_t size, MasSettingID id, IMotuStream* stream);
    // Main thread, after a setting from the stream was set on its parameter: the parameter's ramp
    // holds the value the process now reads, and the record of the value last applied agrees, so the
    // next slice applies nothing over it (only automation that moves on does). A parameter the user
    // touches is left alone.
    void HoldRestoredValue(MasSettingID id);
    // The ramp of a setting (its place in the ID array), -1 for none.
    int32_t RampIndexOf(MasSettingID id) const;
    // Main thread: ramp k's record of the value last applied becomes `value`, under the iterator's
    // lock as the slice writes it.
    void RecordApplied(int32_t k, float value);

    double fSampleRate;
    MasKorrinHost* fHost;
    int32_t fVariant;
    MasEffectRampSet* fRampSet = nullptr;
    MasEffectRampIter* fRampIter = nullptr;
    int32_t fNumRamps = 0;
    uint32_t* fRampIDs = nullptr;           // tracked memory, fNumRamps IDs
    MasRampValueRecord* fCurrent = nullptr; // tracked memory, fNumRamps records
    MasRampValueRecord* fLast = nullptr;    // the values last applied
    // The ramp (and its value) that TellProcessValue is handing the process's value to, -1 for none.
    // Written by the main thread and read by the slice, both under the iterator's lock.
    int32_t fHandoverRamp = -1;
    float fHandoverValue = 0.0f;
};
