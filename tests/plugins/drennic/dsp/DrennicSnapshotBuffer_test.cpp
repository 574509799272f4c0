// The snapshot buffer: overview, grain mixing, snippet copies and the recording mailbox.
#include "plugins/drennic/dsp/DrennicSnapshotBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// 47200 / 472 overview points = 100 samples per point.
constexpr int32_t kSize = 47200; // 100 samples per overview point

// The overview is enabled and sized before Init. The second argument to Init, 512, matches the
// largest block PutRamp feeds.
std::unique_ptr<DrennicSnapshotBuffer> Recording(int32_t size = kSize)
{
    auto b = std::make_unique<DrennicSnapshotBuffer>();
    b->CreateOverview(true);
    b->SetOverviewLength(472);
    EXPECT_EQ(b->Init(size, 512), noErr);
    return b;
}

// Feeds `count` samples in blocks of at most 512, each sample worth its running index times
// `scale`, so the ramp continues across blocks. For example, 1300 samples go in as blocks of 512,
// 512 and 276; a scale of 0 gives silence.
void PutRamp(DrennicSnapshotBuffer& b, int32_t count, float scale)
{
    std::vector<float> block(512);
    for (int32_t done = 0; done < count;) {
        int32_t n = std::min(512, count - done);
        for (int32_t i = 0; i < n; ++i)
            block[i] = float(done + i) * scale;
        b.Put(block.data(), n);
        done += n;
    }
}

} // namespace

// A ring's worth of a rising ramp: 471 new points, each the peak (the last sample) of its 100 samples.
TEST(DrennicSnapshotBuffer, OverviewOfARingSizedRamp)
{
    auto b = Recording();
    PutRamp(*b, kSize, 1.0f / kSize);
    const float* ov = b->GetOverViewPointer();
    ASSERT_NE(ov, nullptr);
    EXPECT_EQ(ov[0], 0.0f);
    for (int k = 1; k < 472; ++k)
        ASSERT_NEAR(ov[k], float(101 + 100 * (k - 1)) / kSize, 1e-6) << k;
    EXPECT_EQ(b->GetChanged(), 1);
}

TEST(DrennicSnapshotBuffer, OverviewPeaksAreCappedAtOne)
{
    auto b = Recording();
    // The samples are negative at -3, yet the point shows 1, so the peak is taken on magnitude and
    // limited to 1.
    std::vector<float> loud(kSize, -3.0f);
    b->Put(loud.data(), kSize);
    EXPECT_EQ(b->GetOverViewPointer()[471], 1.0f);
}

TEST(DrennicSnapshotBuffer, DisplayIsFrozenWhileTheEditorDraws)
{
    auto b = Recording();
    PutRamp(*b, kSize, 1.0f / kSize);
    std::vector<float> before(b->GetOverViewPointer(), b->GetOverViewPointer() + 472);
    // While drawing is set, 5000 more silent samples leave the overview as it was.
    b->SetDrawing(1);
    PutRamp(*b, 5000, 0.0f);
    EXPECT_EQ(std::vector<float>(b->GetOverViewPointer(), b->GetOverViewPointer() + 472), before);
    b->SetDrawing(0);
    // Once drawing is cleared, a single block of silence is enough to update the overview, and its
    // newest point reads 0.
    PutRamp(*b, 512, 0.0f);
    EXPECT_NE(std::vector<float>(b->GetOverViewPointer(), b->GetOverViewPointer() + 472), before);
    EXPECT_EQ(b->GetOverViewPointer()[471], 0.0f);
}

TEST(DrennicSnapshotBuffer, AddGrainWrapsAroundTheEnd)
{
    DrennicSnapshotBuffer ring;
    ASSERT_EQ(ring.Init(8, 512), noErr);
    const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    ring.Put(ones, 8);
    // Put position 6 in a ring of 8 makes the 4-sample grain land at 6, 7, 0 and 1. The grain adds
    // onto the ones rather than replacing them, and the put position ends at 2.
    ring.SetPutPos(6);
    const float grain[4] = {1, 2, 3, 4};
    ring.AddGrain(grain, 4);
    EXPECT_EQ(ring.GetPutPos(), 2);
    const float expected[8] = {4, 5, 1, 1, 1, 1, 2, 3};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ring.GetBufPtr()[i], expected[i]) << i;
}

TEST(DrennicSnapshotBuffer, GetSnippetCopiesTheNewestFromPutWithoutMovingGet)
{
    auto b = Recording(1000);
    std::vector<float> out(1000, -1.0f);
    // A request is capped at the ring size: asking an empty ring of 1000 for samples gives 1000
    // zeros.
    EXPECT_EQ(b->GetSnippet(out.data(), 1000), 1000u);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);  // an empty ring gives zeros
    PutRamp(*b, 1300, 1.0f); // wrapped once: newest are 300..1299
    // Moving the get position shows that snippets are counted back from the put position and leave
    // the get position alone.
    b->SetGetPos(17);
    EXPECT_EQ(b->GetSnippet(out.data(), 5000), 1000u);
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(out[k], float(300 + k));
    EXPECT_EQ(b->GetGetPos(), 17);
    // A short request returns only the newest samples, here 1290 through 1299.
    EXPECT_EQ(b->GetSnippet(out.data(), 10), 10u);
    EXPECT_EQ(out[0], 1290.0f);
    EXPECT_EQ(out[9], 1299.0f);
}

TEST(DrennicSnapshotBuffer, ANewRecordingIsCurrentBeforeAndAfterItIsSwappedIn)
{
    auto b = Recording(1000);
    PutRamp(*b, 1000, 1.0f);
    std::vector<float> fresh(1000);
    for (int k = 0; k < 1000; ++k)
        fresh[k] = -float(k);
    // The staged recording is what GetSnippet returns at once, before the swap.
    b->SetSnippet(fresh.data(), 1000);
    std::vector<float> out(1000);
    b->GetSnippet(out.data(), 1000);
    EXPECT_EQ(out, fresh);
    EXPECT_EQ(b->GetBufPtr()[5], 5.0f); // the ring itself is untouched until the audio thread swaps
    EXPECT_TRUE(b->ApplyPending());
    // ApplyPending reports true once per staged recording and false when nothing is pending.
    EXPECT_FALSE(b->ApplyPending());
    b->GetSnippet(out.data(), 1000);
    EXPECT_EQ(out, fresh);
    // A shorter recording becomes the newest samples.
    const float tail[3] = {7, 8, 9};
    b->SetSnippet(tail, 3);
    b->GetSnippet(out.data(), 5);
    // The three new samples are newest; the two before them are still the last of `fresh`.
    const float expected[5] = {-998, -999, 7, 8, 9};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(out[k], expected[k]) << k;
    EXPECT_TRUE(b->ApplyPending());
    b->GetSnippet(out.data(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(out[k], expected[k]) << k;
}

// A whole recording swapped in brings its overview with it, shown at once even while drawing.
TEST(DrennicSnapshotBuffer, ASwappedInRecordingShowsItsOverview)
{
    auto b = Recording();
    // Negative samples are recorded first so the overview differs from the ramp that is swapped
    // in.
    PutRamp(*b, 5000, -0.001f);
    // Drawing is set so the test can show that a swapped-in recording updates the overview even
    // while drawing is on.
    b->SetDrawing(1);
    std::vector<float> ramp(kSize);
    for (int32_t i = 0; i < kSize; ++i)
        ramp[i] = float(i) / kSize;
    b->SetSnippet(ramp.data(), kSize);
    ASSERT_TRUE(b->ApplyPending());
    const float* ov = b->GetOverViewPointer();
    EXPECT_EQ(ov[0], 0.0f);
    for (int k = 1; k < 472; ++k)
        ASSERT_NEAR(ov[k], float(101 + 100 * (k - 1)) / kSize, 1e-6) << k;
    std::vector<float> out(kSize);
    b->GetSnippet(out.data(), kSize);
    EXPECT_EQ(out, ramp);
    // Recording goes on from there.
    PutRamp(*b, 10, 0.0f);
    b->GetSnippet(out.data(), kSize);
    // Ten silent samples push the ramp's last value back ten places, and the newest sample is 0.
    EXPECT_EQ(out[kSize - 11], ramp[kSize - 1]);
    EXPECT_EQ(out[kSize - 1], 0.0f);
}
