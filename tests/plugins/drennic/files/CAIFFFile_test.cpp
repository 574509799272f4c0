/*
 * Tests CAIFFFile, the AIFF and AIFF-C reader and writer, and its conversion of sample rates to
 * and from 80-bit extended floats. The helpers assemble files byte by byte (form header, COMM and
 * SSND chunks) with the fixtures' Bytes builder, while other tests make reference files with sox
 * or libsndfile and compare every sample read through fixtures::ExpectedFloat. Writer tests check
 * the exact 54-byte header and that sox and libsndfile read back exactly the integers written.
 * Reader tests cover odd chunks with pad bytes, cut and trailing data, the SSND offset,
 * little-endian samples and relabelled sample sizes.
 */
#include "plugins/drennic/files/CAIFFFile.h"

#include "SoundFileFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using fixtures::Bytes;
using fixtures::TempDir;

namespace
{

// Converts with DblToExt80, puts the result in big-endian order with BigEndian and copies the 10
// bytes out, giving the byte sequence as a COMM chunk stores it.
std::vector<uint8_t> Ext80Bytes(double rate)
{
    Float80 f = BigEndian(CAIFFFile::DblToExt80(rate));
    std::vector<uint8_t> out(10);
    std::memcpy(out.data(), &f, 10);
    return out;
}

// The inverse of Ext80Bytes: takes 10 bytes in file order, brings them back to host order with
// BigEndian and decodes them with Ext80ToDbl.
double FromExt80Bytes(const std::vector<uint8_t>& bytes)
{
    Float80 f;
    std::memcpy(&f, bytes.data(), 10);
    return CAIFFFile::Ext80ToDbl(BigEndian(f));
}

// An AIFF file with the given chunks after the form header.
Bytes Form(const char* type, const Bytes& chunks)
{
    Bytes b;
    // The FORM size counts the 4-byte form type plus the chunks, but not the 8-byte FORM id and
    // size themselves.
    b.id("FORM").be32(uint32_t(chunks.size() + 4)).id(type).append(chunks);
    return b;
}

Bytes Comm(uint32_t channels, uint32_t frames, uint32_t bits, double rate)
{
    Bytes b;
    // 18 is the COMM body: 2 bytes of channels, 4 of frames, 2 of sample bits and 10 of the
    // extended rate.
    b.id("COMM").be32(18).be16(channels).be32(frames).be16(bits);
    for (uint8_t x : Ext80Bytes(rate))
        b.u8(x);
    return b;
}

Bytes Ssnd(const Bytes& samples)
{
    Bytes b;
    // The size adds 8 for the offset and block-size words, both written as zero, ahead of the
    // samples.
    b.id("SSND").be32(uint32_t(samples.size() + 8)).be32(0).be32(0).append(samples);
    // An odd chunk gets a pad byte that its size does not count, so the next chunk starts at an
    // even offset.
    if (samples.size() & 1) b.u8(0);
    return b;
}

} // namespace

TEST(Ext80, StandardRatesAreBitExact)
{
    const struct {
        double rate;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {96000, {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {22050, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-2, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        // 1/3: the low mantissa word carries the bits that do not fit the high one.
        {1.0 / 3.0, {0x3F, 0xFD, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xA8, 0x00}},
    };
    // Each row is checked both ways with exact equality: the rate encodes to exactly these bytes
    // and the bytes decode to exactly the rate.
    for (const auto& row : rows) {
        EXPECT_EQ(Ext80Bytes(row.rate), row.bytes) << row.rate;
        EXPECT_EQ(FromExt80Bytes(row.bytes), row.rate) << row.rate;
    }
}

TEST(Ext80, RoundTripsEveryRate)
{
    // The round trip must be exact, including a fractional rate and values as small as 1e-3 or as
    // large as 1e300.
    for (double rate : {8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44056.0, 44100.0, 47952.0, 48000.0,
                        88200.0, 96000.0, 176400.0, 192000.0, 44100.5, 1e-3, 1e300})
        EXPECT_EQ(CAIFFFile::Ext80ToDbl(CAIFFFile::DblToExt80(rate)), rate);
    // Infinity and NaN only need to come back as infinity and NaN; a NaN never compares equal, so
    // equality cannot be used.
    EXPECT_TRUE(std::isinf(CAIFFFile::Ext80ToDbl(CAIFFFile::DblToExt80(INFINITY))));
    EXPECT_TRUE(std::isnan(CAIFFFile::Ext80ToDbl(CAIFFFile::DblToExt80(NAN))));
}

TEST(CAIFFFile, MakeAcceptsTheListedExtensionsCaseAsWritten)
{
    const struct {
        const char* path;
        bool accepted;
    } rows[] = {
        {"/x/take.aif", true},  {"/x/take.aiff", true}, {"/x/take.aifc", true},    {"/x/take.AIF", true},
        {"/x/take.AIFF", true}, {"/x/take.AIFC", true}, {"/x/take.aif.bak", true}, {"/x/take.Aif", false},
        {"/x/take.wav", false}, {"/x/take", false},
    };
    // Make returns non-null only for accepted paths: lower-case and all-upper-case extensions
    // pass, mixed case does not, and "take.aif.bak" passes too.
    for (const auto& row : rows)
        EXPECT_EQ(CAIFFFile::Make(row.path) != nullptr, row.accepted) << row.path;
}

TEST(CAIFFFile, SavedRecordingHasTheExactHeader)
{
    TempDir dir;
    std::string path = dir / "snap.aif";
    const UInt32 frames = 205065;
    std::vector<float> samples(frames, 0.25f);
    {
        // The block scope ends the writer before the file's bytes are read back.
        CAIFFFile w(path, 44100.0, 1, 3);
        ASSERT_TRUE(w.IsOpen());
        EXPECT_EQ(w.Write(samples.data(), 0, frames), noErr);
        EXPECT_EQ(w.GetFrames(), frames);
    }
    std::vector<uint8_t> bytes = fixtures::ReadFile(path);
    ASSERT_EQ(bytes.size(), 615249u); // 54 + 615195, no pad byte
    // 54 bytes of header: 12 for FORM, 26 for COMM (8 plus 18) and 16 for the SSND id, size,
    // offset and block size. The FORM size is 615249 - 8 = 615241, and 205065 frames * 3 bytes =
    // 615195 bytes of sound data.
    Bytes expected;
    expected.id("FORM").be32(615241).id("AIFF").id("COMM").be32(18).be16(1).be32(frames).be16(24);
    for (uint8_t x : {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})
        expected.u8(x);
    expected.id("SSND").be32(615195 + 8).be32(0).be32(0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 54), expected.v);
    // 0.25 * 2147483647 = 536870911.75 -> 536870911 >> 8 = 0x1FFFFF, big-endian.
    EXPECT_EQ(bytes[54], 0x1F);
    EXPECT_EQ(bytes[55], 0xFF);
    EXPECT_EQ(bytes[56], 0xFF);
}

TEST(CAIFFFile, WriterOnAnExistingFileWritesNothing)
{
    TempDir dir;
    std::string path = dir / "exists.aif";
    fixtures::WriteFile(path, {1, 2, 3});
    {
        // The path already exists, so this writer does not open and must leave the three bytes as
        // they were.
        CAIFFFile w(path, 44100.0, 2, 2);
        EXPECT_FALSE(w.IsOpen());
        EXPECT_EQ(w.GetChannels(), 2u); // keeps the given values
        EXPECT_EQ(w.GetBytesPerSample(), 2u);
        float x[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        // With no open file, Write returns fnOpnErr and the frame count stays at 0.
        EXPECT_EQ(w.Write(x, 0, 2), fnOpnErr);
        EXPECT_EQ(w.GetFrames(), 0u);
    }
    EXPECT_EQ(fixtures::ReadFile(path), (std::vector<uint8_t>{1, 2, 3}));
    CAIFFFile reader(dir / "new.aif");
    // Create on a new path succeeds; a second object calling Create on the same path gets dupFNErr
    // rather than overwriting it.
    EXPECT_EQ(reader.Create(44100, 1, 3, 511), noErr);
    CAIFFFile again(dir / "new.aif");
    EXPECT_EQ(again.Create(44100, 1, 3, 511), dupFNErr);
}

// Files written by sox: every sample size, mono and stereo, AIFF and AIFF-C 'NONE', odd sizes.
TEST(CAIFFFile, ReadsWhatSoxWrote)
{
    TempDir dir;
    const struct {
        const char* name;
        const char* type;
        int bits;
        int channels;
        int rate;
        const char* length; // sox length: odd frame counts make odd sound data at 8 and 24 bits
    } rows[] = {
        {"m8.aif", "aiff", 8, 1, 44100, "441s"},    {"s8.aif", "aiff", 8, 2, 22050, "300s"},
        {"m16.aif", "aiff", 16, 1, 48000, "1001s"}, {"s16.aiff", "aiff", 16, 2, 44100, "999s"},
        {"m24.aif", "aiff", 24, 1, 96000, "1001s"}, {"s24.aif", "aiff", 24, 2, 44100, "777s"},
        {"m16.aifc", "aifc", 16, 1, 44100, "501s"}, {"s24.aifc", "aifc", 24, 2, 48000, "333s"},
        {"m8.aifc", "aifc", 8, 1, 32000, "99s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = dir / row.name;
        // sox makes white noise from its null input (-n) in the requested container, rate, size
        // and channel count; any nonzero exit fails the row.
        ASSERT_EQ(fixtures::Run("sox -n -t " + std::string(row.type) + " -r " + std::to_string(row.rate) +
                                " -b " + std::to_string(row.bits) + " -c " + std::to_string(row.channels) +
                                " " + path + " synth " + row.length + " whitenoise vol 0.99"),
                  0);
        std::vector<int32_t> reference = fixtures::SoxSamples(path);
        ASSERT_FALSE(reference.empty());

        auto file = CAIFFFile::Make(path);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->Open(), noErr);
        EXPECT_EQ(file->GetChannels(), UInt32(row.channels));
        EXPECT_EQ(file->GetBytesPerSample(), UInt32(row.bits / 8));
        EXPECT_EQ(file->GetSampleRate(), double(row.rate));
        // The frame count comes from sox's sample count divided by the channels, e.g. 300 stereo
        // frames give 600 samples.
        const UInt32 frames = UInt32(reference.size() / row.channels);
        EXPECT_EQ(file->GetFrames(), frames);

        // All channels, asking for more than there is.
        std::vector<float> all(size_t(frames + 50) * row.channels, 7.0f);
        UInt32 got = frames + 50;
        // got is in and out: it asks for 50 frames more than the file holds and comes back cut to
        // the frames actually read.
        EXPECT_EQ(file->Read(all.data(), 0, got), noErr);
        EXPECT_EQ(got, frames);
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ(all[i], fixtures::ExpectedFloat(reference[i], row.bits / 8)) << "sample " << i;
        EXPECT_EQ(all[reference.size()], 7.0f); // nothing beyond the frames read

        // The last channel alone, from frame 10.
        UInt32 channel = UInt32(row.channels - 1);
        std::vector<float> one(frames, 7.0f);
        got = frames;
        // Reading a single channel from frame 10 yields frames - 10 values; output i matches
        // reference[(i + 10) * channels + channel], e.g. stereo channel 1 at i = 0 is
        // reference[21].
        EXPECT_EQ(file->Read(one.data(), 10, got, channel), noErr);
        EXPECT_EQ(got, frames - 10);
        for (UInt32 i = 0; i < got; ++i)
            ASSERT_EQ(one[i], fixtures::ExpectedFloat(reference[(size_t(i) + 10) * row.channels + channel],
                                                      row.bits / 8))
                << "frame " << i;
    }
}

// AIFF-C with little-endian 16-bit samples ('sowt'), as libsndfile writes it. libsndfile labels
// little-endian 24-bit samples '42n1', a compression this reader does not take.
TEST(CAIFFFile, ReadsLittleEndianAIFFC)
{
    TempDir dir;
    std::string path = dir / "sowt.aifc";
    std::vector<int32_t> samples;
    // The multiply wraps in 32 bits and the mask clears the low 16 bits, so every sample is
    // exactly representable at 16 bits; 2 * 257 samples make 257 stereo frames.
    for (int i = 0; i < 2 * 257; ++i)
        samples.push_back(int32_t(uint32_t(i * 2654435761u)) & ~0xFFFF);
    ASSERT_TRUE(fixtures::WriteWithSndFile(path, SF_FORMAT_AIFF | SF_ENDIAN_LITTLE | SF_FORMAT_PCM_16, 44100,
                                           2, samples));
    std::vector<uint8_t> bytes = fixtures::ReadFile(path);
    const char sowt[] = "sowt";
    // Confirms the file really carries the 'sowt' compression label before reading it.
    ASSERT_NE(std::search(bytes.begin(), bytes.end(), sowt, sowt + 4), bytes.end());

    CAIFFFile file(path);
    ASSERT_EQ(file.Open(), noErr);
    EXPECT_EQ(file.GetFrames(), 257u);
    std::vector<float> out(samples.size());
    UInt32 frames = 257;
    EXPECT_EQ(file.Read(out.data(), 0, frames), noErr);
    EXPECT_EQ(frames, 257u);
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(out[i], fixtures::ExpectedFloat(samples[i], 2)) << i;

    std::string path24 = dir / "in24.aifc";
    ASSERT_TRUE(fixtures::WriteWithSndFile(path24, SF_FORMAT_AIFF | SF_ENDIAN_LITTLE | SF_FORMAT_PCM_24,
                                           44100, 2, samples));
    CAIFFFile file24(path24);
    // The same samples written as little-endian 24-bit must be refused by Open with badFileFormat.
    EXPECT_EQ(file24.Open(), badFileFormat);
}

// What our writer makes, read by libsndfile and sox: rate, channels, frames and every sample.
TEST(CAIFFFile, WrittenFilesReadBackInLibsndfileAndSox)
{
    TempDir dir;
    const struct {
        double rate;
        UInt32 channels;
        UInt32 bytes;
        UInt32 frames; // odd counts at 8 and 24 bits leave the sound data odd (no pad byte)
    } rows[] = {
        {44100, 1, 3, 1001}, {48000, 2, 3, 500}, {96000, 1, 2, 777},
        {44100, 2, 2, 64},   {48000, 1, 1, 333}, {96000, 2, 3, 4097},
    };
    for (const auto& row : rows) {
        std::string path = dir / ("w" + std::to_string(int(row.rate)) + "_" + std::to_string(row.channels) +
                                  "_" + std::to_string(row.bytes) + ".aif");
        SCOPED_TRACE(path);
        // Samples whose integers are known without the conversion code: the extremes beyond full scale,
        // and x = (k + 0.5) / 2^(bits-1). At 8 and 16 bits x * 2^(bits-1) is exactly k + 0.5, which
        // truncates toward zero to k (k >= 0) or k + 1 (k < 0). At 24 bits, for |k| < 2^22,
        // x * (2^31 - 1) lies within 0.5 of 256k + 128, which truncates and shifts right by 8 to k.
        std::vector<float> samples(size_t(row.frames) * row.channels);
        std::vector<int32_t> expected(samples.size());
        const int bits = int(row.bytes) * 8;
        const int32_t maxValue = (1 << (bits - 1)) - 1;
        const int32_t limit = bits == 24 ? (1 << 22) - 1 : maxValue;
        for (size_t i = 0; i < samples.size(); ++i) {
            // The stride of 7919 spreads k over -limit to limit - 1; for 8 bits, limit is 127, so
            // k runs from -127 to 126.
            int32_t k = int32_t((i * 7919) % (2 * size_t(limit))) - limit;
            // Every seventh sample from i = 0 is +1.25 and expects the largest integer; every
            // seventh from i = 1 is -1.25 and expects the smallest.
            switch (i % 7) {
            case 0:
                samples[i] = 1.25f, k = maxValue;
                break;
            case 1:
                samples[i] = -1.25f, k = -maxValue - 1;
                break;
            default:
                samples[i] = float((k + 0.5) / double(1 << (bits - 1)));
                if (bits < 24 && k < 0) k += 1;
                break;
            }
            expected[i] = k;
        }
        {
            CAIFFFile w(path, row.rate, row.channels, row.bytes);
            ASSERT_TRUE(w.IsOpen());
            // Written in two calls, the second at its start frame.
            UInt32 first = row.frames / 3;
            EXPECT_EQ(w.Write(samples.data(), 0, first), noErr);
            EXPECT_EQ(w.Write(samples.data() + size_t(first) * row.channels, first, row.frames - first),
                      noErr);
            EXPECT_EQ(w.GetFrames(), row.frames);
        }
        // The file is exactly the 54-byte header plus the sound data, with no pad byte even when
        // the data is odd.
        EXPECT_EQ(fixtures::ReadFile(path).size(), 54 + size_t(row.frames) * row.channels * row.bytes);

        fixtures::SndFileContents c = fixtures::ReadWithSndFile(path);
        ASSERT_TRUE(c.ok) << sf_strerror(nullptr);
        EXPECT_EQ(c.info.samplerate, int(row.rate));
        EXPECT_EQ(c.info.channels, int(row.channels));
        EXPECT_EQ(c.info.frames, sf_count_t(row.frames));
        ASSERT_EQ(c.samples.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(c.samples[i] >> (32 - bits), expected[i]) << "libsndfile, sample " << i;

        EXPECT_EQ(fixtures::SoxInfo(path, "-r"), std::to_string(int(row.rate)));
        EXPECT_EQ(fixtures::SoxInfo(path, "-c"), std::to_string(row.channels));
        EXPECT_EQ(fixtures::SoxInfo(path, "-s"), std::to_string(row.frames));
        std::vector<int32_t> sox = fixtures::SoxSamples(path);
        ASSERT_EQ(sox.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(sox[i] >> (32 - bits), expected[i]) << "sox, sample " << i;
    }
}

TEST(CAIFFFile, SkipsAnOddChunkAndItsPadByte)
{
    TempDir dir;
    std::string path = dir / "odd.aif";
    Bytes chunks;
    // Odd chunks with pad bytes sit both before COMM and between COMM and SSND, so skipping them
    // must step over each pad byte.
    chunks.id("ANNO").be32(5).id("abcd").u8('e').u8(0); // odd size, pad byte
    chunks.append(Comm(1, 3, 16, 44100));
    chunks.id("NAME").be32(1).u8('x').u8(0);
    chunks.append(Ssnd(Bytes().be16(0x4000).be16(0xC000).be16(0x0001)));
    fixtures::WriteFile(path, Form("AIFF", chunks).v);
    ASSERT_TRUE(fixtures::ReadWithSndFile(path).ok); // a valid file by libsndfile's reading too

    CAIFFFile file(path);
    ASSERT_EQ(file.Open(), noErr);
    float out[3];
    UInt32 frames = 3;
    ASSERT_EQ(file.Read(out, 0, frames), noErr);
    ASSERT_EQ(frames, 3u);
    // 16-bit samples are divided by 32768: 0x4000 gives 0.5, 0xC000 gives -0.5 and 0x0001 gives
    // 1/32768.
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
    EXPECT_EQ(out[2], float(1 / 32768.0));
}

TEST(CAIFFFile, FileCutInsideTheSoundDataYieldsTheWholeFramesPresent)
{
    TempDir dir;
    std::string path = dir / "cut.aif";
    Bytes samples;
    for (int i = 0; i < 100; ++i)
        samples.be16(uint32_t(i * 100)).be16(uint32_t(-i * 100));
    // 100 stereo frames of 4 bytes each; frame i holds i * 100 and -i * 100, and SSND is the last
    // chunk, so cutting the file cuts the sound data.
    Bytes file = Form("AIFF", Comm(2, 100, 16, 48000).append(Ssnd(samples)));
    file.v.resize(file.size() - 4 * 60 - 2); // 39 whole frames and half of one
    fixtures::WriteFile(path, file.v);

    CAIFFFile f(path);
    ASSERT_EQ(f.Open(), noErr);
    // The headers still claim 100 frames, but the frame count is limited to the 39 whole frames
    // whose bytes are present.
    EXPECT_EQ(f.GetFrames(), 39u);
    std::vector<float> out(200, 9.0f);
    UInt32 frames = 100;
    EXPECT_EQ(f.Read(out.data(), 0, frames), noErr);
    EXPECT_EQ(frames, 39u);
    // Frame 38, the last one read, holds 3800 and -3800 divided by 32768; the sentinel right after
    // it is untouched.
    EXPECT_EQ(out[2 * 38], float(3800 / 32768.0));
    EXPECT_EQ(out[2 * 38 + 1], float(-3800 / 32768.0));
    EXPECT_EQ(out[2 * 39], 9.0f);
    // Reading from beyond the end: nothing, and success.
    frames = 10;
    // Start frame 50 lies past the 39 frames, so the read succeeds and returns a count of 0.
    EXPECT_EQ(f.Read(out.data(), 50, frames, 1), noErr);
    EXPECT_EQ(frames, 0u);
}

TEST(CAIFFFile, ReadsNoFurtherThanTheSoundData)
{
    // A chunk after the sound data must not be read as samples.
    TempDir dir;
    std::string path = dir / "trailing.aif";
    Bytes chunks = Comm(1, 2, 16, 44100).append(Ssnd(Bytes().be16(0x2000).be16(0x2000)));
    // An 8-byte APPL chunk follows SSND; its bytes would become more frames if reading ran on to
    // the end of the file.
    chunks.id("APPL").be32(8).id("abcd").id("efgh");
    fixtures::WriteFile(path, Form("AIFF", chunks).v);
    CAIFFFile f(path);
    ASSERT_EQ(f.Open(), noErr);
    std::vector<float> out(8, 9.0f);
    UInt32 frames = 8;
    // Asking for 8 frames returns only the 2 in SSND: 0x2000 gives 0.25, and out[2] keeps its 9.0
    // sentinel.
    EXPECT_EQ(f.Read(out.data(), 0, frames), noErr);
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(out[1], 0.25f);
    EXPECT_EQ(out[2], 9.0f);
}

TEST(CAIFFFile, HonoursTheSoundDataOffset)
{
    TempDir dir;
    std::string path = dir / "offset.aif";
    Bytes chunks = Comm(1, 2, 16, 44100);
    // The SSND size of 16 covers the offset and block-size words, 4 bytes the offset of 4 tells
    // the reader to skip, and two 16-bit samples.
    chunks.id("SSND").be32(8 + 4 + 4).be32(4).be32(0).be32(0xDEADBEEF).be16(0x1000).be16(0xF000);
    fixtures::WriteFile(path, Form("AIFF", chunks).v);
    CAIFFFile f(path);
    ASSERT_EQ(f.Open(), noErr);
    EXPECT_EQ(f.GetFrames(), 2u);
    float out[2];
    UInt32 frames = 2;
    EXPECT_EQ(f.Read(out, 0, frames), noErr);
    // Samples read start after the skipped bytes: 0x1000 gives 0.125 and 0xF000 gives -0.125.
    EXPECT_EQ(out[0], 0.125f);
    EXPECT_EQ(out[1], -0.125f);
}

// AIFF-C 'twos' holds the same big-endian samples as 'NONE'; 12- and 20-bit AIFF hold their samples
// left-justified in 16- and 24-bit containers with the low bits zero. sox writes neither, so the files
// are sox's own 16- and 24-bit files relabelled (and, for 12 and 20 bits, their low bits cleared); sox
// reads the results back as the reference.
TEST(CAIFFFile, ReadsTwosAnd12And20BitFilesExactly)
{
    TempDir dir;
    struct Row {
        const char* name;
        const char* type;
        int containerBits; // what sox writes
        int bits;          // what the file then says
        const char* compression;
    } rows[] = {
        {"twos16.aifc", "aifc", 16, 16, "twos"},
        {"twos24.aifc", "aifc", 24, 24, "twos"},
        {"m12.aif", "aiff", 16, 12, nullptr},
        {"m20.aif", "aiff", 24, 20, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir / row.name;
        ASSERT_EQ(fixtures::Run("sox -r 44100 -n -t " + std::string(row.type) +
                                " -e signed-integer -r 44100 -b " + std::to_string(row.containerBits) +
                                " -c 2 " + path + " synth 501s whitenoise vol 0.99"),
                  0);
        std::vector<uint8_t> bytes = fixtures::ReadFile(path);
        const char comm[] = "COMM", ssnd[] = "SSND", none[] = "NONE";
        auto c = std::search(bytes.begin(), bytes.end(), comm, comm + 4);
        auto s = std::search(bytes.begin(), bytes.end(), ssnd, ssnd + 4);
        ASSERT_NE(c, bytes.end());
        ASSERT_NE(s, bytes.end());
        // commData skips the COMM id and size; soundData skips the SSND id and size plus the
        // offset and block-size words.
        const size_t commData = size_t(c - bytes.begin()) + 8, soundData = size_t(s - bytes.begin()) + 16;
        // The sample-size field sits after the 2-byte channel count and the 4-byte frame count,
        // and is written big-endian.
        bytes[commData + 6] = uint8_t(row.bits >> 8);
        bytes[commData + 7] = uint8_t(row.bits);
        if (row.compression) {
            // The search for "NONE" starts at the COMM data and overwrites the compression type
            // with the row's four-character label.
            auto n = std::search(bytes.begin() + long(commData), bytes.end(), none, none + 4);
            ASSERT_NE(n, bytes.end());
            std::copy(row.compression, row.compression + 4, n);
        }
        const size_t bytesPerSample = size_t(row.containerBits / 8);
        // For a 16-bit container holding 12 bits the mask is 0xF0, clearing the low 4 bits; at
        // equal sizes it is 0xFF and changes nothing.
        const uint8_t lowMask = uint8_t(0xFF << (row.containerBits - row.bits));
        for (size_t at = soundData + bytesPerSample - 1; at < bytes.size(); at += bytesPerSample)
            bytes[at] &= lowMask; // the last byte of each big-endian sample
        fixtures::WriteFile(path, bytes);
        const std::vector<int32_t> reference = fixtures::SoxSamples(path);
        // 501 stereo frames give 1002 samples from sox.
        ASSERT_EQ(reference.size(), 1002u);

        CAIFFFile file(path);
        ASSERT_EQ(file.Open(), noErr);
        EXPECT_EQ(file.GetBytesPerSample(), UInt32(bytesPerSample));
        EXPECT_EQ(file.GetFrames(), 501u);
        std::vector<float> all(reference.size());
        UInt32 frames = 501;
        ASSERT_EQ(file.Read(all.data(), 0, frames), noErr);
        ASSERT_EQ(frames, 501u);
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ(all[i], fixtures::ExpectedFloat(reference[i], int(bytesPerSample))) << "sample " << i;
    }
}
