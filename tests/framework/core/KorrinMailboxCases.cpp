// The mailbox that carries what a render tells the host to the host's main thread, and the settings'
// part in it: a value the process stores during a render on a parameter the host knows is posted as a
// display update, any other change is not.
#include <gtest/gtest.h>

#include <thread>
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
    float value;
    uint8_t what;
};

std::vector<Told> DrainAll(KorrinMailbox& mailbox)
{
    std::vector<Told> told;
    mailbox.Drain([&](uint32_t slot, float value, uint8_t what) { told.push_back({slot, value, what}); });
    return told;
}

TEST(KorrinMailbox, TellsEachPostedSlotOnceWithItsLatestValueAndEveryFlag)
{
    KorrinMailbox mailbox;
    mailbox.Make(4);
    EXPECT_TRUE(mailbox.Post(2, 0.25f, KorrinMailbox::kTellEdit));
    EXPECT_TRUE(mailbox.Post(2, 0.75f, KorrinMailbox::kTellGesture));
    EXPECT_TRUE(mailbox.Post(0, 3.0f, KorrinMailbox::kTellDisplay));

    const std::vector<Told> told = DrainAll(mailbox);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].slot, 0u);
    EXPECT_EQ(told[0].value, 3.0f);
    EXPECT_EQ(told[0].what, KorrinMailbox::kTellDisplay);
    EXPECT_EQ(told[1].slot, 2u);
    EXPECT_EQ(told[1].value, 0.75f);
    EXPECT_EQ(told[1].what, KorrinMailbox::kTellEdit | KorrinMailbox::kTellGesture);

    EXPECT_TRUE(DrainAll(mailbox).empty()) << "a second drain tells nothing";
}

TEST(KorrinMailbox, RefusesSlotsItDoesNotHaveAndForgetsOnClear)
{
    KorrinMailbox none;
    EXPECT_FALSE(none.Post(0, 1.0f, KorrinMailbox::kTellEdit));

    KorrinMailbox mailbox;
    mailbox.Make(3);
    EXPECT_FALSE(mailbox.Post(3, 1.0f, KorrinMailbox::kTellEdit));
    EXPECT_FALSE(mailbox.Post(uint32_t(-1), 1.0f, KorrinMailbox::kTellEdit));
    EXPECT_FALSE(mailbox.Post(1, 1.0f, 0));
    EXPECT_FALSE(mailbox.HasPosts());

    mailbox.Post(1, 1.0f, KorrinMailbox::kTellEdit);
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
            mailbox.Post(slot, float(slot), KorrinMailbox::kTellEdit);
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

    const std::vector<Told> told = DrainAll(mailbox);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].slot, 0u);
    EXPECT_EQ(told[0].value, 0.125f);
    EXPECT_EQ(told[1].slot, 1u);
    EXPECT_EQ(told[1].value, 10.0f);
    EXPECT_EQ(told[2].slot, 6u);
    EXPECT_EQ(told[2].value, 440.0f);
    for (const Told& t : told)
        EXPECT_EQ(t.what, KorrinMailbox::kTellDisplay);
}

} // namespace
