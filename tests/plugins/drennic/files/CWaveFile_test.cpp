/*
 * Tests CWaveFile as a WAV reader and writer. It uses files from the sox command line tool and
 * libsndfile, as well as RIFF files assembled byte by byte. Make chooses by the path's extension,
 * Open walks the RIFF chunks to the format and data, and Read converts whole frames into floats.
 * Read can also return a single channel, and it clips the requested count to the frames present.
 * The writing constructor leaves the file open at once. libsndfile reads the file only after the
 * writer's scope ends, and must find the same rate, channel count and values.
 */
#include "plugins/drennic/files/CWaveFile.h"

#include "SoundFileFixtures.h"

#include <gtest/gtest.h>

using fixtures::Bytes;
using fixtures::TempDir;

namespace
{

// Builds a 16-byte PCM fmt chunk. Bytes per sample rounds the bits up, so 12 bits take 2 bytes,
// and the byte rate and block align follow from it.
Bytes Fmt(uint32_t channels, uint32_t rate, uint32_t bits)
{
    Bytes b;
    uint32_t bytes = (bits + 7) / 8;
    b.id("fmt ")
        .le32(16)
        .le16(1)
        .le16(channels)
        .le32(rate)
        .le32(rate * bytes * channels)
        .le16(bytes * channels)
        .le16(bits);
    return b;
}

// The RIFF size counts the WAVE tag plus the chunks.
Bytes Riff(const Bytes& chunks)
{
    Bytes b;
    b.id("RIFF").le32(uint32_t(chunks.size() + 4)).id("WAVE").append(chunks);
    return b;
}

} // namespace

TEST(CWaveFile, MakeAcceptsTheListedExtensions)
{
    const struct {
        const char* path;
        bool accepted;
    } rows[] = {{"/x/a.wav", true},  {"/x/a.WAV", true},  {"/x/a.Wav", true},
                {"/x/a.wAV", false}, {"/x/a.aif", false}, {"/x/a.wave", true}};
    for (const auto& row : rows)
        EXPECT_EQ(CWaveFile::Make(row.path) != nullptr, row.accepted) << row.path;
}

// Files written by sox: every sample size, mono, stereo and more channels (sox writes the
// extensible form for 24 bits and for more than two channels).
TEST(CWaveFile, ReadsWhatSoxWrote)
{
    TempDir dir;
    const struct {
        const char* name;
        int bits;
        int channels;
        int rate;
        const char* length;
    } rows[] = {
        {"m8.wav", 8, 1, 44100, "441s"},    {"s8.WAV", 8, 2, 22050, "301s"},
        {"m16.wav", 16, 1, 48000, "1001s"}, {"s16.wav", 16, 2, 44100, "999s"},
        {"m24.Wav", 24, 1, 96000, "1001s"}, {"s24.wav", 24, 2, 44100, "777s"},
        {"q16.wav", 16, 4, 48000, "123s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = dir / row.name;
        // The s suffix on the length gives a count of samples per channel. White noise at volume
        // 0.99 fills most of each sample's range.
        ASSERT_EQ(fixtures::Run("sox -n -t wav -r " + std::to_string(row.rate) + " -b " +
                                std::to_string(row.bits) + " -c " + std::to_string(row.channels) + " " +
                                path + " synth " + row.length + " whitenoise vol 0.99"),
                  0);
        // SoxSamples decodes the same file separately, giving the interleaved integers each float
        // is compared against.
        std::vector<int32_t> reference = fixtures::SoxSamples(path);
        ASSERT_FALSE(reference.empty());

        auto file = CWaveFile::Make(path);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->Open(), noErr);
        EXPECT_EQ(file->GetChannels(), UInt32(row.channels));
        EXPECT_EQ(file->GetBytesPerSample(), UInt32(row.bits / 8));
        EXPECT_EQ(file->GetSampleRate(), double(row.rate));
        const UInt32 frames = UInt32(reference.size() / row.channels);
        EXPECT_EQ(file->GetFrames(), frames);

        // Five extra frames of 7.0 sentinels show that Read stops at the real end and lowers got
        // to the frame count.
        std::vector<float> all(size_t(frames + 5) * row.channels, 7.0f);
        UInt32 got = frames + 5;
        EXPECT_EQ(file->Read(all.data(), 0, got), noErr);
        EXPECT_EQ(got, frames);
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ(all[i], fixtures::ExpectedFloat(reference[i], row.bits / 8)) << "sample " << i;
        EXPECT_EQ(all[reference.size()], 7.0f);
    }
}

// A WAV that sox writes to a pipe cannot have its data size filled in (sox leaves a huge one), and a
// file cut inside its data says more than it holds: both read as the whole frames present.
TEST(CWaveFile, DataRunningPastTheEndYieldsTheFramesPresent)
{
    TempDir dir;
    const std::string piped = dir / "piped.wav", cut = dir / "cut.wav";
    // When writing to stdout, sox cannot seek back, so the header keeps a data size larger than
    // the file.
    ASSERT_EQ(fixtures::Run("sox -r 44100 -n -t wav -r 44100 -b 16 -c 2 - synth 1001s whitenoise vol 0.9 > " +
                            piped),
              0);
    ASSERT_EQ(fixtures::Run("sox -r 44100 -n -t wav -r 44100 -b 24 -c 1 " + cut +
                            " synth 1000s whitenoise vol 0.9"),
              0);
    std::vector<uint8_t> bytes = fixtures::ReadFile(cut);
    bytes.resize(bytes.size() - 3 * 250 - 2); // 749 whole frames and two bytes of the next
    fixtures::WriteFile(cut, bytes);
    struct Row {
        std::string path;
        UInt32 frames, channels, bytes;
    } rows[] = {{piped, 1001, 2, 2}, {cut, 749, 1, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::vector<int32_t> reference = fixtures::SoxSamples(row.path);
        CWaveFile file(row.path);
        ASSERT_EQ(file.Open(), noErr);
        // In both files the declared data size exceeds what is stored, so GetFrames reports only
        // the whole frames present.
        EXPECT_EQ(file.GetFrames(), row.frames);
        std::vector<float> all(size_t(row.frames + 10) * row.channels, 7.0f);
        UInt32 got = row.frames + 10;
        EXPECT_EQ(file.Read(all.data(), 0, got), noErr);
        ASSERT_EQ(got, row.frames);
        // The reference must hold at least the samples compared, or the loop below would index
        // past its end.
        ASSERT_GE(reference.size(), size_t(row.frames) * row.channels);
        for (size_t i = 0; i < size_t(row.frames) * row.channels; ++i)
            ASSERT_EQ(all[i], fixtures::ExpectedFloat(reference[i], int(row.bytes))) << "sample " << i;
    }
}

TEST(CWaveFile, StereoChannelOneIsTheRightHandSide)
{
    TempDir dir;
    std::string path = dir / "lr.wav";
    std::vector<int32_t> samples;
    for (int i = 0; i < 100; ++i)
        samples.push_back((i * 300) << 16), samples.push_back((-i * 200 - 1) << 16);
    ASSERT_TRUE(fixtures::WriteWithSndFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, samples));
    CWaveFile f(path);
    ASSERT_EQ(f.Open(), noErr);
    std::vector<float> right(100);
    UInt32 frames = 100;
    ASSERT_EQ(f.Read(right.data(), 0, frames, 1), noErr);
    ASSERT_EQ(frames, 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(right[size_t(i)], float((-i * 200 - 1) / 32768.0)) << i;
    frames = 5;
    EXPECT_EQ(f.Read(right.data(), 0, frames, 2), paramErr); // no third channel
    // On the bad channel index, frames is zeroed instead of being left at the requested 5.
    EXPECT_EQ(frames, 0u);
}

TEST(CWaveFile, AnOddListChunkBeforeTheDataKeepsItsPadByte)
{
    TempDir dir;
    std::string path = dir / "list.wav";
    Bytes chunks = Fmt(1, 44100, 16);
    // The LIST chunk declares 15 bytes, an odd size, so a pad byte follows. The data chunk is
    // reached only if the chunk walk rounds 15 up to 16.
    chunks.id("LIST").le32(15).id("INFO").id("ICMT").le32(3).u8('a').u8('b').u8(0).u8(0); // 15 bytes + pad
    chunks.id("data").le32(6).le16(0x4000).le16(0xC000).le16(0x7FFF);
    fixtures::WriteFile(path, Riff(chunks).v);
    // libsndfile reads the file first, confirming it is well formed and supplying the reference
    // samples.
    fixtures::SndFileContents c = fixtures::ReadWithSndFile(path);
    ASSERT_TRUE(c.ok);
    ASSERT_EQ(c.info.frames, 3);

    CWaveFile f(path);
    ASSERT_EQ(f.Open(), noErr);
    EXPECT_EQ(f.GetFrames(), 3u);
    float out[3];
    UInt32 frames = 3;
    ASSERT_EQ(f.Read(out, 0, frames), noErr);
    ASSERT_EQ(frames, 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], float((c.samples[size_t(i)] >> 16) / 32768.0)) << i;
}

TEST(CWaveFile, ReadsNoFurtherThanTheDataChunk)
{
    TempDir dir;
    std::string path = dir / "trailing.wav";
    Bytes chunks = Fmt(1, 8000, 8);
    // The 3-byte data chunk is odd, so a pad byte sits before the LIST chunk. Neither the pad nor
    // the LIST chunk may be read as samples.
    chunks.id("data").le32(3).u8(0x80).u8(0xC0).u8(0x00).u8(0); // odd data chunk with its pad
    chunks.id("LIST").le32(4).id("INFO");
    fixtures::WriteFile(path, Riff(chunks).v);
    CWaveFile f(path);
    ASSERT_EQ(f.Open(), noErr);
    float out[8];
    std::fill(out, out + 8, 9.0f);
    UInt32 frames = 8;
    ASSERT_EQ(f.Read(out, 0, frames), noErr);
    ASSERT_EQ(frames, 3u);
    // 8-bit WAV samples are unsigned with 0x80 as zero: 0x80 gives 0.0, 0xC0 gives 64/128 = 0.5,
    // and 0x00 gives -1.0. out[3] keeps its 9.0.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], -1.0f);
    EXPECT_EQ(out[3], 9.0f);
}

TEST(CWaveFile, WriterMakesFilesLibsndfileReads)
{
    TempDir dir;
    for (UInt32 bytes = 1; bytes <= 3; ++bytes) {
        std::string path = dir / ("w" + std::to_string(bytes) + ".wav");
        std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 0.25f};
        {
            // Arguments are rate, channel count and bytes per sample, the last running through 1,
            // 2 and 3.
            CWaveFile w(path, 44100.0, 2, bytes);
            ASSERT_TRUE(w.IsOpen());
            EXPECT_EQ(w.Write(samples.data(), 0, 3), noErr);
        }
        fixtures::SndFileContents c = fixtures::ReadWithSndFile(path);
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(c.info.samplerate, 44100);
        EXPECT_EQ(c.info.channels, 2);
        EXPECT_EQ(c.info.frames, 3);
        // shift brings libsndfile's 32-bit reading down to the file's width, for example 16 for 2
        // bytes.
        const int shift = 32 - int(bytes) * 8;
        const int32_t full = 1 << (int(bytes) * 8 - 1);
        const int32_t half = bytes == 3 ? 0x3FFFFF : full / 2; // 24 bits: (0.5 * (2^31 - 1)) >> 8
        // Out-of-range floats clip: 1.5 becomes full - 1 and -1.5 becomes -full. For 2 bytes the
        // row is 0, 16384, -16384, 32767, -32768, 8192.
        std::vector<int32_t> expected = {0,        half,  -full / 2,
                                         full - 1, -full, bytes == 3 ? 0x1FFFFF : full / 4};
        ASSERT_EQ(c.samples.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(c.samples[i] >> shift, expected[i]) << bytes << " bytes, sample " << i;
    }
}
