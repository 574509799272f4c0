// solvane-host on the RTAS deliverables, run as a person would run it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/SolvaneHostRun.h"

namespace
{
SolvaneHostRun Host(const std::string& args)
{
    return RunSolvaneHost(SOLVANE_HOST, args);
}

std::string Temp(const char* name)
{
    return std::string(::testing::TempDir()) + name;
}

// Returns the samples interleaved by frame; if the file cannot be opened it returns an empty
// vector and leaves *channels untouched, so callers start it at 0.
std::vector<float> ReadAll(const std::string& path, int* channels)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> v(size_t(info.frames * info.channels));
    sf_readf_float(f, v.data(), info.frames);
    sf_close(f);
    *channels = info.channels;
    return v;
}

// Writes 20000 stereo float frames at 48 kHz as two sines that differ in pitch and level, so
// swapping or mixing the channels would change the output.
void WriteSignal(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> v(2 * 20000);
    for (int i = 0; i < 20000; ++i) {
        v[size_t(2 * i)] = 0.3f * std::sin(0.03f * float(i));
        v[size_t(2 * i + 1)] = 0.2f * std::sin(0.011f * float(i));
    }
    sf_writef_float(f, v.data(), 20000);
    sf_close(f);
}
} // namespace

TEST(RtasSolvaneHost, InfoListsTheTypesAsLayouts)
{
    SolvaneHostRun run = Host(std::string("info ") + VERRIMOND_BUNDLE);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\"format\": \"rtas\""), std::string::npos);
    // This is an exact text match, spacing included, for the variant at index 4 with six inputs
    // and six outputs.
    EXPECT_NE(run.out.find("{\"index\": 4, \"inputs\": 6, \"outputs\": 6}"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"name\": \"Fader 32\""), std::string::npos);
}

// Real time and offline give the same sound, and the saved chunk restores it.
TEST(RtasSolvaneHost, RendersRealTimeAndOfflineAlikeWithState)
{
    const std::string in = Temp("rtas-signal.wav"), rt = Temp("rtas-rt.wav"), as = Temp("rtas-as.wav"),
                      again = Temp("rtas-again.wav"), state = Temp("rtas-state.chunk");
    WriteSignal(in);
    const std::string bundle = VERRIMOND_BUNDLE;
    // Only this first run sets the fader; the next two runs load the saved chunk without --set, so
    // they match only if the chunk carries that value.
    SolvaneHostRun run = Host("render " + bundle + " --in " + in + " --out " + rt +
                              " --variant 1 --set \"Fader 05=-12\"" + " --state-out " + state);
    ASSERT_EQ(run.status, 0) << run.out;
    run = Host("render " + bundle + " --in " + in + " --out " + as + " --variant 1 --offline --state-in " +
               state);
    ASSERT_EQ(run.status, 0) << run.out;
    run = Host("render " + bundle + " --in " + in + " --out " + again +
               " --variant 1 --block 64 --state-in " + state);
    ASSERT_EQ(run.status, 0) << run.out;
    int c1 = 0, c2 = 0, c3 = 0;
    std::vector<float> a = ReadAll(rt, &c1), b = ReadAll(as, &c2), c = ReadAll(again, &c3);
    ASSERT_EQ(c1, 2);
    ASSERT_EQ(a.size(), 2u * 20000u);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    // Samples are compared one by one with a tolerance of 1e-5, and the index is reported on the
    // first mismatch.
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_NEAR(a[i], b[i], 1e-5f) << i;
        ASSERT_NEAR(a[i], c[i], 1e-5f) << i;
    }
    // Opening with ios::ate puts the read position at the end, so tellg gives the file's size;
    // only that size is checked.
    std::ifstream chunk(state, std::ios::binary | std::ios::ate);
    EXPECT_GT(int(chunk.tellg()), 56);
    // Asking for variant 9 must make the host exit with a non-zero status.
    run = Host("render " + bundle + " --in " + in + " --out " + as + " --variant 9");
    EXPECT_NE(run.status, 0);
}

TEST(RtasSolvaneHost, SnapshotWritesTheViewAsAPicture)
{
    const std::string png = Temp("rtas-view.png");
    // Removing any earlier file first stops a PNG left by a previous run from passing the check.
    std::remove(png.c_str());
    SolvaneHostRun run =
        Host(std::string("snapshot ") + QUINTAVEL_BUNDLE + " --out " + png + " --set \"Notch count=12\"");
    ASSERT_EQ(run.status, 0) << run.out;
    std::ifstream file(png, std::ios::binary);
    char magic[8] = {};
    file.read(magic, 8);
    // A PNG signature has the letters PNG in bytes 1 to 3, after a non-ASCII first byte.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}
