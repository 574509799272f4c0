/*
 * Checks CSD2File, which reads raw big-endian sample bytes from the data file and its format from
 * text resources in a sidecar written by the WriteSD2 fixture. Make returns a reader only when the
 * sidecar exists and carries the expected type. Open parses the texts under ids 1000, 1001 and
 * 1002 as bytes per sample, sample rate and channel count. A missing or unparseable text keeps the
 * defaults of 3 bytes, 48000 and 1 channel. Read then converts a frame range, either interleaved
 * or one channel, to floats.
 */
#include "plugins/drennic/files/CSD2File.h"

#include "SD2Fixture.h"

#include <gtest/gtest.h>

using fixtures::Bytes;
using fixtures::TempDir;

TEST(CSD2File, MakeNeedsTheFinderTypeFromTheSidecar)
{
    TempDir dir;
    std::string sd2 = dir / "take";
    fixtures::WriteSD2(sd2, {0, 0, 0}, {{1000, "3"}});
    std::string other = dir / "other";
    fixtures::WriteSD2(other, {0, 0, 0}, {{1000, "3"}}, FourCC("AIFF"));
    std::string bare = dir / "bare";
    fixtures::WriteFile(bare, {0, 0, 0});
    std::string sidecarOnly = dir / "gone";
    // WriteSD2 leaves a sidecar beside the data file; removing the data file path here leaves only
    // the sidecar behind.
    fixtures::WriteSD2(sidecarOnly, {0, 0, 0}, {});
    std::remove(sidecarOnly.c_str());

    EXPECT_NE(CSD2File::Make(sd2), nullptr);
    EXPECT_EQ(CSD2File::Make(other), nullptr);
    EXPECT_EQ(CSD2File::Make(bare), nullptr); // no sidecar: not a Sound Designer II file
    EXPECT_EQ(CSD2File::Make(sidecarOnly), nullptr);
    EXPECT_EQ(CSD2File::Make(dir / "missing"), nullptr);
}

TEST(CSD2File, ReadsTheFormatTextsAndBigEndianSamples)
{
    TempDir dir;
    std::string path = dir / "stereo24";
    Bytes data;
    // Frame i: left 0x7FFFFF - i, right -0x800000 + i * 0x10000, big-endian.
    for (int i = 0; i < 10; ++i) {
        // The right channel starts at the most negative 24-bit value and climbs by 0x10000 per
        // frame, so both ends of the range are exercised.
        uint32_t l = uint32_t(0x7FFFFF - i), r = uint32_t(-0x800000 + i * 0x10000);
        data.u8(l >> 16).u8(l >> 8).u8(l).u8(r >> 16).u8(r >> 8).u8(r);
    }
    data.u8(1).u8(2); // a partial frame at the end
    fixtures::WriteSD2(path, data.v, {{1000, "3"}, {1001, "44100.000000"}, {1002, "2"}});

    auto file = CSD2File::Make(path);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Open(), noErr);
    EXPECT_EQ(file->GetSampleRate(), 44100.0);
    EXPECT_EQ(file->GetChannels(), 2u);
    EXPECT_EQ(file->GetBytesPerSample(), 3u);
    // The 62 data bytes hold ten whole 6-byte frames; the two stray bytes do not count.
    EXPECT_EQ(file->GetFrames(), 10u);

    std::vector<float> all(40, 9.0f);
    // Asking for 20 frames trims frames to 10 and writes only 20 floats, leaving the 9.0 sentinel
    // at index 20.
    UInt32 frames = 20;
    ASSERT_EQ(file->Read(all.data(), 0, frames), noErr);
    ASSERT_EQ(frames, 10u);
    for (int i = 0; i < 10; ++i) {
        // Each expected value scales the 24-bit sample by 256 into the 32-bit range and divides by
        // 2^31 - 1, so 0x7FFFFF maps to just under 1.0.
        EXPECT_EQ(all[2 * size_t(i)], float(double((0x7FFFFF - i) * 256) / 2147483647.0)) << i;
        EXPECT_EQ(all[2 * size_t(i) + 1], float(double((-0x800000 + i * 0x10000) * 256.0) / 2147483647.0))
            << i;
    }
    EXPECT_EQ(all[20], 9.0f);

    // The start frame counts: the right channel from frame 6.
    std::vector<float> right(10, 9.0f);
    frames = 10;
    // The trailing 1 selects channel 1, so output is packed one float per frame; starting at frame
    // 6 leaves 4 frames.
    ASSERT_EQ(file->Read(right.data(), 6, frames, 1), noErr);
    ASSERT_EQ(frames, 4u);
    EXPECT_EQ(right[0], float(double((-0x800000 + 6 * 0x10000) * 256.0) / 2147483647.0));
    EXPECT_EQ(right[4], 9.0f);
}

TEST(CSD2File, MissingTextsKeepTheDefaults)
{
    TempDir dir;
    std::string path = dir / "defaults";
    // Thirty bytes of mono 24-bit data make 10 frames. The unparseable channel text and the empty
    // rate text fall back to their defaults, and so does the absent 1000 text.
    fixtures::WriteSD2(path, std::vector<uint8_t>(30, 0x40), {{1002, "not a number"}, {1001, ""}});
    CSD2File f(path);
    ASSERT_EQ(f.Open(), noErr);
    EXPECT_EQ(f.GetSampleRate(), 48000.0);
    EXPECT_EQ(f.GetChannels(), 1u);
    EXPECT_EQ(f.GetBytesPerSample(), 3u);
    EXPECT_EQ(f.GetFrames(), 10u);
}

TEST(CSD2File, SixteenAndEightBitSamples)
{
    TempDir dir;
    std::string p16 = dir / "mono16";
    fixtures::WriteSD2(p16, {0x40, 0x00, 0xC0, 0x00, 0x00, 0x01},
                       {{1000, "2"}, {1001, "22050"}, {1002, "1"}});
    CSD2File f16(p16);
    ASSERT_EQ(f16.Open(), noErr);
    float out[3];
    UInt32 frames = 3;
    ASSERT_EQ(f16.Read(out, 0, frames), noErr);
    ASSERT_EQ(frames, 3u);
    // The samples are big-endian: 0x4000 is 16384 and 16384 / 32768 = 0.5, 0xC000 gives -0.5, and
    // 0x0001 gives 1/32768.
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
    EXPECT_EQ(out[2], float(1 / 32768.0));

    std::string p8 = dir / "mono8";
    fixtures::WriteSD2(p8, {0x40, 0xC0, 0x80}, {{1000, "1"}, {1002, "1"}});
    CSD2File f8(p8);
    ASSERT_EQ(f8.Open(), noErr);
    frames = 3;
    ASSERT_EQ(f8.Read(out, 0, frames), noErr);
    // 8-bit samples are read as signed: 0x40 is 64 and 64 / 128 = 0.5, 0xC0 is -64, and 0x80 is
    // -128, giving -1.0.
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
    EXPECT_EQ(out[2], -1.0f);
}

TEST(CSD2File, TextsAreBoundedTo31Characters)
{
    // 31 spaces and then "2": only the spaces are looked at, so the channel count keeps its default.
    TempDir dir;
    std::string path = dir / "long";
    fixtures::WriteSD2(path, std::vector<uint8_t>(12), {{1002, std::string(31, ' ') + "2"}, {1000, "2"}});
    CSD2File f(path);
    ASSERT_EQ(f.Open(), noErr);
    EXPECT_EQ(f.GetChannels(), 1u);
    // Twelve bytes at the default 1 channel and 2 bytes per sample give 6 frames.
    EXPECT_EQ(f.GetFrames(), 6u);
}

TEST(CSD2File, OpeningLeavesTheCurrentResourceFileAlone)
{
    TempDir dir;
    std::string path = dir / "take";
    fixtures::WriteSD2(path, std::vector<uint8_t>(6), {{1000, "3"}});
    // Opening reads resources from the sidecar; the current resource file is recorded first so the
    // test can show Open leaves it as it was.
    const ResFileRefNum before = CurResFile();
    CSD2File f(path);
    ASSERT_EQ(f.Open(), noErr);
    EXPECT_EQ(CurResFile(), before);
}
