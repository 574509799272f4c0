/*
 * Keeps two-way links between broadcasters and listeners and delivers messages along them, with
 * idle and timer forwarders and a plain pointer array. Each link sits in both the listener's
 * fTunedIn and the broadcaster's fDependants, and TuneIn and TuneOut update both sides. While a
 * Broadcast runs, removals null entries instead of erasing them so the loop's indices stay valid.
 * fAliveFlag lets a listener destroy the broadcaster mid-loop: the loop notices and returns
 * without touching members.
 */
#include "framework/core/Transceiver.h"

#include "platform/toolbox/EventLoopTimers.h"

#include <algorithm>
#include <cstdlib>
#include <new>

std::atomic<int32_t> Transceiver::m_LongStartID{0};

Transceiver::Transceiver() : fUniqueID(m_LongStartID.fetch_add(1, std::memory_order_relaxed)) {}

Transceiver::~Transceiver()
{
    // A Broadcast running on this object sees its local flag cleared and returns at once. The
    // dependants loop walks a copy because each TuneOut edits fDependants.
    if (fAliveFlag) *fAliveFlag = false;
    // Every dependant tunes out of this object, then this object tunes out of every broadcaster.
    for (Transceiver* d : std::vector<Transceiver*>(fDependants))
        if (d) d->TuneOut(this);
    // Walks a copy because TuneOut erases from fTunedIn as it goes.
    for (Transceiver* b : std::vector<Transceiver*>(fTunedIn))
        if (b) TuneOut(b);
}

void Transceiver::ReceiveMessage(Transceiver*, FourCharCode, void*) {}

void Transceiver::RemoveFrom(std::vector<Transceiver*>& list, const Transceiver* t, bool busy)
{
    // During a broadcast the entry becomes null instead of being erased, so the loop's index and
    // count still match; CompactIfIdle removes the nulls later.
    if (busy) {
        std::replace(list.begin(), list.end(), const_cast<Transceiver*>(t),
                     static_cast<Transceiver*>(nullptr));
    } else {
        list.erase(std::remove(list.begin(), list.end(), t), list.end());
    }
}

void Transceiver::CompactIfIdle()
{
    // Only at depth 0, because an enclosing broadcast may still hold indices.
    if (fBroadcastDepth == 0)
        fDependants.erase(std::remove(fDependants.begin(), fDependants.end(), nullptr), fDependants.end());
}

void Transceiver::TuneIn(Transceiver* broadcaster)
{
    if (!broadcaster) return;
    // Removing first keeps a single entry per broadcaster and moves it to the end.
    RemoveFrom(fTunedIn, broadcaster, false);
    fTunedIn.push_back(broadcaster);
    broadcaster->MakeDependant(this);
}

void Transceiver::MakeDependant(Transceiver* listener)
{
    if (!listener) return;
    // A listener re-added during a broadcast leaves a null at its old place and lands beyond the
    // loop's count, so it is not heard again in that broadcast.
    RemoveFrom(fDependants, listener, fBroadcastDepth > 0);
    fDependants.push_back(listener);
}

void Transceiver::TuneOut(Transceiver* broadcaster)
{
    if (!broadcaster) return;
    RemoveFrom(fTunedIn, broadcaster, false);
    broadcaster->MakeUndependant(this);
}

void Transceiver::MakeUndependant(Transceiver* listener)
{
    RemoveFrom(fDependants, listener, fBroadcastDepth > 0);
}

void Transceiver::Broadcast(FourCharCode code, void* data)
{
    bool alive = true;
    // Saves the enclosing broadcast's flag, so each nested broadcast has its own and the outer one
    // can be told of a destruction.
    bool* outerAlive = fAliveFlag;
    fAliveFlag = &alive;
    ++fBroadcastDepth;
    // Entries appended during this broadcast lie beyond `count`; removed ones read null.
    const size_t count = fDependants.size();
    for (size_t i = 0; i < count && i < fDependants.size(); ++i) {
        Transceiver* d = fDependants[i];
        if (!d) continue;
        d->ReceiveMessage(this, code, data);
        if (!alive) {
            // This object was destroyed by a listener: tell the outer broadcasts and stop.
            if (outerAlive) *outerAlive = false;
            // Returns without restoring depth or flag, since the members no longer exist.
            return;
        }
    }
    --fBroadcastDepth;
    fAliveFlag = outerAlive;
    CompactIfIdle();
}

int32_t Transceiver::CountDependants() const
{
    return int32_t(
        std::count_if(fDependants.begin(), fDependants.end(), [](auto* p) { return p != nullptr; }));
}

Transceiver* Transceiver::GetDependant(int32_t index) const
{
    if (index < 0) return nullptr;
    // Nulls are skipped, so index counts live entries only.
    for (Transceiver* p : fDependants)
        if (p && index-- == 0) return p;
    return nullptr;
}

int32_t Transceiver::CountTunedIn() const
{
    // fTunedIn is always erased from and never nulled, so its size is the live count.
    return int32_t(fTunedIn.size());
}

bool Transceiver::HasDependant(const Transceiver* t) const
{
    return t && std::find(fDependants.begin(), fDependants.end(), t) != fDependants.end();
}

bool Transceiver::IsTunedIn(const Transceiver* t) const
{
    return t && std::find(fTunedIn.begin(), fTunedIn.end(), t) != fTunedIn.end();
}

// ---- IdleMessenger

IdleMessenger::IdleMessenger(KorrinHost*, bool oneShot, Transceiver* target, FourCharCode code, void* data)
    : fOneShot(oneShot), fTarget(target), fCode(code), fData(data)
{
}

void IdleMessenger::ReceiveMessage(Transceiver*, FourCharCode code, void*)
{
    // Forwards with itself as sender; any other code, or a null target, is ignored.
    if (code == FourCC("idle") && fTarget) fTarget->ReceiveMessage(this, fCode, fData);
}

// ---- TimerMessenger

TimerMessenger::TimerMessenger(double intervalSeconds, bool oneShot, Transceiver* target, FourCharCode code,
                               void* data)
    : fOneShot(oneShot), fTarget(target), fCode(code), fData(data)
{
    EventLoopTimerRef timer = nullptr;
    // The first fire comes after a delay of 0, and a negative interval becomes 0. On failure
    // fTimer stays null, so IsRunning is false and StopTimer does nothing.
    if (InstallEventLoopTimer(GetCurrentEventLoop(), 0, intervalSeconds > 0 ? intervalSeconds : 0, Fire, this,
                              &timer) == noErr)
        fTimer = timer;
}

TimerMessenger::~TimerMessenger()
{
    StopTimer();
}

void TimerMessenger::StopTimer()
{
    if (!fTimer) return;
    RemoveEventLoopTimer(fTimer);
    fTimer = nullptr;
}

void TimerMessenger::Fire(OpaqueEventLoopTimerRef* timer, void* self)
{
    auto* messenger = static_cast<TimerMessenger*>(self);
    // Moving the next fire to forever leaves the timer installed but idle until StopTimer removes
    // it.
    if (messenger->fOneShot) SetEventLoopTimerNextFireTime(timer, kEventDurationForever);
    if (messenger->fTarget) messenger->fTarget->ReceiveMessage(messenger, messenger->fCode, messenger->fData);
}

// ---- WalkieTalkieBunch

WalkieTalkieBunch::WalkieTalkieBunch()
{
    fItems = static_cast<Transceiver**>(std::calloc(10, sizeof(Transceiver*)));
    // A failed allocation leaves capacity 0; Add then grows from null, since realloc of null
    // allocates.
    fCapacity = fItems ? 10 : 0;
}

WalkieTalkieBunch::~WalkieTalkieBunch()
{
    std::free(fItems);
}

bool WalkieTalkieBunch::Add(Transceiver* t)
{
    if (fCount == fCapacity) {
        auto* grown =
            static_cast<Transceiver**>(std::realloc(fItems, size_t(fCapacity + 10) * sizeof(Transceiver*)));
        // realloc keeps the old block on failure, so the bunch keeps its items.
        if (!grown) return false;
        fItems = grown;
        fCapacity += 10;
    }
    fItems[fCount++] = t;
    return true;
}

void WalkieTalkieBunch::Remove(Transceiver* t)
{
    for (int32_t i = 0; i < fCount; ++i) {
        if (fItems[i] == t) {
            // Shifts the tail left by one, keeping the order.
            for (int32_t j = i + 1; j < fCount; ++j)
                fItems[j - 1] = fItems[j];
            --fCount;
            return;
        }
    }
}

Transceiver* WalkieTalkieBunch::Get(int32_t index) const
{
    return (index >= 0 && index < fCount) ? fItems[index] : nullptr;
}
