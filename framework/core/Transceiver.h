// Broadcaster and listener base of most Korrin objects.
//
// A listener tunes in to a broadcaster; the broadcaster's Broadcast calls every dependant's
// ReceiveMessage in the order they tuned in. Everything here runs on one thread at a time (the host's
// UI thread, or the audio thread for the CPU meter's messages); only the ID counter is shared.
//
// Removal during a broadcast is safe: a listener may tune out, or delete another listener (or itself),
// from inside ReceiveMessage. Removed entries are skipped for the rest of the broadcast and the
// remaining listeners still receive in order; the list is compacted once the outermost broadcast ends.
// Listeners added during a broadcast first hear the next one.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/toolbox/MacTypes.h"

class Transceiver
{
public:
    Transceiver();
    virtual ~Transceiver();

    Transceiver(const Transceiver&) = delete;
    Transceiver& operator=(const Transceiver&) = delete;

    // Called by a broadcaster this object hears. Codes are four-character codes (FourCC("idle")).
    // Ignore codes you do not know; the base does nothing.
    virtual void ReceiveMessage(Transceiver* sender, FourCharCode code, void* data);

    // True for a listener that the editor panel deletes after its first 'idle' delivery.
    virtual bool IsOneShot() const { return false; }

    // Hear `broadcaster` (moved to the end of both lists when already heard).
    void TuneIn(Transceiver* broadcaster);
    // Stop hearing `broadcaster`; nothing happens when it is not heard.
    void TuneOut(Transceiver* broadcaster);
    // The dependants side only.
    void MakeDependant(Transceiver* listener);
    void MakeUndependant(Transceiver* listener);

    void Broadcast(FourCharCode code, void* data);
    void Broadcast(FourCharCode code) { Broadcast(code, nullptr); }

    // Unique within a loaded bundle: taken from m_LongStartID at construction.
    int32_t GetUniqueID() const { return fUniqueID; }
    // Live entries, in order (for tests and the editor panel).
    int32_t CountDependants() const;
    int32_t CountTunedIn() const;
    bool HasDependant(const Transceiver* t) const;
    // The index-th live dependant in order (null outside 0..CountDependants()-1).
    Transceiver* GetDependant(int32_t index) const;
    bool IsTunedIn(const Transceiver* t) const;

    // Class-wide ID counter: 0 when the bundle is loaded, +1 per construction. Instances are made
    // on any host thread, hence atomic (relaxed: only uniqueness matters).
    static std::atomic<int32_t> m_LongStartID;

private:
    static void RemoveFrom(std::vector<Transceiver*>& list, const Transceiver* t, bool busy);
    void CompactIfIdle();

    std::vector<Transceiver*> fDependants; // who hears me; null = removed during a broadcast
    std::vector<Transceiver*> fTunedIn;    // whom I hear
    int32_t fUniqueID;
    int32_t fBroadcastDepth = 0; // nested broadcasts in progress
    bool* fAliveFlag = nullptr;  // cleared by the destructor while a broadcast is running
};

// Forwards 'idle' from an editor panel to a target as its own code and data. With the one-shot flag
// the panel deletes it after the first delivery.
class KorrinHost;
class IdleMessenger : public Transceiver
{
public:
    IdleMessenger(KorrinHost* host, bool oneShot, Transceiver* target, FourCharCode code, void* data);
    void ReceiveMessage(Transceiver* sender, FourCharCode code, void* data) override;
    bool IsOneShot() const override { return fOneShot; }

private:
    bool fOneShot;
    Transceiver* fTarget;
    FourCharCode fCode;
    void* fData;
};

// Sends a target its code and data from an event-loop timer on the current event loop: at once, then
// every `intervalSeconds`; with the one-shot flag only once. UI thread (the thread that runs the event
// loop). StopTimer removes the timer; the destructor stops it. No deliverable makes one.
struct OpaqueEventLoopTimerRef;
class TimerMessenger : public Transceiver
{
public:
    TimerMessenger(double intervalSeconds, bool oneShot, Transceiver* target, FourCharCode code, void* data);
    ~TimerMessenger() override;
    TimerMessenger(const TimerMessenger&) = delete;
    TimerMessenger& operator=(const TimerMessenger&) = delete;

    void StopTimer();
    bool IsRunning() const { return fTimer != nullptr; }

private:
    static void Fire(OpaqueEventLoopTimerRef* timer, void* self);

    OpaqueEventLoopTimerRef* fTimer = nullptr;
    bool fOneShot;
    Transceiver* fTarget;
    FourCharCode fCode;
    void* fData;
};

// A growable array of Transceiver pointers: 10 entries at first, grown by 10. Does not own them.
class WalkieTalkieBunch
{
public:
    WalkieTalkieBunch();
    ~WalkieTalkieBunch();
    WalkieTalkieBunch(const WalkieTalkieBunch&) = delete;
    WalkieTalkieBunch& operator=(const WalkieTalkieBunch&) = delete;

    // Returns false when memory runs out (the bunch is unchanged).
    bool Add(Transceiver* t);
    void Remove(Transceiver* t); // first occurrence
    int32_t GetCount() const { return fCount; }
    int32_t GetCapacity() const { return fCapacity; }
    Transceiver* Get(int32_t index) const; // null outside 0..count-1

private:
    Transceiver** fItems = nullptr;
    int32_t fCount = 0;
    int32_t fCapacity = 0;
};
