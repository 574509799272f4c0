// The core's link to the editor library: the knob pictures follow the descriptions that hold them,
// whichever link is installed when.
#include "framework/core/KorrinEditorLink.h"
#include "tests/support/CountingEditorLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using PictureLink = solvane_test::CountingEditorLink;

struct Unlink {
    ~Unlink() { SetKorrinEditorLink(nullptr); }
};

} // namespace

TEST(KnobPictureHolder, TheFirstHolderLoadsAndTheLastFrees)
{
    Unlink unlink;
    PictureLink link;
    SetKorrinEditorLink(&link);
    ASSERT_EQ(KnobPictureHolder::GetHolderCount(), 0);
    for (bool firstGoesFirst : {true, false}) {
        auto a = std::make_unique<KnobPictureHolder>();
        auto b = std::make_unique<KnobPictureHolder>();
        EXPECT_EQ(KnobPictureHolder::GetHolderCount(), 2);
        EXPECT_TRUE(link.Loaded());
        (firstGoesFirst ? a : b).reset();
        EXPECT_TRUE(link.Loaded()) << "a holder remains";
        (firstGoesFirst ? b : a).reset();
        EXPECT_FALSE(link.Loaded());
    }
    EXPECT_EQ(link.loads, 2);
    EXPECT_EQ(link.disposals, 2);
}

TEST(KnobPictureHolder, ALinkInstalledLaterLoadsForTheHoldersAlive)
{
    Unlink unlink;
    SetKorrinEditorLink(nullptr);
    PictureLink first, second;
    {
        KnobPictureHolder description; // made before the editor is linked: nothing to load with yet
        EXPECT_EQ(KnobPictureHolder::GetHolderCount(), 1);
        SetKorrinEditorLink(&first);
        EXPECT_TRUE(first.Loaded());
        SetKorrinEditorLink(&first); // the same link again changes nothing
        EXPECT_EQ(first.loads, 1);
        SetKorrinEditorLink(&second); // the old link frees its pictures, the new one loads
        EXPECT_FALSE(first.Loaded());
        EXPECT_TRUE(second.Loaded());
        SetKorrinEditorLink(nullptr);
        EXPECT_FALSE(second.Loaded());
    }
    EXPECT_EQ(second.disposals, 1) << "the last holder went without a link: nothing more to free";
    EXPECT_EQ(KnobPictureHolder::GetHolderCount(), 0);
    {
        KnobPictureHolder alone; // no link at all: nothing loaded, nothing freed
    }
    EXPECT_EQ(first.loads + second.loads, 2);
}
