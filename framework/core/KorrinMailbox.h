// What a render tells the host, on its way from the audio thread to the host's main thread.
//
// A render never calls into the host: a host may lock, allocate, record, redraw or call back while it
// hears of a change. So when the process changes a parameter the host knows during a render (Verrimond
// moves a cut-off when the bands would collide, Drennic follows a MIDI controller), the value is set
// where the process reads it at once and posted here; the adapter's next main-thread call drains the
// mailbox and tells the host in its own way.
//
// One slot per public parameter (the settings' public index: the ID for the plug-ins' parameters
// 0..n-1, the bypass last). A slot holds only what the host is to hear of the parameter (the flags of
// posts between two drains add up), never a value: the drain tells the value the process reads at the
// moment it tells (KorrinSettings::ReadingOf), so that whatever the main thread did to the parameter
// since the post (the user's edit, a restore, the host's playback) is what the host hears, and never
// an older value. A slot the adapter cannot tell yet (a parameter the user holds) stays owed: the
// drain after the release tells it.
//
// The mailbox also marks which thread is inside one of the adapter's render entries (the render
// itself and MIDI delivered on the audio thread), so that the host object can tell a render's change
// from an editor's.
//
// Threads: Make on the host's main thread before any render; Post and RenderScope on the render
// thread (lock-free, wait-free, no allocation); Drain and Clear on the main thread; OnRenderThread
// from any thread. One writer thread and one draining thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class KorrinMailbox
{
public:
    // What the host is to hear of a slot.
    enum : uint8_t {
        kTellEdit = 1,    // the value as an edit the host may record (automation)
        kTellGesture = 2, // a touch and a release around the edit
        kTellDisplay = 4, // the value changed past the host: it reads it again and shows it, records nothing
    };

    KorrinMailbox() = default;
    KorrinMailbox(const KorrinMailbox&) = delete;
    KorrinMailbox& operator=(const KorrinMailbox&) = delete;

    // Main thread, while nothing renders: `count` empty slots (the old ones and their posts go).
    void Make(uint32_t count);
    uint32_t GetCount() const { return fCount; }

    // Render thread, after the parameter holds its new value. False (and nothing kept) for a slot
    // beyond the count or without a flag.
    bool Post(uint32_t slot, uint8_t what);

    // Main thread: calls tell(slot, what) once for every slot posted since the last drain, in slot
    // order. tell reads the parameter's value itself: it is at least as new as every post it answers
    // (a post that lands during the drain is told by this drain or the next, perhaps with the same
    // value once more). tell returns false to keep the slot owed (its flags stay for the next drain,
    // with whatever is posted meanwhile). True when anything was told.
    template <class Tell> bool Drain(Tell&& tell)
    {
        if (!fSlots || !fAny.exchange(false, std::memory_order_acquire)) return false;
        bool told = false, owed = false;
        for (uint32_t slot = 0; slot < fCount; ++slot) {
            const uint8_t what = fSlots[slot].what.exchange(0, std::memory_order_acquire);
            if (what == 0) continue;
            if (tell(slot, what)) {
                told = true;
            } else {
                fSlots[slot].what.fetch_or(what, std::memory_order_relaxed);
                owed = true;
            }
        }
        if (owed) fAny.store(true, std::memory_order_relaxed);
        return told;
    }
    // Main thread: forgets every post (nobody is there to tell).
    void Clear();
    bool HasPosts() const { return fAny.load(std::memory_order_acquire); }

    // True on the thread inside one of the adapter's render entries right now.
    bool OnRenderThread() const
    {
        return fRenderThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    // Marks the calling thread as the render thread for one render entry. Scopes nest (a render entry
    // that calls another): the inner one puts back what the outer one marked.
    class RenderScope
    {
    public:
        explicit RenderScope(KorrinMailbox& mailbox)
            : fMailbox(mailbox),
              fOuter(mailbox.fRenderThread.exchange(std::this_thread::get_id(), std::memory_order_relaxed))
        {
        }
        ~RenderScope() { fMailbox.fRenderThread.store(fOuter, std::memory_order_relaxed); }
        RenderScope(const RenderScope&) = delete;
        RenderScope& operator=(const RenderScope&) = delete;

    private:
        KorrinMailbox& fMailbox;
        std::thread::id fOuter;
    };

private:
    struct Slot {
        // writers: Post (or, release: publishes the parameter's new value), Drain (exchange, acquire;
        // or, giving back what stays owed); reader: Drain
        std::atomic<uint8_t> what{0};
    };
    std::unique_ptr<Slot[]> fSlots;
    uint32_t fCount = 0;
    std::atomic<bool> fAny{false}; // writer: Post (set), Drain (exchange); any slot posted
    // The thread inside a render entry (writer: RenderScope on the render thread; readers: any thread).
    std::atomic<std::thread::id> fRenderThread{};
};
