/*
 * Tests the process base class through a TestHost. A probe process records each Render block size
 * and adds a letter for each InitBuffers and DisposeBuffers call. Its info describes two variants:
 * one channel for variant 0 and two for variant 1. Each test installs the info and makes a process
 * through the host. It then changes the sample rate or block size, or calls Render or Process, and
 * checks the lifecycle string, the ready flag, the recorded block sizes and the output samples.
 * The last two tests check KorrinContext's defaults, its tempo table and its accumulating valid
 * flags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "tools/support/TestHost.h"

namespace
{

// A process that copies input channel c to output channel c plus 1000 * (render call index + 1), so
// the sub-block boundaries show in the output; it records every Render size and the lifecycle.
struct ProbeProcess : KorrinProcess {
    // One entry per Render call, holding its frame count; the vector's size is also the 1-based
    // call index that Render adds to the output.
    std::vector<uint32_t> renders;
    // Gets "I" for each InitBuffers and "D" for each DisposeBuffers, so "IDI" means made, released
    // and made again.
    std::string lifecycle;
    // When not noErr, InitBuffers logs "I" and returns this code before sizing scratch, so a test
    // can make any make or remake fail.
    OSStatus initError = noErr;
    std::vector<float> scratch; // sized by the block size, as a plug-in's buffers are
    OSStatus InitBuffers() override
    {
        lifecycle += "I";
        if (initError != noErr) return initError;
        // Sized to GetBufferSize, so the EXPECT_LE in Render fails if the base class ever passes
        // more frames than were prepared.
        scratch.assign(GetBufferSize(), 0.0f);
        // The context is created once and kept across remakes; only its sample rate is refreshed,
        // which the sample-rate test reads back through GetContext.
        if (!fContext) fContext = new KorrinContext;
        fContext->SetSampleRate(fSampleRate);
        return noErr;
    }
    void DisposeBuffers() override
    {
        lifecycle += "D";
        scratch.clear();
        scratch.shrink_to_fit();
    }
    void Render(float** in, float** out, uint32_t frames) override
    {
        EXPECT_LE(frames, scratch.size());
        renders.push_back(frames);
        for (int32_t c = 0; c < GetNumOutputs(); ++c)
            for (uint32_t i = 0; i < frames; ++i) {
                scratch[i] = in[c][i]; // touches the block-sized buffer: ASan sees any overrun
                // Adds 1000 times the call index, e.g. the second Render of a split call adds
                // 2000, so each output sample shows which sub-block wrote it.
                out[c][i] = scratch[i] + 1000.0f * float(renders.size());
            }
    }
};

struct ProbeInfo : KorrinPlugInInfo {
    OSStatus initError = noErr;
    int32_t GetNumVariants() override { return 2; }
    // Variant 0 is mono and variant 1 stereo; hosts built with variant 1 expect two inputs and two
    // outputs.
    int32_t GetNumInputs(int32_t v) override { return v == 0 ? 1 : 2; }
    int32_t GetNumOutputs(int32_t v) override { return v == 0 ? 1 : 2; }
    KorrinProcess* MakeProcess(int32_t) override
    {
        auto* p = new ProbeProcess;
        // The info's error is copied into each new process, so the first InitBuffers, which runs
        // during MakeProcess, fails with it.
        p->initError = initError;
        return p;
    }
};

// Owns per-channel input and output storage and the pointer arrays that Render takes. The vectors
// are never resized after their data pointers are taken.
struct Buffers {
    std::vector<std::vector<float>> in, out;
    std::vector<float*> inPtrs, outPtrs;
    Buffers(int channels, uint32_t frames)
    {
        in.assign(size_t(channels), std::vector<float>(frames));
        // Output starts at -1, so a sample left untouched can be told apart from one that was
        // silenced to 0.
        out.assign(size_t(channels), std::vector<float>(frames, -1.0f));
        for (int c = 0; c < channels; ++c) {
            // Input sample i of channel c is c*100000 + i, e.g. channel 1 sample 5 is 100005, so a
            // shifted or swapped sample shows.
            for (uint32_t i = 0; i < frames; ++i)
                in[size_t(c)][i] = float(c * 100000 + int(i));
            inPtrs.push_back(in[size_t(c)].data());
            outPtrs.push_back(out[size_t(c)].data());
        }
    }
};

} // namespace

TEST(KorrinProcess, InitTakesTheHostsValuesAndRegisters)
{
    // Sample rate 48000, block size 256 and variant 1; the checks below read these back from the
    // process.
    TestHost host(48000.0, 256, 1);
    host.Install(new ProbeInfo);
    auto* p = static_cast<ProbeProcess*>(host.MakeProcess());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(host.GetProcess(), p);
    EXPECT_EQ(p->GetSampleRate(), 48000.0);
    EXPECT_EQ(p->GetBufferSize(), 256u);
    EXPECT_EQ(p->GetVariant(), 1u);
    EXPECT_EQ(p->GetNumInputs(), 2);
    EXPECT_EQ(p->GetNumOutputs(), 2);
    EXPECT_EQ(p->GetSettings(), host.GetSettings());
    EXPECT_TRUE(p->BuffersReady());
    EXPECT_EQ(p->GetCPUMeter(), nullptr);
    EXPECT_EQ(p->IsBypassed(), 0);
    // The bypass is read from the host's settings on each call, so a later change shows without
    // touching the process.
    host.GetSettings()->SetBypass(1);
    EXPECT_EQ(p->IsBypassed(), 1);
}

TEST(KorrinProcess, FailedInitReturnsItsCodeAndStaysUnregistered)
{
    TestHost host;
    auto* info = new ProbeInfo;
    info->initError = memFullErr;
    host.Install(info);
    // A failed InitBuffers makes MakeProcess return null and leaves the error code in the host's
    // lastError.
    EXPECT_EQ(host.MakeProcess(), nullptr);
    EXPECT_EQ(host.lastError, memFullErr);
    EXPECT_EQ(host.GetProcess(), nullptr);
}

TEST(KorrinProcess, SampleRateChangeRemakesBuffersAndFailureMeansSilence)
{
    TestHost host(44100.0, 64, 0);
    host.Install(new ProbeInfo);
    auto* p = static_cast<ProbeProcess*>(host.MakeProcess());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->SetSampleRate(96000.0), noErr);
    // The first "I" is the make inside MakeProcess; the rate change then disposes and makes again.
    EXPECT_EQ(p->lifecycle, "IDI");
    EXPECT_EQ(p->GetContext()->GetSampleRate(), 96000.0);

    p->initError = memFullErr;
    EXPECT_EQ(p->SetSampleRate(48000.0), memFullErr);
    EXPECT_FALSE(p->BuffersReady());
    EXPECT_EQ(host.GetProcess(), p); // still registered, but silent
    Buffers b(1, 100);
    // While the buffers are not ready, Render never reaches the probe and every output sample is
    // zeroed instead of keeping its -1.
    host.Render(b.inPtrs.data(), b.outPtrs.data(), 100);
    EXPECT_TRUE(p->renders.empty());
    for (float v : b.out[0])
        ASSERT_EQ(v, 0.0f);

    p->initError = noErr;
    // Retrying the rate after a failure succeeds and restores readiness, so the next Render
    // reaches the probe exactly once.
    EXPECT_EQ(p->SetSampleRate(48000.0), noErr);
    host.Render(b.inPtrs.data(), b.outPtrs.data(), 50);
    EXPECT_EQ(p->renders.size(), 1u);
}

// A host that calls with more frames than it announced.
TEST(KorrinProcess, OversizeCallsAreSplitIntoPreparedBlocks)
{
    // Prepared block size, frames per host call, and the block sizes Render is expected to
    // receive.
    struct Row {
        uint32_t prepared, frames;
        std::vector<uint32_t> expected;
    } rows[] = {
        {64, 64, {64}}, {64, 1, {1}}, {64, 65, {64, 1}}, {64, 200, {64, 64, 64, 8}}, {1, 3, {1, 1, 1}},
    };
    // Worked example: 64 prepared and 200 frames gives 64, 64, 64 and 8, since 200 = 3*64 + 8.
    for (const Row& r : rows) {
        TestHost host(44100.0, r.prepared, 1);
        host.Install(new ProbeInfo);
        auto* p = static_cast<ProbeProcess*>(host.MakeProcess());
        ASSERT_NE(p, nullptr);
        Buffers b(2, r.frames);
        host.Render(b.inPtrs.data(), b.outPtrs.data(), r.frames);
        // Sample i should come from call i/prepared + 1, e.g. with 64 prepared, sample 130 is
        // written by the third call and carries +3000.
        EXPECT_EQ(p->renders, r.expected) << r.prepared << " " << r.frames;
        // Every sample went through exactly once, in its place.
        for (int c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < r.frames; ++i)
                ASSERT_EQ(b.out[size_t(c)][i],
                          float(c * 100000 + int(i)) + 1000.0f * float(i / r.prepared + 1));
    }
}

TEST(KorrinProcess, ZeroBlockSizeAtInitIsNotReadyUntilAUsableSizeComes)
{
    // Block size 0 means the host has not given a usable size yet.
    TestHost host(44100.0, 0, 0);
    host.Install(new ProbeInfo);
    auto* p = static_cast<ProbeProcess*>(host.MakeProcess());
    ASSERT_NE(p, nullptr); // not a failure: the host just has not said its block size yet
    EXPECT_EQ(host.lastError, noErr);
    EXPECT_EQ(host.GetProcess(), p);
    EXPECT_FALSE(p->BuffersReady());
    // An empty lifecycle shows that InitBuffers is not even called for 0 frames.
    EXPECT_EQ(p->lifecycle, ""); // nothing made for 0 frames

    Buffers b(1, 32);
    host.Render(b.inPtrs.data(), b.outPtrs.data(), 32);
    EXPECT_TRUE(p->renders.empty());
    // Without buffers, output is zeroed rather than left at -1.
    EXPECT_EQ(b.out[0][31], 0.0f);

    // The first usable size reaching the process makes the buffers.
    host.SetHostBufferSize(32);
    EXPECT_TRUE(p->BuffersReady());
    EXPECT_EQ(p->GetPreparedBlockSize(), 32u);
    host.Render(b.inPtrs.data(), b.outPtrs.data(), 32);
    EXPECT_EQ(p->renders, std::vector<uint32_t>{32});
    // Input sample 31 of channel 0 is 31, plus 1000 for the first Render call.
    EXPECT_EQ(b.out[0][31], 31.0f + 1000.0f);
}

// The ready flag and the prepared block size follow the buffers through every way of changing them.
TEST(KorrinProcess, ReadyFollowsTheBlockSizeThroughEveryRemake)
{
    TestHost host(44100.0, 512, 0);
    host.Install(new ProbeInfo);
    auto* p = static_cast<ProbeProcess*>(host.MakeProcess());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetPreparedBlockSize(), 512u);

    // A smaller block size re-makes the buffers: a 512-frame call is cut to the new 128.
    EXPECT_EQ(p->SetBufferSize(128), noErr);
    EXPECT_EQ(p->lifecycle, "IDI");
    EXPECT_EQ(p->GetPreparedBlockSize(), 128u);
    EXPECT_EQ(p->scratch.size(), 128u);
    Buffers b(1, 512);
    host.Render(b.inPtrs.data(), b.outPtrs.data(), 512);
    // A 512-frame call against 128 prepared frames arrives as four 128-frame blocks.
    EXPECT_EQ(p->renders, (std::vector<uint32_t>{128, 128, 128, 128}));

    // The same size again changes nothing.
    EXPECT_EQ(p->SetBufferSize(128), noErr);
    // An unchanged lifecycle shows that repeating the current size neither disposes nor inits.
    EXPECT_EQ(p->lifecycle, "IDI");

    // The adapters' way to re-make (the MAS reset): a failure leaves the process silent, not ready.
    p->initError = memFullErr;
    // A failed remake returns the InitBuffers code and leaves the process not ready, so Render
    // writes silence.
    EXPECT_EQ(p->RemakeBuffers(), memFullErr);
    EXPECT_FALSE(p->BuffersReady());
    p->renders.clear();
    host.Render(b.inPtrs.data(), b.outPtrs.data(), 512);
    EXPECT_TRUE(p->renders.empty());
    EXPECT_EQ(b.out[0][0], 0.0f);

    // A failed re-make for a new size reports the failure; the next usable size retries.
    EXPECT_EQ(p->SetBufferSize(256), memFullErr);
    EXPECT_FALSE(p->BuffersReady());
    p->initError = noErr;
    EXPECT_EQ(p->SetBufferSize(256), noErr);
    EXPECT_TRUE(p->BuffersReady());
    EXPECT_EQ(p->GetPreparedBlockSize(), 256u);

    // 0 frames withdraws the buffers; a usable size brings them back.
    EXPECT_EQ(p->SetBufferSize(0), noErr);
    EXPECT_FALSE(p->BuffersReady());
    // With 0 prepared frames, RemakeBuffers reports success but makes nothing, so the process
    // stays not ready.
    EXPECT_EQ(p->RemakeBuffers(), noErr); // nothing to make for 0 frames
    EXPECT_FALSE(p->BuffersReady());
    EXPECT_EQ(p->SetBufferSize(64), noErr);
    EXPECT_TRUE(p->BuffersReady());
    EXPECT_EQ(p->GetPreparedBlockSize(), 64u);
}

TEST(KorrinProcess, NullChannelsGiveSilenceNotACrash)
{
    TestHost host(44100.0, 64, 1);
    host.Install(new ProbeInfo);
    auto* p = static_cast<ProbeProcess*>(host.MakeProcess());
    Buffers b(2, 16);
    // The second input channel is null. This call, a null input array, a null output array and
    // zero frames must each return without rendering.
    float* ins[2] = {b.inPtrs[0], nullptr};
    p->Process(ins, b.outPtrs.data(), 16);
    p->Process(nullptr, b.outPtrs.data(), 16);
    p->Process(b.inPtrs.data(), nullptr, 16);
    p->Process(b.inPtrs.data(), b.outPtrs.data(), 0);
    EXPECT_TRUE(p->renders.empty());
    // Channel 1's output started at -1, so 0 here shows that a call with valid outputs wrote
    // silence instead of skipping them.
    EXPECT_EQ(b.out[1][15], 0.0f);
}

TEST(KorrinProcess, DestructorClearsOnlyItsOwnRegistration)
{
    TestHost host(44100.0, 64, 0);
    host.Install(new ProbeInfo);
    KorrinProcess* first = host.MakeProcess();
    KorrinProcess* second = host.MakeProcess();
    // The host registers the process made most recently.
    EXPECT_EQ(host.GetProcess(), second);
    delete first;
    // Deleting a process that is no longer registered leaves the newer registration alone;
    // deleting the registered one clears it.
    EXPECT_EQ(host.GetProcess(), second);
    delete second;
    EXPECT_EQ(host.GetProcess(), nullptr);
}

TEST(KorrinContext, DefaultsAndTempoTable)
{
    KorrinContext c;
    // A fresh context reports the valid-flag value 15, 120 BPM and a 4/4 meter.
    EXPECT_EQ(c.ContextValid(), 15);
    EXPECT_EQ(c.GetTempo(), 120.0);
    TempoInfo t;
    c.GetTempo(&t);
    // At the default rate, 44100*60/120 = 22050 samples per beat, and a tick is 1/24 of a beat:
    // 22050/24 = 918.75.
    EXPECT_EQ(t.samplesPerBeat, 22050.0);
    EXPECT_EQ(t.samplesPerTick, 918.75);
    int32_t num = 0, den = 0;
    c.GetMeter(&num, &den);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 4);

    struct Row {
        double rate, bpm, perBeat, perTick;
    } rows[] = {
        {48000, 90, 32000, 1333.3333333333333}, {44100, 120, 22050, 918.75}, {96000, 60, 96000, 4000}};
    // Each row follows rate*60/bpm, e.g. 48000*60/90 = 32000, with ticks at 1/24 of that: 1333.33.
    for (const Row& r : rows) {
        c.SetSampleRate(r.rate);
        c.SetTempo(r.bpm);
        c.GetTempo(&t);
        EXPECT_DOUBLE_EQ(t.samplesPerBeat, r.perBeat);
        EXPECT_DOUBLE_EQ(t.samplesPerTick, r.perTick);
    }
    // The last table row already set 60, so these checks show that zero, negative, NaN and
    // infinite tempos are not stored.
    for (double bad : {0.0, -120.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        c.SetTempo(bad);
        EXPECT_EQ(c.GetTempo(), 60.0) << bad;
    }
}

TEST(KorrinContext, FlagsAccumulate)
{
    KorrinContext c;
    c.SetTransportState(1);
    // Setting the transport state adds 0x100 to the starting flags.
    EXPECT_EQ(c.ContextValid(), 15 | 0x100);
    c.SetSamplePosition(12345);
    c.SetQuarterPosFraction(0.25);
    c.SetTransportChanged(1);
    // 0x10F is 15 | 0x100, so setting the position, fraction and changed flag adds no further bits
    // beyond those already set.
    EXPECT_EQ(c.ContextValid(), 0x10F);
    EXPECT_EQ(c.GetSamplePosition(), 12345);
    EXPECT_EQ(c.GetQuarterPosFraction(), 0.25);
    EXPECT_EQ(c.GetTransportChanged(), 1);
    EXPECT_EQ(c.GetTransportState(), 1);
}
