// The command-line host, run as a person would run it, on the VST fixture deliverable (a level
// control with 300 samples of reported latency and no real delay).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/SolvaneHostRun.h"

namespace
{
// Passes the whole argument string to RunSolvaneHost together with the host binary's path. Each
// test then reads the exit status and the captured output from the result.
SolvaneHostRun Host(const std::string& args)
{
    return RunSolvaneHost(SOLVANE_HOST, args);
}

std::string Temp(const char* name)
{
    // The name is appended with no separator, so the file lands directly inside the test temp
    // directory.
    return std::string(::testing::TempDir()) + name;
}

// Writes a 48 kHz float WAV in which channel c (counting from 0) holds (c + 1) * i / frames. With
// 2 channels and 2000 frames, the right channel at frame 1000 reads 2 * 1000 / 2000 = 1.0.
void WriteRamp(const std::string& path, int channels, int frames)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> data(size_t(channels * frames));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i * channels + c)] = float(c + 1) * float(i) / float(frames);
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}

// Returns the interleaved samples and fills *info from the file. The result is empty if the file
// cannot be opened.
std::vector<float> ReadAll(const std::string& path, SF_INFO* info)
{
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
    if (!f) return {};
    std::vector<float> data(size_t(info->frames * info->channels));
    sf_readf_float(f, data.data(), info->frames);
    sf_close(f);
    return data;
}
} // namespace

// The JSON is matched as exact substrings, so spacing and key order in the host's output matter
// here.
TEST(SolvaneHost, InfoListsFormatVariantsAndParametersAsJson)
{
    SolvaneHostRun run = Host(std::string("info ") + FIXTURE_BUNDLE_DIR);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\"format\": \"vst\""), std::string::npos);
    EXPECT_NE(run.out.find("{\"index\": 2, \"inputs\": 6, \"outputs\": 6}"), std::string::npos);
    EXPECT_NE(run.out.find("\"name\": \"Notch count\", \"minimum\": 1, \"maximum\": 24, \"default\": 8"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"name\": \"Level\", \"minimum\": 0, \"maximum\": 2, \"default\": 1"),
              std::string::npos);
}

TEST(SolvaneHost, RenderAppliesPlainValuesAndCompensatesLatency)
{
    const int frames = 2000;
    WriteRamp(Temp("ramp.wav"), 2, frames);
    // Level=0.5 is given as a plain value, half of the 0..2 range that the info test shows. The
    // .aif name is the only thing that could ask for AIFF, so the host must choose the output
    // format from the extension.
    SolvaneHostRun run =
        Host("render " FIXTURE_BUNDLE_DIR " --in " + Temp("ramp.wav") + " --out " + Temp("out.aif") +
             " --variant 1 --block 256 --set Level=0.5 --state-out " + Temp("state.bin"));
    ASSERT_EQ(run.status, 0) << run.out;
    SF_INFO info{};
    std::vector<float> out = ReadAll(Temp("out.aif"), &info);
    ASSERT_EQ(info.channels, 2);
    // The output keeps the input's length even though it is shifted by the latency, so the loop
    // below skips the last 300 frames. Its first check is right-channel frame 0, which should be
    // 0.5 * 2 * 300 / 2000 = 0.15.
    ASSERT_EQ(info.frames, frames);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
    // The fixture reports 300 samples it does not really delay: the output is the input 300 ahead.
    for (int i = 0; i + 300 < frames; ++i)
        ASSERT_NEAR(out[size_t(2 * i + 1)], 0.5f * 2.0f * float(i + 300) / frames, 1e-6f) << i;

    // The saved state brings the level back in a new run.
    run = Host("render " FIXTURE_BUNDLE_DIR " --in " + Temp("ramp.wav") + " --out " + Temp("out2.wav") +
               " --variant 1 --state-in " + Temp("state.bin"));
    // This second run sets no Level and no block size, so an equal result can only come from the
    // saved state.
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<float> again = ReadAll(Temp("out2.wav"), &info);
    // The info from the first read is reused, and the whole interleaved vector is compared
    // exactly.
    EXPECT_EQ(again, out);
}

TEST(SolvaneHost, FailuresExitNonZeroWithAMessage)
{
    // A 100-frame mono input, so the rows below fail on their own argument rather than on a
    // missing file.
    WriteRamp(Temp("mono.wav"), 1, 100);
    {
        // Arbitrary text that the plug-in must refuse to load as its state.
        FILE* junk = std::fopen(Temp("junk.bin").c_str(), "wb");
        ASSERT_NE(junk, nullptr);
        std::fputs("not a state of any plug-in", junk);
        std::fclose(junk);
    }
    // The base has no --in, so each row supplies its own input or leaves a missing one in place.
    const std::string base = "render " FIXTURE_BUNDLE_DIR " --out " + Temp("x.wav");
    struct Row {
        std::string args;
        const char* message;
    };
    // Each row pairs arguments with a substring expected in the output. For example, Level=7 lies
    // outside the 0..2 range, and --rate 50 is refused just as a non-finite rate is.
    const Row rows[] = {
        {base + " --in " + Temp("mono.wav") + " --set Nope=1", "unknown parameter 'Nope'"},
        {base + " --in " + Temp("mono.wav") + " --set Level=7", "outside"},
        {base + " --in /nonexistent.wav", "cannot read sound file"},
        {base + " --in " + Temp("mono.wav") + " --variant 9", "no variant 9"},
        {base + " --in " + Temp("mono.wav") + " --state-in /nonexistent.bin", "cannot read"},
        {base + " --in " + Temp("mono.wav") + " --state-in " + Temp("junk.bin"), "refused the state file"},
        {base + " --in " + Temp("mono.wav") + " --set Level=nan", "needs a finite number"},
        {base + " --in " + Temp("mono.wav") + " --set Level=inf", "needs a finite number"},
        {base + " --in " + Temp("mono.wav") + " --variant 1e30", "--variant must be a whole number"},
        {base + " --in " + Temp("mono.wav") + " --variant -1", "--variant must be a whole number"},
        {base + " --in " + Temp("mono.wav") + " --variant 0.5", "--variant must be a whole number"},
        {base + " --in " + Temp("mono.wav") + " --rate 1e300", "--rate must be"},
        {base + " --in " + Temp("mono.wav") + " --rate nan", "--rate must be"},
        {base + " --in " + Temp("mono.wav") + " --rate 50", "--rate must be"},
        {base + " --in " + Temp("mono.wav") + " --block 1e12", "--block must be a whole number"},
        {"info /nonexistent/bundle", "cannot load"},
        {"info /lib/x86_64-linux-gnu/libm.so.6", "not a deliverable"},
    };
    // EXPECT rather than ASSERT, so a failing row is reported and the remaining rows still run.
    for (const Row& r : rows) {
        SolvaneHostRun run = Host(r.args);
        EXPECT_NE(run.status, 0) << r.args;
        EXPECT_NE(run.out.find(r.message), std::string::npos) << r.args << "\n" << run.out;
    }
}
