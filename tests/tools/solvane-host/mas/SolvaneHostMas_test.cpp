// The command-line host on MAS deliverables: the fixture (the test plug-in with the test panel, whose
// gain control delays by 300 samples) and the phaser.
#include "MasFixtureBundle.h"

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
    // Same helper as in the VST host test: runs the host binary and returns its status and output.
    return RunSolvaneHost(SOLVANE_HOST, args);
}

std::string Temp(const char* name)
{
    return std::string(::testing::TempDir()) + name;
}

// A 44.1 kHz mono float WAV of 0.25 * sin(0.02 * i). It is small enough that a 0.5 gain gives an
// exact expected value.
void WriteSine(const std::string& path, int frames)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> data(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        data[size_t(i)] = 0.25f * std::sin(0.02f * float(i));
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}

// Ignores the channel count and returns the interleaved samples. The result is empty if the file
// cannot be opened.
std::vector<float> ReadAll(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> data(size_t(info.frames * info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    return data;
}

TEST(SolvaneHostMas, InfoNamesTheFormatAndTheSettings)
{
    const SolvaneHostRun run = Host(std::string("info ") + QUINTAVEL_BUNDLE);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\"format\": \"mas\""), std::string::npos);
    EXPECT_NE(run.out.find("\"name\": \"Notch count\""), std::string::npos);
    EXPECT_NE(run.out.find("\"inputs\": 6, \"outputs\": 6"), std::string::npos);
}

TEST(SolvaneHostMas, RenderSetsValuesCompensatesLatencyAndTheStateComesBack)
{
    // The fixture bundle must be prepared before any run that names FIXTURE_BUNDLE.
    ASSERT_TRUE(PrepareFixtureBundle(FIXTURE_BUNDLE));
    const std::string in = Temp("mas-in.wav"), out = Temp("mas-out.wav"), again = Temp("mas-again.wav");
    const std::string state = Temp("mas-state.bin");
    WriteSine(in, 3000);
    SolvaneHostRun run = Host(std::string("render ") + FIXTURE_BUNDLE + " --in " + in + " --out " + out +
                              " --set Gain=0.5 --block 256 --state-out " + state);
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<float> got = ReadAll(out);
    // 3000 values means one channel with no frames added or dropped.
    ASSERT_EQ(got.size(), 3000u);
    // Frame i is compared with input frame i, with no 300-sample shift, so the host has removed
    // the gain control's delay. Gain 0.5 turns amplitude 0.25 into 0.125.
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], 0.125f * std::sin(0.02f * float(i)), 1e-5f) << i;
    run = Host(std::string("render ") + FIXTURE_BUNDLE + " --in " + in + " --out " + again + " --state-in " +
               state);
    ASSERT_EQ(run.status, 0) << run.out;
    // The run without --set must match exactly, which shows that the state file restored the gain.
    EXPECT_EQ(ReadAll(again), got);

    // Only a non-zero exit status is expected for this file, not any particular message.
    std::ofstream(Temp("mas-bad.bin")) << "MASS garbage";
    run = Host(std::string("render ") + FIXTURE_BUNDLE + " --in " + in + " --out " + again + " --state-in " +
               Temp("mas-bad.bin"));
    EXPECT_NE(run.status, 0);
}

TEST(SolvaneHostMas, SnapshotDrawsTheEditorIntoAPictureOfItsSize)
{
    ASSERT_TRUE(PrepareFixtureBundle(FIXTURE_BUNDLE));
    const std::string png = Temp("mas-pane.png");
    // Removing an earlier picture first keeps a stale file from passing the check.
    std::remove(png.c_str());
    const SolvaneHostRun run = Host(std::string("snapshot ") + FIXTURE_BUNDLE + " --out " + png);
    ASSERT_EQ(run.status, 0) << run.out;
    std::ifstream file(png, std::ios::binary);
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    ASSERT_TRUE(file) << "no picture written";
    // In a PNG, width and height are big-endian 32-bit values at bytes 16–19 and 20–23, inside the
    // IHDR chunk.
    const int width = header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19];
    const int height = header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
}
} // namespace
