// The recording chain end to end: snapshot ring <-> snippet-data parameter <-> state record <-> AIFF.
#include "DrennicTestSupport.h"

#include "plugins/drennic/dsp/DrennicRecording.h"
#include "plugins/drennic/files/CAIFFFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>

namespace
{

// Two different ramps, so the mix and its order are visible; |L + R| x 0.707 stays below 1.
float Left(uint64_t i)
{
    // One ramp step per frame, restarting every 1000 frames and peaking at 999/1500, about 0.666.
    // For example, i = 1500 gives 500/1500, about 0.333.
    return float(i % 1000) / 1500.0f;
}
float Right(uint64_t i)
{
    // Steps by 7 modulo 1000, so its order differs from Left's. It is negative and never deeper
    // than 999/3000, about -0.333. For example, i = 200 gives 1400 % 1000 = 400, so -0.1333.
    return -float((i * 7) % 1000) / 3000.0f;
}
float Mixed(uint64_t i)
{
    // The sum lies between -0.333 and 0.666, so after the 0.707 factor it stays below 0.48. This
    // is the value the two-input recording is compared against; Mixed(0) is 0.
    return (Left(i) + Right(i)) * 0.707f;
}

// Records `frames` frames of the ramps in blocks of 512.
void RecordRamp(DrennicInstance& d, uint64_t frames)
{
    // Recording is switched off again at the end, so the silent renders the tests do afterwards
    // leave the expected recording in place.
    d.SetLong(kDrennicRecord, 1);
    for (uint64_t done = 0; done < frames;) {
        // The last block is shorter. For kRecorded = 210000, 410 full blocks cover 209920 frames,
        // so the last block has 80.
        uint32_t n = uint32_t(std::min<uint64_t>(512, frames - done));
        // NewestMixed treats i as the frame's position counted across all these calls, so the
        // recording only matches if Render keeps counting between blocks.
        d.Render(n, [](int c, uint64_t i) { return c == 0 ? Left(i) : Right(i); });
        done += n;
    }
    d.SetLong(kDrennicRecord, 0);
}

// The expected recording after `frames` frames: the S newest mixed samples, oldest first.
std::vector<float> NewestMixed(uint64_t frames, uint32_t S)
{
    // Positions from before the recording started stay zero.
    std::vector<float> r(S, 0.0f);
    for (uint32_t k = 0; k < S; ++k) {
        // With frames = 210000 and S = 205065, k = 0 maps to frame 4935 and k = S - 1 to frame
        // 209999. When frames < S, the first indices go negative and stay zero.
        int64_t i = int64_t(frames) - int64_t(S) + int64_t(k);
        r[k] = i >= 0 ? Mixed(uint64_t(i)) : 0.0f;
    }
    return r;
}

// Compares the first expected.size() samples and checks the rest are zero.
void ExpectRecording(const std::vector<float>& samples, const std::vector<float>& expected, float tol = 0.0f)
{
    // Samples always spans the whole capacity, not the rate's S.
    ASSERT_EQ(samples.size(), size_t(kDrennicSnippetCapacity));
    size_t bad = 0;
    // Writing the test as !(x <= tol) also flags NaN. Every mismatch is counted, but only the
    // first five are reported.
    for (size_t k = 0; k < expected.size(); ++k)
        if (!(std::fabs(samples[k] - expected[k]) <= tol) && bad++ < 5)
            ADD_FAILURE() << "sample " << k << ": " << samples[k] << " != " << expected[k];
    // Past the expected part, only exact zeros are accepted.
    for (size_t k = expected.size(); k < samples.size(); ++k)
        if (samples[k] != 0.0f && bad++ < 5) ADD_FAILURE() << "sample " << k << " not zero: " << samples[k];
    EXPECT_EQ(bad, 0u);
}

std::string TempPath(const char* name)
{
    // The process id in the name keeps concurrently running test binaries from sharing files.
    return std::string(SOLVANE_BINARY_DIR) + "/drennic_recording_" + std::to_string(getpid()) + "_" + name;
}

// 44100 x 4.65 = 205065 exactly.
constexpr uint32_t S441 = 205065; // 4.65 s at 44100 Hz
constexpr uint32_t S48 = 223200;  // 4.65 s at 48000 Hz
// More than S441 frames are recorded, so the ring has wrapped and the oldest 210000 - 205065 =
// 4935 frames are gone.
constexpr uint64_t kRecorded = 210000;

class DrennicRecordingChain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Expected holds the mix, so this variant records both inputs through Mixed.
        a = std::make_unique<DrennicInstance>(44100.0, 1);
        ASSERT_NE(a->process, nullptr);
        RecordRamp(*a, kRecorded);
        expected = NewestMixed(kRecorded, S441);
    }
    std::unique_ptr<DrennicInstance> a;
    std::vector<float> expected;
};

} // namespace

TEST(DrennicRecordingFormat, SizesFollowTheRate)
{
    // 8 header bytes plus 892800 floats: 8 + 4 x 892800 = 3571208. 892800 is the S of the 192 kHz
    // row.
    EXPECT_EQ(kDrennicSnippetDataSize, 3571208u);
    // S is rate x 4.65 truncated; 22050 x 4.65 = 102532.5 becomes 102532. The ring is 100000 in
    // the two lowest rows; at 48000 it is 48000/44100 x 100000 = 108843.5, listed as 108844.
    struct Row {
        double rate;
        uint32_t S, ring;
    } rows[] = {{22050, 102532, 100000},
                {44100, 205065, 100000},
                {48000, 223200, 108844},
                {96000, 446400, 217688},
                {192000, 892800, 435375}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rate);
        DrennicSizes s = DrennicSizes::ForRate(r.rate);
        EXPECT_EQ(s.snapShotSize, r.S);
        // Both grain length and shape length are one second of samples.
        EXPECT_EQ(s.maxGrainLength, uint32_t(r.rate));
        EXPECT_EQ(s.shapeLength, uint32_t(r.rate));
        EXPECT_EQ(s.outputRingLength, r.ring);
    }
}

TEST(DrennicRecordingFormat, CopyNewestReadsBackFromPut)
{
    const float ring[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    float out[5];
    // Put 3 is the next write slot, so index 2 is the newest. The five newest come out oldest
    // first: indices 6, 7, 0, 1, 2.
    DrennicCopyNewest(ring, 8, 3, out, 5); // newest 5 before put 3: 6, 7, 0, 1, 2
    const float expected[5] = {6, 7, 0, 1, 2};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(out[k], expected[k]);
    float all[10];
    // Asking for 10 from a ring of 8 gives two zeros first, then the ring from put 0 onward.
    DrennicCopyNewest(ring, 8, 0, all, 10); // more than the ring: leading zeros, then the whole ring
    EXPECT_EQ(all[0], 0.0f);
    EXPECT_EQ(all[1], 0.0f);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(all[2 + k], float(k));
}

TEST(DrennicRecordingFormat, FreshInstanceGivesTheHeaderAndZeros)
{
    DrennicInstance d(48000.0, 0);
    auto data = d.GetCustomData();
    ASSERT_EQ(data.size(), size_t(kDrennicSnippetDataSize));
    float header[2];
    std::memcpy(header, data.data(), 8);
    // The first header float is the capacity, 892800, even at 48 kHz; the second is the rate.
    EXPECT_EQ(header[0], 892800.0f);
    EXPECT_EQ(header[1], 48000.0f);
    // An empty expectation means every sample must be zero.
    ExpectRecording(d.Samples(data), {});
}

TEST_F(DrennicRecordingChain, RecordedInputComesBackInTheState)
{
    auto data = a->GetCustomData();
    ASSERT_EQ(data.size(), size_t(kDrennicSnippetDataSize));
    float header[2];
    std::memcpy(header, data.data(), 8);
    EXPECT_EQ(header[0], 892800.0f);
    EXPECT_EQ(header[1], 44100.0f);
    ExpectRecording(a->Samples(data), expected);
}

TEST_F(DrennicRecordingChain, OneInputRecordsItUnchanged)
{
    DrennicInstance mono(44100.0, 0);
    mono.SetLong(kDrennicRecord, 1);
    // The lambda ignores the channel, since there is only one input.
    mono.Render(1000, [](int, uint64_t i) { return Left(i); });
    auto s = mono.Samples(mono.GetCustomData());
    for (uint32_t k = 0; k < 1000; ++k)
        ASSERT_EQ(s[S441 - 1000 + k], Left(k));
    // The slot just before the rendered frames was never written.
    EXPECT_EQ(s[S441 - 1001], 0.0f);
}

TEST_F(DrennicRecordingChain, RestoreIntoANewInstanceSurvivesASaveBeforePlayback)
{
    auto data = a->GetCustomData();
    DrennicInstance b(44100.0, 1);
    // The restore happens before any block has run, yet the very next save must already show it.
    b.SnippetData()->SetCustomData(data.data(), uint32_t(data.size()));
    // Saved again before any block ran.
    ExpectRecording(b.Samples(b.GetCustomData()), expected);
    // And after playback (not recording).
    b.RenderSilence(512);
    // Playback with recording off leaves the recording unchanged.
    ExpectRecording(b.Samples(b.GetCustomData()), expected);
}

TEST_F(DrennicRecordingChain, RestoreAtAnotherRateKeepsTheFirstSnapshot)
{
    auto data = a->GetCustomData();
    DrennicInstance b(48000.0, 1);
    b.SnippetData()->SetCustomData(data.data(), uint32_t(data.size()));
    // The 44.1 kHz recording lands in a 48 kHz process whose S is longer.
    b.RenderSilence(256);
    // 223200 samples at 48 kHz: the 205065 recorded ones, then the zeros that followed them.
    ExpectRecording(b.Samples(b.GetCustomData()), expected);
    EXPECT_EQ(b.process->GetSizes().snapShotSize, S48);
}

TEST_F(DrennicRecordingChain, RestoreWithoutProcessWaitsForTheNextOne)
{
    auto data = a->GetCustomData();
    // Without a process, a restore stays as a stored copy inside the parameter.
    DrennicInstance b(44100.0, 1, 512, /*makeProcess*/ false);
    b.SnippetData()->SetCustomData(data.data(), uint32_t(data.size()));
    EXPECT_TRUE(b.SnippetData()->HasStoredCopy());
    ExpectRecording(b.Samples(b.GetCustomData()), expected);
    b.MakeProcess();
    ASSERT_NE(b.process, nullptr);
    // MakeProcess takes over the stored copy, so the parameter no longer holds one.
    EXPECT_FALSE(b.SnippetData()->HasStoredCopy()); // handed over
    ExpectRecording(b.Samples(b.GetCustomData()), expected);
}

TEST_F(DrennicRecordingChain, TwoSampleRateChangesInARowKeepTheRecording)
{
    // Each rate change remakes the buffers. The recording must survive both changes.
    a->host->SetHostSampleRate(48000.0);
    ASSERT_EQ(a->host->lastError, noErr);
    a->host->SetHostSampleRate(44100.0);
    ASSERT_EQ(a->host->lastError, noErr);
    ExpectRecording(a->Samples(a->GetCustomData()), expected);
    a->RenderSilence(512);
    ExpectRecording(a->Samples(a->GetCustomData()), expected);
}

TEST_F(DrennicRecordingChain, DestroyingTheProcessLeavesTheRecordingInTheParameter)
{
    // The host is detached before the delete, so it holds no pointer to the freed process.
    a->host->SetProcess(nullptr);
    delete a->process;
    a->process = nullptr;
    EXPECT_TRUE(a->SnippetData()->HasStoredCopy());
    ExpectRecording(a->Samples(a->GetCustomData()), expected);
}

TEST_F(DrennicRecordingChain, CustomDataIsChecked)
{
    auto full = a->GetCustomData();
    struct Row {
        const char* what;
        uint32_t size;
        bool replaces;
        uint32_t samplesKept; // of the new data, when it replaces
    } rows[] = {
        {"empty", 0, false, 0},
        {"shorter than the header", 4, false, 0},
        {"header and 23 floats", 100, true, 23},
        {"a partial float at the end", 8 + 4 * 10 + 3, true, 10},
        {"full", kDrennicSnippetDataSize, true, kDrennicSnippetCapacity},
        {"oversized", kDrennicSnippetDataSize + 4000, true, kDrennicSnippetCapacity},
    };
    // New data: a recognisable pattern different from the current recording.
    std::vector<char> fresh(kDrennicSnippetDataSize + 4000, 0);
    // A pattern between 0.25 and 0.346 that is never zero, so a kept sample can't be mistaken for
    // cleared space.
    for (uint32_t k = 0; k < (fresh.size() - 8) / 4; ++k) {
        float v = 0.25f + float(k % 97) / 1000.0f;
        std::memcpy(fresh.data() + 8 + 4 * k, &v, 4);
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DrennicInstance b(44100.0, 1);
        // A full recording is restored first, so a rejected restore is seen to leave it in place.
        b.SnippetData()->SetCustomData(full.data(), uint32_t(full.size()));
        // Sizes 0 and 4 are rejected. 100 bytes is 8 + 92, which is 23 floats. 8 + 40 + 3 drops
        // the trailing 3 bytes and keeps 10. Bytes beyond the capacity are ignored.
        b.SnippetData()->SetCustomData(fresh.data(), r.size);
        // A block runs so that the restored data is swapped in.
        b.RenderSilence(64);
        auto s = b.Samples(b.GetCustomData());
        if (!r.replaces) {
            ExpectRecording(s, expected);
            continue;
        }
        // Only the 44.1 kHz S is checked; past samplesKept the new recording is zero.
        for (uint32_t k = 0; k < S441; ++k) {
            float want = k < r.samplesKept ? 0.25f + float(k % 97) / 1000.0f : 0.0f;
            ASSERT_EQ(s[k], want) << k;
        }
    }
}

TEST(DrennicRecordingFormat, NonFiniteSamplesBecomeZero)
{
    DrennicInstance b(44100.0, 1);
    // The two header floats are 0.5 as well, and the four samples are still taken.
    std::vector<float> data(2 + 4, 0.5f);
    data[2] = std::numeric_limits<float>::quiet_NaN();
    data[3] = std::numeric_limits<float>::infinity();
    data[4] = -std::numeric_limits<float>::infinity();
    b.SnippetData()->SetCustomData(data.data(), uint32_t(data.size() * 4));
    auto s = b.Samples(b.GetCustomData());
    // NaN, +inf and -inf each become 0, while the finite 0.5 is kept.
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(s[1], 0.0f);
    EXPECT_EQ(s[2], 0.0f);
    EXPECT_EQ(s[3], 0.5f);
}

TEST_F(DrennicRecordingChain, StateRoundTripThroughTheSettingsChunk)
{
    // The chunk carries the other parameters too, so it is larger than the snippet data alone.
    const int32_t size = a->settings->GetChunkSize();
    ASSERT_GT(size, int32_t(kDrennicSnippetDataSize));
    std::vector<char> chunk(size_t(size), 0);
    void* p = chunk.data();
    // WriteChunk takes a pointer to the write pointer and returns the byte count.
    ASSERT_EQ(a->settings->WriteChunk(&p, chunk.size()), size);

    DrennicInstance b(44100.0, 1);
    b.SetFloat(kDrennicPitch, 123); // restored from the chunk as well
    b.settings->ReadChunk(chunk.data(), size);
    // The chunk's pitch, 500, replaces the 123 set above.
    EXPECT_EQ(b.Float(kDrennicPitch), 500.0f);
    b.RenderSilence(512);
    ExpectRecording(b.Samples(b.GetCustomData()), expected);

    // Into an instance without a process, then a process at 48 kHz.
    DrennicInstance c(48000.0, 3, 512, false);
    // Read into the parameter alone; the process made afterwards at 48 kHz picks it up.
    c.settings->ReadChunk(chunk.data(), size);
    c.MakeProcess();
    ASSERT_NE(c.process, nullptr);
    c.RenderSilence(512);
    ExpectRecording(c.Samples(c.GetCustomData()), expected);
}

TEST_F(DrennicRecordingChain, AiffSaveAndLoadKeep24BitPrecision)
{
    auto* snapshot = static_cast<DrennicSnapshotBuffer*>(a->settings->GetParamPtr(kDrennicCyclicSnap));
    ASSERT_NE(snapshot, nullptr);
    const std::string path = TempPath("save.aif");
    std::remove(path.c_str());
    // The snapshot buffer is taken through the parameter's pointer and writes the current
    // recording as one file.
    ASSERT_EQ(snapshot->SaveSnippet(path), noErr);

    { // The file as another reader sees it: mono, 24-bit, 44.1 kHz, S frames.
        CAIFFFile file(path);
        ASSERT_EQ(file.Open(), noErr);
        EXPECT_EQ(file.GetChannels(), 1u);
        EXPECT_EQ(file.GetBytesPerSample(), 3u);
        EXPECT_EQ(file.GetFrames(), S441);
        EXPECT_EQ(file.GetSampleRate(), 44100.0);
    }

    DrennicInstance b(44100.0, 0);
    b.settings->SetParamCStr(kDrennicFile, path.c_str()); // the file parameter loads it
    b.RenderSilence(512);
    // 1/8388608 is 2^-23, one 24-bit step; the 1.01 adds a little slack.
    ExpectRecording(b.Samples(b.GetCustomData()), expected, 1.0f / 8388608.0f * 1.01f);
    char text[kKorrinTextSize];
    b.settings->GetParamCStr(kDrennicFile, text);
    // After the load the file parameter reads empty.
    EXPECT_STREQ(text, ""); // the path never travels in the state
    std::remove(path.c_str());
}

TEST_F(DrennicRecordingChain, FailedLoadsLeaveTheRecordingAndReportTheError)
{
    auto* snapshot = static_cast<DrennicSnapshotBuffer*>(a->settings->GetParamPtr(kDrennicCyclicSnap));
    ASSERT_NE(snapshot, nullptr);
    const std::string garbage = TempPath("garbage.aif");
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A file whose content is not a loadable sound.
    std::fputs("FORM\x7f\xff\xff\xf0"
               "AIFFnot really a sound file",
               f);
    std::fclose(f);
    EXPECT_NE(snapshot->LoadSnippet(TempPath("missing.aif")), noErr);
    EXPECT_NE(snapshot->LoadSnippet(garbage), noErr);
    // A missing .txt file gives fnfErr specifically; the missing .aif only has to give some error.
    EXPECT_EQ(snapshot->LoadSnippet(TempPath("notes.txt")), fnfErr);
    // An empty path is rejected as a bad name.
    EXPECT_EQ(snapshot->LoadSnippet(""), bdNamErr);
    a->RenderSilence(512);
    ExpectRecording(a->Samples(a->GetCustomData()), expected);
    // The failed load must leave the garbage file on disk.
    EXPECT_TRUE(CFile::Exists(garbage)); // loading never deletes a file
    std::remove(garbage.c_str());
}

TEST_F(DrennicRecordingChain, SaveReportsItsErrors)
{
    auto* snapshot = static_cast<DrennicSnapshotBuffer*>(a->settings->GetParamPtr(kDrennicCyclicSnap));
    // An empty path fails the same way for saving as for loading.
    EXPECT_EQ(snapshot->SaveSnippet(""), bdNamErr);
    EXPECT_NE(snapshot->SaveSnippet(TempPath("no/such/folder/x.aif")), noErr);
}

TEST_F(DrennicRecordingChain, ShortAndStereoFilesLoadChannelZeroZeroPadded)
{
    const std::string path = TempPath("short stereo.aif");
    std::remove(path.c_str());
    {
        CAIFFFile w(path, 44100.0, 2, 2);
        std::vector<float> frames(2 * 1000);
        for (uint32_t i = 0; i < 1000; ++i) {
            // Channel 0 ramps up to 999/2048, about 0.488; channel 1 is a constant -0.5 that must
            // not appear in the recording.
            frames[2 * i] = float(i) / 2048.0f;
            frames[2 * i + 1] = -0.5f;
        }
        ASSERT_EQ(w.Write(frames.data(), 0, 1000), noErr);
    }
    auto* snapshot = static_cast<DrennicSnapshotBuffer*>(a->settings->GetParamPtr(kDrennicCyclicSnap));
    ASSERT_EQ(snapshot->LoadSnippet(path), noErr);
    a->RenderSilence(64);
    // The file fills the start of the recording, and the rest is zero.
    std::vector<float> want(S441, 0.0f);
    for (uint32_t i = 0; i < 1000; ++i)
        want[i] = float(i) / 2048.0f;
    // A tolerance of 1/32768 is one 16-bit step.
    ExpectRecording(a->Samples(a->GetCustomData()), want, 1.0f / 32768.0f);
    std::remove(path.c_str());
}

TEST(DrennicRecordingFormat, FilePathTextIsHandledSafely)
{
    DrennicInstance d(44100.0, 0);
    auto* file = dynamic_cast<DrennicSnippetParm*>(d.settings->GetParameter(kDrennicFile));
    ASSERT_NE(file, nullptr);
    file->SetCString("");
    EXPECT_STREQ(file->GetPath(), "");
    // Two characters name no file, so the path stays empty.
    file->SetCString("ab"); // read as an FSSpec only as far as the text goes: names nothing
    EXPECT_STREQ(file->GetPath(), "");
    std::string longPath = "/" + std::string(5000, 'x') + ".aif";
    file->SetCString(longPath.c_str()); // kept with a bound, load fails quietly
    // The path is cut to the buffer size less one, leaving room for the terminator.
    EXPECT_EQ(std::strlen(file->GetPath()), DrennicSnippetParm::kPathSize - 1);
    // The data size stays fixed at 256 whatever the text length.
    EXPECT_EQ(file->GetDataSize(), 256);
}

// The editor must see null before the buffers go.
namespace
{
struct PointerSpy : PtrParm {
    using PtrParm::PtrParm;
    // Points at gSpyProcess, so the spy sees the process once the test stores it there.
    DrennicProcess** process = nullptr;
    int clearedWhileAlive = 0, clearedAfter = 0;
    void SetPtrValue(void* ptr) override
    {
        // A cleared pointer counts as "while alive" only if the process still has its granulator
        // at that moment.
        if (!ptr && process && *process) ((*process)->HasGranulator() ? clearedWhileAlive : clearedAfter)++;
        PtrParm::SetPtrValue(ptr);
    }
};
DrennicProcess* gSpyProcess = nullptr;
PointerSpy* gSpies[2] = {};
struct SpyInfo : DrennicPlugInInfo {
    // Indices 0 and 1 are swapped for spies; the rest come from the plug-in as usual.
    KorrinParm* GetPrivateParameter(int32_t index) override
    {
        if (index > 1) return DrennicPlugInInfo::GetPrivateParameter(index);
        auto* p = new PointerSpy(uint32_t(kDrennicOverviewSnap + index), nullptr);
        // Data nature 4 is set for both spies.
        p->SetDataNature(4);
        p->process = &gSpyProcess;
        // Kept so the test can read the counts after disposal.
        gSpies[index] = p;
        return p;
    }
};
} // namespace

TEST(DrennicRecordingFormat, DisposeBuffersClearsThePointersBeforeFreeing)
{
    TestHost host(44100.0, 512, 1);
    host.Install(new SpyInfo);
    // The process must be stored before DisposeBuffers runs, or the spies count nothing.
    gSpyProcess = dynamic_cast<DrennicProcess*>(host.MakeProcess());
    ASSERT_NE(gSpyProcess, nullptr);
    EXPECT_NE(host.GetSettings()->GetParamPtr(kDrennicOverviewSnap), nullptr);
    EXPECT_NE(host.GetSettings()->GetParamPtr(kDrennicCyclicSnap), nullptr);
    // Both pointer parameters must read null afterwards.
    gSpyProcess->DisposeBuffers();
    EXPECT_EQ(host.GetSettings()->GetParamPtr(kDrennicOverviewSnap), nullptr);
    EXPECT_EQ(host.GetSettings()->GetParamPtr(kDrennicCyclicSnap), nullptr);
    for (PointerSpy* spy : gSpies) {
        // Each spy saw exactly one clearing, and it came before the granulator went.
        EXPECT_EQ(spy->clearedWhileAlive, 1);
        EXPECT_EQ(spy->clearedAfter, 0);
    }
    // Disposing a second time finds no granulator and clears nothing more.
    gSpyProcess->DisposeBuffers(); // without a granulator: nothing
    gSpyProcess = nullptr;
}
