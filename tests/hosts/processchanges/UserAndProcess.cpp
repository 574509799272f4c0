#include "UserAndProcess.h"

#include <gtest/gtest.h>

namespace userandprocess
{
namespace
{
constexpr uint8_t kUser = 40, kUserAgain = 60, kProcess = 80, kSaved = 20;

// The user's whole edit, as a panel's control makes it.
void UserEdits(Leg& leg, uint8_t step)
{
    leg.Touch(true);
    leg.UserSets(step);
    leg.Touch(false);
}

// A few blocks with an idle after each: nothing falls back or swings.
void Settle(Leg& leg)
{
    for (int k = 0; k < 3; ++k) {
        leg.Render();
        leg.Idle();
    }
}

void ExpectBothHold(Leg& leg, uint8_t step)
{
    EXPECT_NEAR(leg.PluginHolds(), leg.ValueOf(step), leg.Tolerance()) << "the plug-in";
    EXPECT_NEAR(leg.HostKnows(), leg.ValueOf(step), leg.Tolerance()) << "the host";
}

struct Sequence {
    const char* name;
    void (*run)(Leg& leg);
};

const Sequence kSequences[] = {
    // The user holds the parameter and sets it; a MIDI controller sets it in the process meanwhile;
    // the user lets go without moving again. What the process set was owed to the host and is told
    // at the first idle after the release.
    {"the process's change while the user holds is told at the release",
     [](Leg& leg) {
         leg.Touch(true);
         leg.UserSets(kUser);
         leg.Idle();
         leg.ProcessSets(kProcess);
         leg.Idle(); // held: nothing is told
         leg.Touch(false);
         leg.Idle();
         ExpectBothHold(leg, kProcess);
         Settle(leg);
         ExpectBothHold(leg, kProcess);
     }},
    // The same, but the user moves again after the process's change: the user's value is the last.
    {"the user's move after the process's change while held stays",
     [](Leg& leg) {
         leg.Touch(true);
         leg.UserSets(kUser);
         leg.ProcessSets(kProcess);
         leg.UserSets(kUserAgain);
         leg.Touch(false);
         leg.Idle();
         ExpectBothHold(leg, kUserAgain);
         Settle(leg);
         ExpectBothHold(leg, kUserAgain);
     }},
    // The process pushes the parameter through the settings (an edit for the host); before the idle
    // tells it, the user sets the same parameter. The idle must not tell the pushed value over it.
    {"the user's edit before the idle is not overwritten by the process's push",
     [](Leg& leg) {
         leg.ProcessPushes(kProcess);
         UserEdits(leg, kUser);
         leg.Idle();
         ExpectBothHold(leg, kUser);
         Settle(leg);
         ExpectBothHold(leg, kUser);
     }},
    // The process pushes the parameter; before the idle the host plays its own value of it. (A MAS
    // host's value reaches the parameter at the next slice: both agree once it has run.)
    {"the host's playback before the idle is not overwritten by the process's push",
     [](Leg& leg) {
         leg.ProcessPushes(kProcess);
         leg.HostPlays(kUser);
         leg.Idle();
         Settle(leg);
         ExpectBothHold(leg, kUser);
     }},
    // The process pushes the parameter; before the idle the host restores a state. The idle tells the
    // restored value, not the pushed one.
    {"a restore before the idle is not overwritten by the process's push",
     [](Leg& leg) {
         UserEdits(leg, kSaved);
         leg.Idle();
         leg.SaveState();
         UserEdits(leg, kUserAgain);
         leg.Idle();
         leg.ProcessPushes(kProcess);
         leg.RestoreState();
         leg.Idle();
         ExpectBothHold(leg, kSaved);
         Settle(leg);
         ExpectBothHold(leg, kSaved);
     }},
};
} // namespace

void RunEverySequence(const std::function<std::unique_ptr<Leg>()>& make)
{
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        std::unique_ptr<Leg> leg = make();
        ASSERT_NE(leg, nullptr);
        if (::testing::Test::HasFatalFailure()) return;
        // Every sequence starts from a settled instance: one block and one idle.
        leg->Render();
        leg->Idle();
        sequence.run(*leg);
        if (::testing::Test::HasFatalFailure()) return;
    }
}
} // namespace userandprocess
