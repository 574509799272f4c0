// The mailbox that carries what a render tells the host to the host's main thread, and the settings'
// part in it: a value the process stores during a render on a parameter the host knows is posted as a
// display update, any other change is not. (What each format's drain tells, and when, is tested
// through the simulated hosts: tests/hosts/processchanges.)
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinMailbox.h"
#include "framework/core/KorrinSettings.h"
#include "tests/support/AllKindsPlugIn.h"
#include "tests/support/CountingAllocator.h"

namespace
{
struct Told {
    uint32_t slot;
    uint8_t what;
    bool operator==(const Told&) const = default;
};

std::vector<Told> DrainAll(KorrinMailbox& mailbox)
{
    std::vector<Told> told;
    mailbox.Drain([&](uint32_t slot, uint8_t what) {
        told.push_back({slot, what});
        return true;
    });
    return told;
}

TEST(KorrinMailbox, TellsEachPostedSlotOnceWithEveryFlag)
{
    KorrinMailbox mailbox;
    mailbox.Make(4);
    EXPECT_TRUE(mailbox.Post(2, KorrinMailbox::kTellEdit));
    EXPECT_TRUE(mailbox.Post(2, KorrinMailbox::kTellGesture));
    EXPECT_TRUE(mailbox.Post(0, KorrinMailbox::kTellDisplay));

    const std::vector<Told> expected{{0, KorrinMailbox::kTellDisplay},
                                     {2, KorrinMailbox::kTellEdit | KorrinMailbox::kTellGesture}};
    EXPECT_EQ(DrainAll(mailbox), expected);
    EXPECT_TRUE(DrainAll(mailbox).empty()) << "a second drain tells nothing";
}

// A slot the adapter cannot tell yet (the user holds the parameter) is offered again by every drain,
// with what was posted since added, until it is told; the others go as usual.
TEST(KorrinMailbox, ASlotKeptOwedIsOfferedAgainUntilItIsTold)
{
    KorrinMailbox mailbox;
    mailbox.Make(4);
    mailbox.Post(1, KorrinMailbox::kTellDisplay);
    mailbox.Post(3, KorrinMailbox::kTellEdit);
    std::vector<Told> offered;
    auto holdOne = [&](uint32_t slot, uint8_t what) {
        offered.push_back({slot, what});
        return slot != 1;
    };
    EXPECT_TRUE(mailbox.Drain(holdOne));
    EXPECT_TRUE(mailbox.HasPosts()) << "slot 1 is still owed";
    mailbox.Post(1, KorrinMailbox::kTellEdit);
    EXPECT_FALSE(mailbox.Drain(holdOne)) << "nothing was told";
    const std::vector<Told> expected{{1, KorrinMailbox::kTellDisplay},
                                     {3, KorrinMailbox::kTellEdit},
                                     {1, KorrinMailbox::kTellDisplay | KorrinMailbox::kTellEdit}};
    EXPECT_EQ(offered, expected);

    const std::vector<Told> released{{1, KorrinMailbox::kTellDisplay | KorrinMailbox::kTellEdit}};
    EXPECT_EQ(DrainAll(mailbox), released);
    EXPECT_TRUE(DrainAll(mailbox).empty());
}

TEST(KorrinMailbox, RefusesSlotsItDoesNotHaveAndForgetsOnClear)
{
    KorrinMailbox none;
    EXPECT_FALSE(none.Post(0, KorrinMailbox::kTellEdit));

    KorrinMailbox mailbox;
    mailbox.Make(3);
    EXPECT_FALSE(mailbox.Post(3, KorrinMailbox::kTellEdit));
    EXPECT_FALSE(mailbox.Post(uint32_t(-1), KorrinMailbox::kTellEdit));
    EXPECT_FALSE(mailbox.Post(1, 0));
    EXPECT_FALSE(mailbox.HasPosts());

    mailbox.Post(1, KorrinMailbox::kTellEdit);
    mailbox.Clear();
    EXPECT_TRUE(DrainAll(mailbox).empty());
}

TEST(KorrinMailbox, PostingAllocatesNothingAndTakesNoLock)
{
    KorrinMailbox mailbox;
    mailbox.Make(64);
    solvane_test::CountingScope scope;
    {
        KorrinMailbox::RenderScope render(mailbox);
        for (uint32_t slot = 0; slot < 64; ++slot)
            mailbox.Post(slot, KorrinMailbox::kTellEdit);
    }
    scope.Stop();
    EXPECT_TRUE(scope.Clean()) << scope.Describe();
}

TEST(KorrinMailbox, MarksOnlyTheThreadInsideARenderAndNestedScopesPutBackTheOuterMark)
{
    KorrinMailbox mailbox;
    EXPECT_FALSE(mailbox.OnRenderThread());
    {
        KorrinMailbox::RenderScope outer(mailbox);
        EXPECT_TRUE(mailbox.OnRenderThread());
        bool elsewhere = true;
        std::thread([&] { elsewhere = mailbox.OnRenderThread(); }).join();
        EXPECT_FALSE(elsewhere) << "another thread is not inside the render";
        {
            KorrinMailbox::RenderScope inner(mailbox);
            EXPECT_TRUE(mailbox.OnRenderThread());
        }
        EXPECT_TRUE(mailbox.OnRenderThread()) << "the inner scope ended inside the outer one";
    }
    EXPECT_FALSE(mailbox.OnRenderThread());
}

// ---- the settings post what the process changes during a render

struct MailboxHost : KorrinHost {
    solvane_test::AllKindsInfo* info = new solvane_test::AllKindsInfo;
    MailboxHost()
    {
        SetInfo(info);
        GetSettings()->IKorrinSettings(0);
    }
};

// Gain (0) and Steps (1) are automatable, Freq (6) consolable only, Mode (2) neither.
void Describe(KorrinSettings* settings)
{
    settings->GetParameter(0)->SetAutomatable(1);
    settings->GetParameter(1)->SetAutomatable(1);
    settings->GetParameter(6)->SetConsolable(1);
}

TEST(KorrinMailbox, TheSettingsMakeOneSlotPerPublicParameterTheBypassLast)
{
    MailboxHost host;
    KorrinSettings* settings = host.GetSettings();
    EXPECT_EQ(host.GetMailbox().GetCount(), 8u) << "seven parameters and the bypass";
    for (uint32_t id = 0; id < 7; ++id)
        EXPECT_EQ(settings->PublicIndexOf(id), int32_t(id));
    EXPECT_EQ(settings->PublicIndexOf(kBypassParmID), 7);
    EXPECT_EQ(settings->PublicIndexOf(7), -1);
    EXPECT_EQ(settings->PublicIndexOf(1000), -1);
}

TEST(KorrinMailbox, AChangeDuringARenderToAParameterTheHostKnowsIsPostedAsADisplayUpdate)
{
    MailboxHost host;
    KorrinSettings* settings = host.GetSettings();
    Describe(settings);
    KorrinMailbox& mailbox = host.GetMailbox();

    settings->GetParameter(0)->SetFloatValue(0.9f); // not in a render: the editor's or the host's
    EXPECT_TRUE(DrainAll(mailbox).empty());

    solvane_test::CountingScope scope;
    {
        KorrinMailbox::RenderScope render(mailbox);
        settings->GetParameter(0)->SetFloatValue(0.125f);
        settings->GetParameter(1)->SetLongValue(40); // stored as it comes; the process reads 10
        settings->GetParameter(6)->SetFloatValue(440.0f);
        settings->GetParameter(2)->SetLongValue(1);     // the host does not know it
        settings->GetParameter(0)->SetFloatValue(5.0f); // refused: Gain stays 0.125
    }
    scope.Stop();
    EXPECT_TRUE(scope.Clean()) << scope.Describe();

    // Drained as an adapter does: the value is the one the process reads when it is told.
    std::vector<std::pair<Told, float>> told;
    mailbox.Drain([&](uint32_t slot, uint8_t what) {
        told.push_back(
            {{slot, what}, KorrinSettings::ReadingOf(settings->GetParameterFromIndex(int32_t(slot)))});
        return true;
    });
    const std::vector<std::pair<Told, float>> expected{{{0, KorrinMailbox::kTellDisplay}, 0.125f},
                                                       {{1, KorrinMailbox::kTellDisplay}, 10.0f},
                                                       {{6, KorrinMailbox::kTellDisplay}, 440.0f}};
    EXPECT_EQ(told, expected);
}

} // namespace
