// The granular plug-in's own parameter kinds: value texts for its choices, the pitch shown in
// semitones, the two needles that push each other, the grain glass that moves the process's read
// cursor, the file path that loads a sound file, and the snippet data that carries the recording
// in the plug-in state.
#pragma once

#include "framework/core/KorrinParm.h"

#include <cstdint>
#include <mutex>

class DrennicProcess;

// Parameter IDs (ID == index).
enum : uint32_t {
    kDrennicPitch = 0,
    kDrennicGrainSpeed = 1,
    kDrennicRecord = 2,
    kDrennicGrainLength = 3,
    kDrennicPitchRandom = 4,
    kDrennicGrainSpeedRandom = 5,
    kDrennicWalk = 6,
    kDrennicEnvelope = 7,
    kDrennicPitchGrid = 8,
    kDrennicRhythmic = 9,
    kDrennicMonoStereo = 10,
    kDrennicGrainGlass = 11,
    kDrennicGrainWindowRight = 12,
    kDrennicLeftNeedle = 13,
    kDrennicRightNeedle = 14,
    kDrennicFineTune = 15,
    kDrennicFile = 16,
    kDrennicSnippetDataID = 17,
    // Private handshake between the process (audio thread) and the editor (UI thread).
    kDrennicOverviewSnap = 18, // pointer to the snapshot's 472-point display overview
    kDrennicCyclicSnap = 19,   // pointer to the snapshot buffer
    kDrennicRedrawFlag = 20,
    kDrennicLoadPerformedFlag = 21,
    kDrennicDrawingFlag = 22,
    kDrennicUpdateWindowLeftFlag = 23,
    kDrennicStilldownFlag = 24,
};

// The DrennicProcess registered with the host of these settings, or null.
DrennicProcess* DrennicProcessOf(KorrinSettings* settings);

// "Envelope": 1 "Triangle", 2 "Square", 3 "Sharp attack", 4 "Cosine".
class DrennicEnvelopeParm : public LongParm
{
public:
    using LongParm::GetValueString;
    using LongParm::LongParm;
    void GetValueString(char* out, int32_t v) override;
};

// "Pitch grid": 1..23 by the names of the grids.
class DrennicPitchGridParm : public LongParm
{
public:
    using LongParm::GetValueString;
    using LongParm::LongParm;
    void GetValueString(char* out, int32_t v) override;
};

// "Record": "Record off" / "Record on".
class DrennicRecordParm : public SwitchParm
{
public:
    using SwitchParm::GetValueString;
    using SwitchParm::SwitchParm;
    void GetValueString(char* out, int32_t v) override;
};

// "Rhythmic or Flowing": 0 "Flowing", any other value "Rhythmic".
class DrennicSyncGrainsParm : public SwitchParm
{
public:
    using SwitchParm::GetValueString;
    using SwitchParm::SwitchParm;
    bool HasStrings() override { return true; }
    void GetValueString(char* out, int32_t v) override;
};

// "Pitch": shown as semitones ("%f"; 500 -> 0.000000, 750 -> 12.000000).
class DrennicPitchParm : public FloatParm
{
public:
    using FloatParm::FloatParm;
    using FloatParm::GetValueString;
    void GetValueString(char* out, float v) override;
};

// "Left (red) Needle": a value right of the right needle pushes the right needle first.
class DrennicLeftNeedleParm : public FloatParm
{
public:
    using FloatParm::FloatParm;
    void SetFloatValue(float v) override;
};

// "Right (yellow) Needle": a value left of the left needle pushes the left needle first.
class DrennicRightNeedleParm : public FloatParm
{
public:
    using FloatParm::FloatParm;
    void SetFloatValue(float v) override;
};

// "Grain Glass Position": a new finite value also moves the process's read cursor (before the range
// check, as the editor and MIDI expect), held within 0..472 by the process (a note below 36 puts it
// at 0); NaN and infinity never reach the process.
class DrennicGrainGlassParm : public FloatParm
{
public:
    using FloatParm::FloatParm;
    void SetFloatValue(float v) override;
};

// "DrennicFileParam": the path of the last loaded sound file. Setting a path loads the file into
// the recording (on the calling thread). The path never travels in the state: GetCString is "".
class DrennicSnippetParm : public CStringParm
{
public:
    static constexpr size_t kPathSize = 2048;

    DrennicSnippetParm(uint32_t id, const char* path);
    bool HasStrings() override { return false; }
    void GetCString(char* out) override;
    // "" does nothing; "/..." is a path (kept with a bound) and is loaded; any other text is read as
    // a 70-byte FSSpec from a zero-filled copy (never past the text's end) and, when it
    // names an existing file, set again as that file's path.
    void SetCString(const char* text) override;
    // Loads the stored path into the process's recording; the process's status, or 0 without one.
    OSErr LoadSnippet();
    const char* GetPath() const { return fPath; }

private:
    char fPath[kPathSize] = {};
};

// "Snippet data": the recording inside the plug-in state (see DrennicRecording.h for the format).
// While a process exists the recording lives in its snapshot; otherwise here, as the stored copy.
// State and host threads; the stored copy is guarded by a mutex (never touched by the audio thread).
class DrennicSnippetData : public CustomDataParm
{
public:
    explicit DrennicSnippetData(uint32_t id);
    ~DrennicSnippetData() override;

    void SetSettings(KorrinSettings* settings) override;
    bool HasStrings() override { return false; }
    int32_t GetDataSize() override;
    // Header and recording; `size` is the buffer's capacity. Returns the bytes written.
    uint32_t GetCustomData(void* buffer, uint32_t& size) override;
    // Checked: under 8 bytes keeps the current recording; otherwise at most the capacity, in whole
    // floats, into a zero-filled copy, NaN and infinity as 0. Pushed at once into a live process.
    void SetCustomData(const void* data, uint32_t size) override;

    // Keeps `count` samples (at most the capacity) as the stored copy, zero-padded.
    void SetSnippet(const float* samples, uint32_t count);
    // Copies count samples of the stored copy; without one writes zeros and sets count to 0.
    void GetSnippet(float* samples, uint32_t& count);
    // Hands the stored copy to the process (which keeps at most its snapshot) and drops it.
    void UpdateProcess(DrennicProcess* process);
    bool HasStoredCopy();
    uint32_t GetCapacity() const { return fCapacity; }

private:
    std::mutex fLock; // state thread vs. the host thread running InitBuffers/DisposeBuffers
    float* fCopy = nullptr;
    uint32_t fCapacity = 0;
};
