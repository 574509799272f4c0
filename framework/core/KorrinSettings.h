// The parameter store of one plug-in instance and the single door through which the editor, the
// process and the host adapters read and change parameter values. It also writes and reads the
// parameter state chunk.
//
// Threads: the maps are built (IKorrinSettings) before the process runs and never change while it
// runs; the audio thread then reads values through the getters while the UI thread and the host write
// them (the values are relaxed atomics inside the parameters). No locks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>

#include "framework/core/KorrinParm.h"
#include "framework/core/Transceiver.h"
#include "platform/toolbox/MacTypes.h"

class KorrinHost;
class KorrinPlugInInfo;

// Ordered by parameter ID (ascending); the store owns the parameters.
using ParmMap = std::map<uint32_t, KorrinParm*>;

class KorrinSettings : public Transceiver
{
public:
    // Registers itself with the host (SetSettings(this)).
    explicit KorrinSettings(KorrinHost* host);
    // Deletes every parameter; tells the host it has no settings only when the host still points here.
    ~KorrinSettings() override;

    // Builds both maps from the description for the host's current variant (the argument is unused).
    void IKorrinSettings(int32_t variant);
    void CreatePublicStorage();
    void CreatePrivateStorage();
    void DisposePublicStorage();
    void DisposePrivateStorage();

    // Lookup.
    KorrinParm* GetParamFromMap(uint32_t id);
    KorrinParm* GetParameter(uint32_t id);               // 'byps' gives the bypass parameter
    KorrinParm* GetParameterFromIndex(int32_t index);    // public entries, bypass last; null beyond
    int32_t GetNumParameters();                          // public entries including the bypass
    uint32_t FindParamIDFromPellanID(int32_t controlID); // kNoParmID when none
    KorrinHost* GetHost() const { return fHost; }
    KorrinPlugInInfo* GetInfo();
    double GetSampleRate(); // the host's, 0.0 without a host
    const ParmMap& GetPublicMap() const { return fPublic; }
    const ParmMap& GetPrivateMap() const { return fPrivate; }

    // Values (audio thread safe: no allocation, no locks). Unknown IDs read as 0 / null.
    float GetParamFloat(uint32_t id);  // NaN -> initial value; then clamped to max, then min
    int32_t GetParamLong(uint32_t id); // clamped to [min, max]; a pointer parameter is not clamped
    // The same readings of a parameter already found (null reads 0): for a process that looks its
    // parameters up once and reads them on every block.
    static float FloatOf(KorrinParm* parameter);
    static int32_t LongOf(KorrinParm* parameter);
    // The reading of a float parameter (FloatOf), or of any other (LongOf) as a float: the value a
    // host is told the process reads.
    static float ReadingOf(KorrinParm* parameter);
    // A long value as these readers see it: clamped to the parameter's range (a pointer parameter's,
    // or any value without a parameter, as it is). Stored values are kept as they come; whatever hands
    // a value to a host goes through here or through ClampFloat, so the host sees what the process
    // reads.
    static int32_t ClampLong(KorrinParm* parameter, int32_t v);
    // A float value as the readers will see it once it is set: the value when it is a number within
    // the parameter's range; else, for a float parameter (which refuses it) its current reading
    // (FloatOf), for a long one (which stores it) the nearer end of the range, or its current reading
    // for NaN. A pointer parameter's value, or any value without a parameter, as it is.
    static float ClampFloat(KorrinParm* parameter, float v);
    void* GetParamPtr(uint32_t id);               // pointer parameters (type 6) only
    void GetParamCStr(uint32_t id, char* buffer); // buffer: kKorrinTextSize bytes
    void GetParamFSSpec(uint32_t id, FSSpec* spec);
    void SetParamCStr(uint32_t id, const char* text);     // directly, never through the host
    void SetParamFSSpec(uint32_t id, const FSSpec* spec); // directly, then marked changed
    float GetParamFloatMin(uint32_t id);
    float GetParamFloatMax(uint32_t id);
    float GetParamFloatDefault(uint32_t id);
    float GetParamFloatCenter(uint32_t id);
    int32_t GetParamLongMin(uint32_t id);
    int32_t GetParamLongMax(uint32_t id);
    int32_t GetParamLongDefault(uint32_t id);
    int32_t GetParamLongCenter(uint32_t id); // truncated toward zero
    int32_t GetParamType(uint32_t id);
    unsigned char CanAutomate(uint32_t id);

    // Routing of a change from the editor (UI thread):
    //  - automatable or consolable: the host's PutFloat/PutLong;
    //  - then, when not automatable, the value is set on the parameter at once.
    // An automatable parameter changes only when the host echoes the value through its adapter.
    // SetParamLong ignores a value equal to the current one.
    void SetParamFloat(uint32_t id, float v);
    void SetParamLong(uint32_t id, int32_t v);
    // As above wrapped in the host's Override(on)/Override(off) when automatable or consolable; then
    // always set directly. No equality test.
    void SetParamFloatWithForce(uint32_t id, float v);
    void SetParamLongWithForce(uint32_t id, int32_t v);

    void ValidateParam(uint32_t id);
    void InvalidateParam(uint32_t id);
    unsigned char IsInvalidParam(uint32_t id);
    // Marks the parameter touched/released and always tells the host (also for an unknown ID).
    void Override(uint32_t id, bool on);
    unsigned char Overridden(uint32_t id);

    int32_t GetBypass();
    void SetBypass(int32_t v);
    void SetBypassParm(BypassParm* bypass); // replaces the pointer only
    BypassParm* GetBypassParm() const { return fBypass; }

    // Parameter state chunk. One record per parameter the description declares (bypass excluded):
    // 64-byte name, uint32 ID, type and size, then the payload; native byte order.
    // GetChunkSize counts every public entry including the bypass (76 + data size each).
    int32_t GetChunkSize();
    // Writes into *buffer, which holds `capacity` bytes. Every byte up to GetChunkSize() is written:
    // unused text tails and the trailing bypass-sized bytes are zero, and custom data is cut or
    // zero-padded to its record's size. Returns GetChunkSize(); returns 0 and writes nothing when there
    // is no description, the pointer is null or the capacity is smaller than GetChunkSize().
    int32_t WriteChunk(void** buffer, size_t capacity);
    // The original form: the caller guarantees GetChunkSize() bytes.
    int32_t WriteChunk(void** buffer);
    // Applies the records of `length` bytes of `data` by name. Safe on any input: a record is applied
    // only when its header and payload lie wholly inside the data. Returns the number of records
    // applied (callers may ignore it); a negative length or null data is empty.
    int32_t ReadChunk(const void* data, int32_t length);
    KorrinParm* GetParameterByName(const char* name); // public parameters, first in ID order

    // A count of value changes: every parameter of these settings adds one after it stores a new value
    // (any thread), so a reader on the audio thread that finds the count as it was when it last read
    // the values knows that none of them changed since. Read the count before the values: the
    // release/acquire pair makes every value stored before a count visible to the reader of that count.
    uint32_t GetValueRevision() const { return fValueRevision.load(std::memory_order_acquire); }
    void CountValueChange() { fValueRevision.fetch_add(1, std::memory_order_release); }
    // Called by a parameter after it stored a value (any thread): counts the change, and when the
    // process made it during a render (the host's mailbox marks the thread) on a parameter the host
    // knows (automatable or consolable), posts a display update of it to the host's mailbox (the drain
    // tells the value the process reads then). Lock-free, allocates nothing.
    void NoteValueChange(KorrinParm* parameter);
    // The public index of a parameter ID (its slot in the host's mailbox): the position in ID order,
    // the bypass last; -1 when the ID has no public parameter. No allocation.
    int32_t PublicIndexOf(uint32_t id) const;

private:
    void EnterParm(ParmMap& map, KorrinParm* p);
    // Refills fDirect from the maps; called after every change to them.
    void IndexSmallIDs();

    KorrinHost* fHost;
    ParmMap fPublic;
    ParmMap fPrivate;
    BypassParm* fBypass = nullptr;
    // The parameters of the small IDs (below kDirectIDs) that the plug-ins number from 0, as the
    // lookup of the maps finds them (public first): a block reads dozens of them, and walking two
    // trees for each was a measurable part of a small block.
    static constexpr uint32_t kDirectIDs = 64;
    KorrinParm* fDirect[kDirectIDs] = {};
    int16_t fDirectIndex[kDirectIDs] = {};   // the public index of each small ID, -1 when not public
    std::atomic<uint32_t> fValueRevision{0}; // writers: every parameter's setter; reader: a process
};
