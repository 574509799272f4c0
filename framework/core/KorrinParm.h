// Parameters: one value of a plug-in instance shared by the host, the editor and the process.
//
// Types: the system's data model is 32-bit, so its "long" is int32_t here and its "unsigned long"
// uint32_t. Parameter IDs are uint32_t; the bypass parameter is FourCC("byps").
//
// Threads: the audio thread reads values while the UI thread and the host's automation write them.
// Every value and the changed/overridden flags are relaxed std::atomic (writer: UI or host thread
// through the settings; reader: the audio thread and the editor's idle). Names, ranges, natures and
// the automatable/consolable flags are set while the description builds the parameter and never change
// afterwards.
//
// Text outputs: the virtual value-string and C-string forms write at most kKorrinTextSize bytes
// (255 characters and the NUL), so a caller's buffer of kKorrinTextSize bytes is always enough. The
// bounded forms (...Bounded) take the buffer's capacity and always terminate.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/core/Transceiver.h"
#include "platform/toolbox/MacTypes.h"

class KorrinSettings;

constexpr size_t kKorrinTextSize = 256;
constexpr uint32_t kBypassParmID = FourCC("byps");
constexpr uint32_t kNoParmID = FourCC("____"); // 0x5F5F5F5F: no parameter

// Type codes (GetParmType).
enum : int32_t {
    kParmTypeLong = 1,
    kParmTypeFloat = 2,
    kParmTypeLong3 = 3, // read like type 1 by the state chunk; no kind sets it
    kParmTypeCString = 5,
    kParmTypePtr = 6,
    kParmTypeCustomData = 127,
    kParmTypeFSSpec = 128,
};

// Data natures (GetDataNature).
enum : int32_t {
    kNatureUnset = -1,
    kNatureContinuous = 0,
    kNatureChoice = 1,    // switch or named choice: hosts show value strings by integer value
    kNatureLinearInt = 2, // integer whose normalisation is linear (rounded)
    kNatureData = 3,      // file or custom data travelling with the state
    kNaturePrivate = 4,   // private flag between process and editor
};

class KorrinParm : public Transceiver
{
public:
    explicit KorrinParm(uint32_t id);
    ~KorrinParm() override;

    virtual void SetSettings(KorrinSettings* settings);
    // Name without vowels (a e i o u y, either case), at most `max` characters plus the NUL.
    // `out` may be the buffer holding the name itself. `out` must hold max + 1 bytes.
    virtual void GetClippedParmName(char* out, int32_t max);
    virtual bool HasStrings();
    virtual void GetValueString(char* out);
    virtual void GetValueString(char* out, int32_t v);
    virtual void GetValueString(char* out, float v);
    virtual void GetValueStringNormalized(char* out, float n);
    virtual int32_t GetDataSize();
    virtual void ValidateParam(); // clears the changed flag
    virtual int32_t GetLongValue();
    virtual void SetLongValue(int32_t v);
    virtual int32_t GetInitLongValue();
    virtual int32_t GetMinLongValue();
    virtual int32_t GetMaxLongValue();
    virtual float GetFloatValue();
    virtual void SetFloatValue(float v);
    virtual float GetInitFloatValue();
    virtual float GetMinFloatValue();
    virtual float GetMaxFloatValue();
    // Fills at most `size` bytes of `buffer` (its capacity) and returns the count written.
    virtual uint32_t GetCustomData(void* buffer, uint32_t& size);
    virtual void SetCustomData(const void* data, uint32_t size);
    virtual float GetCenterValue();
    virtual void SetCenterValue(float c);
    virtual int32_t GetNumberOfSteps();
    virtual void SetNumberOfSteps(int32_t steps);
    virtual void SetValueNormalized(float n);
    virtual float GetValueNormalized();
    virtual float GetValueNormalized(int32_t v);
    virtual float GetValueNormalized(float v);
    virtual void GetFSSpec(FSSpec* out);
    virtual void SetFSSpec(const FSSpec* spec);
    virtual void GetCString(char* out); // out: kKorrinTextSize bytes
    virtual void SetCString(const char* text);

    uint32_t GetParmID() const { return fID; }
    int32_t GetParmType() const { return fType; }
    char* GetParmName(char* out) const; // out: 32 bytes
    void GetParmNameBounded(char* out, size_t cap) const;
    const char* ParmName() const { return fName; }
    void SetParmName(const char* name); // at most 31 characters are kept
    int32_t GetDataNature() const { return fDataNature; }
    void SetDataNature(int32_t n) { fDataNature = n; }
    unsigned char GetAutomatable() const { return fAutomatable; }
    void SetAutomatable(unsigned char a) { fAutomatable = a; }
    unsigned char GetConsolable() const { return fConsolable; }
    void SetConsolable(unsigned char c) { fConsolable = c; }
    unsigned char GetChanged() const { return fChanged.load(std::memory_order_relaxed); }
    // Every value change sets the flag (c != 0), which also counts the change in the settings'
    // revision (KorrinSettings::GetValueRevision); clearing it (c = 0) counts nothing.
    void SetChanged(unsigned char c);
    int32_t GetRelatedPellan() const { return fRelatedPellan; }
    void SetRelatedPellan(int32_t id) { fRelatedPellan = id; }
    bool Overridden() const { return fOverridden.load(std::memory_order_relaxed) != 0; }
    void Override(bool on) { fOverridden.store(on ? 1 : 0, std::memory_order_relaxed); }
    KorrinSettings* GetSettings() const { return fSettings; }

    // Bounded forms of the text outputs: write at most cap - 1 characters and a NUL (nothing when cap is 0).
    void GetValueStringBounded(char* out, size_t cap);
    void GetValueStringBounded(char* out, size_t cap, int32_t v);
    void GetValueStringBounded(char* out, size_t cap, float v);
    void GetValueStringNormalizedBounded(char* out, size_t cap, float n);
    void GetCStringBounded(char* out, size_t cap);

protected:
    // Skewed normalisation over the virtual minimum, maximum and centre. A centre not strictly inside
    // the range, a zero or non-finite range falls back to linear (and a zero range normalises to 0).
    float SkewNormalize(float v);
    float SkewDenormalize(float n);

    int32_t fDataNature = kNatureUnset;
    int32_t fType = 0;
    unsigned char fConsolable = 0;
    unsigned char fAutomatable = 0;
    uint32_t fID;
    char fName[32] = {};
    std::atomic<unsigned char> fChanged{0};
    int32_t fRelatedPellan = -1;
    std::atomic<float> fCenter{0.0f}; // read by hosts on any thread
    KorrinSettings* fSettings = nullptr;
    int32_t fNumberOfSteps = 100;
    std::atomic<unsigned char> fOverridden{0};
};

// A float in [minimum, maximum]. The constructor clamps an initial value outside the range (NaN
// becomes the minimum); SetFloatValue refuses values outside the range and NaN but always sets changed.
class FloatParm : public KorrinParm
{
public:
    FloatParm(uint32_t id, float init, float min, float max);
    FloatParm& operator=(float v); // stores without a range check (NaN ignored), sets changed

    void GetValueString(char* out) override;
    void GetValueString(char* out, int32_t v) override;
    void GetValueString(char* out, float v) override; // "%f"
    void GetValueStringNormalized(char* out, float n) override;
    float GetFloatValue() override { return fValue.load(std::memory_order_relaxed); }
    void SetFloatValue(float v) override;
    float GetInitFloatValue() override { return fInit; }
    float GetMinFloatValue() override { return fMin; }
    float GetMaxFloatValue() override { return fMax; }
    void SetValueNormalized(float n) override;
    float GetValueNormalized() override;
    float GetValueNormalized(int32_t v) override;
    float GetValueNormalized(float v) override;

protected:
    std::atomic<float> fValue{0.0f};
    float fMin, fMax, fInit;
};

// A signed 32-bit integer. SetLongValue stores without a range check (readers clamp). Conversions
// from float ignore NaN and saturate to the 32-bit range before truncating.
class LongParm : public KorrinParm
{
public:
    LongParm(uint32_t id, int32_t init, int32_t min, int32_t max);
    LongParm& operator=(int32_t v);

    void GetValueString(char* out) override;
    void GetValueString(char* out, int32_t v) override; // decimal
    void GetValueString(char* out, float v) override;   // two decimals, never rounded
    void GetValueStringNormalized(char* out, float n) override;
    int32_t GetLongValue() override { return fValue.load(std::memory_order_relaxed); }
    void SetLongValue(int32_t v) override;
    int32_t GetInitLongValue() override { return fInit; }
    int32_t GetMinLongValue() override { return fMin; }
    int32_t GetMaxLongValue() override { return fMax; }
    float GetFloatValue() override { return float(GetLongValue()); }
    void SetFloatValue(float v) override; // truncated toward zero
    float GetInitFloatValue() override { return float(fInit); }
    float GetMinFloatValue() override { return float(fMin); }
    float GetMaxFloatValue() override { return float(fMax); }
    void SetValueNormalized(float n) override;
    float GetValueNormalized() override;
    float GetValueNormalized(int32_t v) override;
    float GetValueNormalized(float v) override;

    // Saturating float -> int32 conversion (truncation); NaN gives `fallback`.
    static int32_t SaturateToLong(double v, int32_t fallback);

protected:
    std::atomic<int32_t> fValue{0};
    int32_t fMin, fMax, fInit;
};

// An on/off switch: LongParm 0..1, two steps, nature 1. Value strings "On" / "Off".
class SwitchParm : public LongParm
{
public:
    SwitchParm(uint32_t id, int32_t init);
    void GetValueString(char* out, int32_t v) override;
    using LongParm::GetValueString;
};

// The bypass switch 'byps', named "Bypass", automatable. Accepts only 0 and 1.
class BypassParm : public SwitchParm
{
public:
    BypassParm();
    void SetLongValue(int32_t v) override;
};

// Carries a pointer between the process and the editor (private parameters). Holds the whole pointer
// (intptr_t) and is never clamped by the settings. Type 6. Does not own what it points to.
// GetLongValue/SetLongValue see only the low 32 bits; use GetPtrValue/SetPtrValue.
class PtrParm : public LongParm
{
public:
    PtrParm(uint32_t id, void* ptr);
    PtrParm& operator=(void* ptr);

    int32_t GetLongValue() override;
    void SetLongValue(int32_t v) override; // stores v as a (sign-extended) pointer value
    virtual void* GetPtrValue();
    virtual void SetPtrValue(void* ptr);

protected:
    std::atomic<intptr_t> fPtr{0};
};

// A text of at most 255 characters. Type 5, data size 256.
class CStringParm : public KorrinParm
{
public:
    CStringParm(uint32_t id, const char* text);
    int32_t GetDataSize() override { return 256; }
    void GetCString(char* out) override;        // out: kKorrinTextSize bytes
    void SetCString(const char* text) override; // copies only when different (then changed)

protected:
    // Written on the UI or state thread, read on the UI thread; not read by the audio thread.
    char fText[kKorrinTextSize] = {};
};

// An FSSpec (70 bytes). Type 128.
class FileSpecParm : public KorrinParm
{
public:
    FileSpecParm(uint32_t id, const FSSpec* spec);
    int32_t GetDataSize() override { return int32_t(sizeof(FSSpec)); }
    void GetFSSpec(FSSpec* out) override;
    void SetFSSpec(const FSSpec* spec) override;

protected:
    FSSpec fSpec{};
};

// Custom data travelling with the state. Type 127, data size 0: the subclass that carries data
// implements GetDataSize, GetCustomData and SetCustomData.
class CustomDataParm : public KorrinParm
{
public:
    explicit CustomDataParm(uint32_t id);
    int32_t GetDataSize() override { return 0; }
    uint32_t GetCustomData(void* buffer, uint32_t& size) override;
    void SetCustomData(const void* data, uint32_t size) override;
};
