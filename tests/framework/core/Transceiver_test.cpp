/*
 * Checks Transceiver message fan-out: listeners tune in to a broadcaster, Broadcast delivers to
 * each dependant in order, and TuneOut or destroying either side removes the link in both
 * directions. Ear logs each delivery by name into a shared vector and may run a callback during
 * the delivery. The callback lets tests tune out, delete listeners or delete the broadcaster in
 * the middle of a broadcast. Other tests cover unique IDs, the idle-driven messenger, and the
 * timer messenger driven by event-loop timers on a simulated clock. The last test covers the
 * growth of a WalkieTalkieBunch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Transceiver.h"
#include "platform/toolbox/EventLoopTimers.h"
#include "platform/toolbox/Time.h"

namespace
{

// Records every delivery into a shared log as "<name>:<code low byte>".
struct Ear : Transceiver {
    std::string name;
    std::vector<std::string>* log;
    // Runs after the name is logged, with the sender, while the broadcast is still in progress.
    std::function<void(Transceiver*)> onReceive;
    Ear(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void ReceiveMessage(Transceiver* sender, FourCharCode, void*) override
    {
        log->push_back(name);
        if (onReceive) {
            // Calling a copy keeps the callable alive even when the call destroys this Ear and its
            // onReceive with it.
            auto f = onReceive; // the listener may delete itself inside
            f(sender);
        }
    }
};

} // namespace

TEST(Transceiver, TuneInSequencesGiveBroadcastOrder)
{
    struct Row {
        const char* sequence; // listeners tuning in, in order
        const char* expected;
    };
    // Tuning in again moves a listener to the end rather than adding a duplicate: ABA delivers BA,
    // ABCB delivers ACB, and AAA delivers once.
    const Row rows[] = {
        {"AB", "AB"}, {"ABA", "BA"}, {"AAA", "A"}, {"ABCB", "ACB"}, {"CBA", "CBA"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> log;
        Transceiver b;
        Ear a("A", &log), bb("B", &log), c("C", &log);
        for (const char* s = row.sequence; *s; ++s)
            (*s == 'A' ? a : *s == 'B' ? bb : c).TuneIn(&b);
        b.Broadcast(FourCC("idle"));
        std::string got;
        for (auto& e : log)
            got += e;
        EXPECT_EQ(got, row.expected) << row.sequence;
    }
}

TEST(Transceiver, ConsecutiveIdsDifferByOne)
{
    Transceiver a, b;
    // Two Transceivers made one after the other are expected to get IDs one apart; a plain
    // Transceiver is not one-shot.
    EXPECT_EQ(b.GetUniqueID() - a.GetUniqueID(), 1);
    EXPECT_FALSE(a.IsOneShot());
}

TEST(Transceiver, DestroyingEitherSideLeavesNoDanglingEntry)
{
    std::vector<std::string> log;
    auto* broadcaster = new Transceiver;
    auto* a = new Ear("A", &log);
    auto* b = new Ear("B", &log);
    a->TuneIn(broadcaster);
    b->TuneIn(broadcaster);
    b->TuneIn(a); // b hears both
    // Deleting a removes it from the broadcaster it heard and from b, which heard it, leaving one
    // dependant and one station for b.
    delete a;
    EXPECT_EQ(broadcaster->CountDependants(), 1);
    EXPECT_EQ(b->CountTunedIn(), 1);
    broadcaster->Broadcast(FourCC("idle"));
    EXPECT_EQ(log, std::vector<std::string>{"B"});
    // Deleting the broadcaster clears b's record of it, so b has nothing left to unlink when it is
    // deleted.
    delete broadcaster;
    EXPECT_EQ(b->CountTunedIn(), 0);
    delete b;
}

TEST(Transceiver, TuneOutOfAnObjectNotHeardDoesNothing)
{
    std::vector<std::string> log;
    Transceiver x, y;
    Ear a("A", &log);
    a.TuneIn(&x);
    // Tuning out of, or dropping as a dependant, an object that was never linked leaves the
    // existing link intact.
    a.TuneOut(&y);
    a.MakeUndependant(&y);
    EXPECT_EQ(a.CountTunedIn(), 1);
    EXPECT_TRUE(x.HasDependant(&a));
    a.TuneOut(&x);
    EXPECT_EQ(a.CountTunedIn(), 0);
    EXPECT_EQ(x.CountDependants(), 0);
}

TEST(Transceiver, RemovalDuringBroadcastIsSafeAndKeepsOrder)
{
    // Only deleting a listener not yet reached takes it out of the current pass, so delete next
    // gives ABD. Removing the actor itself or a listener already passed still delivers to the rest
    // in order.
    struct Row {
        const char* what;
        int actor;  // which listener acts (0..3)
        int action; // 0 tune out itself, 1 delete the next listener, 2 delete itself, 3 delete the previous
        const char* expected;
    } rows[] = {
        {"tune out", 1, 0, "ABCD"},        {"delete next", 1, 1, "ABD"},      {"delete self", 1, 2, "ABCD"},
        {"delete previous", 2, 3, "ABCD"}, {"first tunes out", 0, 0, "ABCD"},
    };
    for (const Row& r : rows) {
        std::vector<std::string> log;
        Transceiver broadcaster;
        Ear* ears[4];
        const char* names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i) {
            ears[i] = new Ear(names[i], &log);
            ears[i]->TuneIn(&broadcaster);
        }
        bool deleted[4] = {};
        const int actor = r.actor, action = r.action;
        // The lambda captures pointers into this iteration's arrays, which outlive the broadcast
        // that runs it.
        Ear** all = ears;
        bool* gone = deleted;
        ears[r.actor]->onReceive = [all, gone, actor, action](Transceiver* sender) {
            // Copied to the stack first: deleting the listener destroys this function object.
            Ear** e = all;
            bool* d = gone;
            const int who = actor;
            switch (action) {
            case 0:
                e[who]->TuneOut(sender);
                break;
            case 1:
                // Marks the Ear as gone before deleting it, so the checks and cleanup below skip
                // its dangling pointer.
                d[who + 1] = true;
                delete e[who + 1];
                break;
            case 2:
                d[who] = true;
                delete e[who];
                break;
            case 3:
                d[who - 1] = true;
                delete e[who - 1];
                break;
            }
        };
        broadcaster.Broadcast(FourCC("idle"));
        std::string got;
        for (auto& e : log)
            got += e;
        EXPECT_EQ(got, r.expected) << r.what;
        // A second broadcast reaches exactly the listeners still tuned in.
        log.clear();
        // Callbacks are cleared so the second broadcast only logs; deleted Ears are skipped
        // because their pointers dangle.
        for (int i = 0; i < 4; ++i)
            if (!deleted[i]) ears[i]->onReceive = nullptr;
        broadcaster.Broadcast(FourCC("idle"));
        int alive = 0;
        for (int i = 0; i < 4; ++i)
            alive += !deleted[i] && broadcaster.HasDependant(ears[i]);
        EXPECT_EQ(int(log.size()), alive) << r.what;
        EXPECT_EQ(broadcaster.CountDependants(), alive);
        for (int i = 0; i < 4; ++i)
            if (!deleted[i]) delete ears[i];
    }
}

TEST(Transceiver, ListenerMayDestroyTheBroadcaster)
{
    std::vector<std::string> log;
    auto* broadcaster = new Transceiver;
    Ear a("A", &log), b("B", &log);
    a.TuneIn(broadcaster);
    b.TuneIn(broadcaster);
    // Deleting the broadcaster during A's delivery ends the broadcast before B is reached, and
    // both listeners lose their link.
    a.onReceive = [&](Transceiver* sender) { delete sender; };
    broadcaster->Broadcast(FourCC("idle"));
    EXPECT_EQ(log, std::vector<std::string>{"A"});
    EXPECT_EQ(a.CountTunedIn(), 0);
    EXPECT_EQ(b.CountTunedIn(), 0);
}

TEST(Transceiver, ListenersAddedDuringBroadcastHearTheNextOne)
{
    std::vector<std::string> log;
    Transceiver broadcaster;
    Ear a("A", &log), late("L", &log);
    a.TuneIn(&broadcaster);
    // L tunes in during the broadcast but is not reached by it; the next broadcast delivers to A,
    // then L.
    a.onReceive = [&](Transceiver* sender) { late.TuneIn(sender); };
    broadcaster.Broadcast(FourCC("idle"));
    EXPECT_EQ(log, std::vector<std::string>{"A"});
    a.onReceive = nullptr;
    broadcaster.Broadcast(FourCC("idle"));
    EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "L"}));
}

TEST(Transceiver, IdleMessengerForwardsAndReportsOneShot)
{
    struct Target : Transceiver {
        Transceiver* sender = nullptr;
        FourCharCode code = 0;
        void* data = nullptr;
        void ReceiveMessage(Transceiver* s, FourCharCode c, void* d) override
        {
            sender = s;
            code = c;
            data = d;
        }
    } target;
    int payload = 0;
    Transceiver panel;
    // Both messengers deliver to the same target; the second argument selects one-shot.
    IdleMessenger once(nullptr, true, &target, FourCC("drwX"), &payload);
    IdleMessenger always(nullptr, false, &target, FourCC("drwX"), &payload);
    EXPECT_TRUE(once.IsOneShot());
    EXPECT_FALSE(always.IsOneShot());
    once.TuneIn(&panel);
    panel.Broadcast(FourCC("rsze")); // not idle: ignored
    EXPECT_EQ(target.sender, nullptr);
    panel.Broadcast(FourCC("idle"));
    // On idle, the messenger forwards its own code and data to the target, with itself as the
    // sender.
    EXPECT_EQ(target.sender, &once);
    EXPECT_EQ(target.code, FourCC("drwX"));
    EXPECT_EQ(target.data, &payload);
}

// The timer runs on the simulated clock: at once, then every interval; one-shot fires once; stopping
// (or destroying) ends it, also from inside its own delivery.
TEST(Transceiver, TimerMessengerFiresOnTheEventLoopTimers)
{
    // The clock starts at 0 microseconds so delivery times are exact; the test returns to real
    // time at the end.
    SolvaneClock::UseSimulated(0);
    struct Target : Transceiver {
        std::vector<UInt64> at; // microseconds of each delivery
        Transceiver* sender = nullptr;
        FourCharCode code = 0;
        void* data = nullptr;
        std::function<void()> onReceive;
        void ReceiveMessage(Transceiver* s, FourCharCode c, void* d) override
        {
            at.push_back(SolvaneClock::Now());
            sender = s;
            code = c;
            data = d;
            if (onReceive) onReceive();
        }
    };
    int payload = 0;

    Target repeating;
    // A 0.5-second repeating interval.
    auto every = std::make_unique<TimerMessenger>(0.5, false, &repeating, FourCC("tick"), &payload);
    EXPECT_TRUE(every->IsRunning());
    SolvaneEvents::FireDueTimers();
    ASSERT_EQ(repeating.at.size(), 1u); // at once
    EXPECT_EQ(repeating.sender, every.get());
    EXPECT_EQ(repeating.code, FourCC("tick"));
    EXPECT_EQ(repeating.data, &payload);
    // 120 ticks at 60 per second are two seconds, adding deliveries at 0.5, 1.0, 1.5 and 2.0
    // seconds, recorded in microseconds.
    SolvaneEvents::AdvanceTicks(60 * 2); // two seconds: four more
    EXPECT_EQ(repeating.at, (std::vector<UInt64>{0, 500000, 1000000, 1500000, 2000000}));
    every->StopTimer();
    EXPECT_FALSE(every->IsRunning());
    // A stopped timer delivers nothing over another second.
    SolvaneEvents::AdvanceTicks(60);
    EXPECT_EQ(repeating.at.size(), 5u);
    every.reset();

    Target once;
    TimerMessenger single(0.25, true, &once, FourCC("once"), nullptr);
    // A one-shot 0.25-second timer fires only once over a full second.
    SolvaneEvents::AdvanceTicks(60);
    EXPECT_EQ(once.at.size(), 1u);

    // Destroyed by its own target inside the delivery, then destroyed nowhere else.
    Target selfStopping;
    auto* messenger = new TimerMessenger(0.1, false, &selfStopping, FourCC("stop"), nullptr);
    // The target deletes the messenger inside its first delivery; no later tick may reach the
    // freed object, so one delivery is logged.
    selfStopping.onReceive = [&] { delete messenger; };
    SolvaneEvents::AdvanceTicks(60);
    EXPECT_EQ(selfStopping.at.size(), 1u);

    // Destroying the messenger removes its timer.
    Target dropped;
    {
        TimerMessenger scoped(0.1, false, &dropped, FourCC("drop"), nullptr);
        // The immediate delivery fires, then the messenger is destroyed at the end of this scope,
        // so the second of ticks that follows adds nothing.
        SolvaneEvents::FireDueTimers();
    }
    SolvaneEvents::AdvanceTicks(60);
    EXPECT_EQ(dropped.at.size(), 1u);
    SolvaneClock::UseRealTime();
}

TEST(Transceiver, WalkieTalkieBunchGrowsByTen)
{
    WalkieTalkieBunch bunch;
    // Capacity starts at ten and grows in steps of ten, so 25 items need 30.
    EXPECT_EQ(bunch.GetCapacity(), 10);
    Transceiver items[25];
    for (auto& t : items)
        ASSERT_TRUE(bunch.Add(&t));
    EXPECT_EQ(bunch.GetCount(), 25);
    EXPECT_EQ(bunch.GetCapacity(), 30);
    // Removal shifts later items down, so index 3 holds the former fifth item, and indexes out of
    // range return null.
    bunch.Remove(&items[3]);
    EXPECT_EQ(bunch.GetCount(), 24);
    EXPECT_EQ(bunch.Get(3), &items[4]);
    EXPECT_EQ(bunch.Get(24), nullptr);
    EXPECT_EQ(bunch.Get(-1), nullptr);
}
