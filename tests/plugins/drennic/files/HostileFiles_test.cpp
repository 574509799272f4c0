// Broken and hostile headers: each gives an error status, no crash, no hang, no read past a buffer,
// and leaves the reader's fields and the caller's samples as they were.
#include "plugins/drennic/files/CAIFFFile.h"
#include "plugins/drennic/files/CSD2File.h"
#include "plugins/drennic/files/CWaveFile.h"

#include "SD2Fixture.h"
#include "SoundFileFixtures.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using fixtures::Bytes;
using fixtures::TempDir;

namespace
{

const uint8_t k44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

// Builds an AIFF COMM chunk from channels, frame count, bits and a 10-byte rate. size defaults to
// 18 but can be set lower to declare a short chunk while the same bytes still follow.
Bytes Comm(uint32_t channels, uint32_t frames, uint32_t bits, const uint8_t* rate = k44100,
           uint32_t size = 18)
{
    Bytes b;
    b.id("COMM").be32(size).be16(channels).be32(frames).be16(bits);
    for (int i = 0; i < 10; ++i)
        b.u8(rate[i]);
    return b;
}

// The AIFF-C COMM is mono, 2 frames and 16 bits. The compression tag is appended only when size is
// at least 22, so size 18 gives a COMM with no compression field.
Bytes AifcComm(const char* compression, uint32_t size = 22)
{
    Bytes b;
    b.id("COMM").be32(size).be16(1).be32(2).be16(16);
    for (uint8_t x : k44100)
        b.u8(x);
    if (size >= 22) b.id(compression);
    return b;
}

// SSND holds an offset and a block size before the sound data, so its size is 8 more than the
// 2-byte samples.
Bytes Ssnd(uint32_t samples)
{
    Bytes b;
    b.id("SSND").be32(samples * 2 + 8).be32(0).be32(0).fill(samples * 2, 0x11);
    return b;
}

// The FORM size covers the form type tag plus the chunks; type selects AIFF or AIFC.
Bytes Form(const Bytes& chunks, const char* type = "AIFF")
{
    Bytes b;
    b.id("FORM").be32(uint32_t(chunks.size() + 4)).id(type).append(chunks);
    return b;
}

// The byte rate and block align always assume 2 bytes per sample, whatever bits says. Sizes above
// 16 are padded with filler so the chunk holds what it declares.
Bytes Fmt(uint32_t format, uint32_t channels, uint32_t rate, uint32_t bits, uint32_t size = 16)
{
    Bytes b;
    b.id("fmt ")
        .le32(size)
        .le16(format)
        .le16(channels)
        .le32(rate)
        .le32(rate * channels * 2)
        .le16(channels * 2)
        .le16(bits);
    if (size > 16) b.fill(size - 16);
    return b;
}

// Builds a 40-byte extensible fmt chunk (format 0xFFFE). The given code goes into the sub-format
// field, followed by the rest of the sub-format identifier.
Bytes Extensible(uint32_t subformat)
{
    Bytes b;
    b.id("fmt ").le32(40).le16(0xFFFE).le16(1).le32(44100).le32(44100 * 2).le16(2).le16(16);
    b.le16(22).le16(16).le32(4).le16(subformat);
    for (uint8_t x : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        b.u8(x);
    return b;
}

// The declared size can differ from the bytes actually written, to model chunks that claim more or
// less than they hold.
Bytes Data(uint32_t bytes, uint32_t declared)
{
    Bytes b;
    b.id("data").le32(declared).fill(bytes, 0x22);
    return b;
}

Bytes Riff(const Bytes& chunks)
{
    Bytes b;
    b.id("RIFF").le32(uint32_t(chunks.size() + 4)).id("WAVE").append(chunks);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.append(p);
    return b;
}

// A chunk whose size sends a 32-bit position back to where it started.
Bytes Looping()
{
    Bytes b;
    // 0xFFFFFFF8 plus the 8-byte chunk header adds up to 2^32. A position kept in 32 bits
    // therefore wraps back to this chunk's start.
    b.id("LOOP").be32(0xFFFFFFF8);
    return b;
}

struct Case {
    const char* name;
    Bytes file;
    OSErr expected;
};

// Used for all three readers through CSoundFile. Because the getters and reads run after the
// failed Open, it also shows that a failed Open leaves no field half set.
void CheckRejected(CSoundFile& reader, OSErr expected, const char* name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(reader.Open(), expected);
    EXPECT_FALSE(reader.IsOpen());
    // The fields keep the reader's defaults.
    EXPECT_EQ(reader.GetSampleRate(), 48000.0);
    EXPECT_EQ(reader.GetChannels(), 1u);
    EXPECT_EQ(reader.GetBytesPerSample(), 3u);
    EXPECT_EQ(reader.GetFrames(), 0u);
    // Reads report the closed file and leave the caller's samples alone.
    std::vector<float> samples(64, 3.5f);
    UInt32 frames = 64;
    EXPECT_EQ(reader.Read(samples.data(), 0, frames, 0), fnOpnErr);
    EXPECT_EQ(frames, 0u);
    frames = 64;
    EXPECT_EQ(reader.Read(samples.data(), 0, frames), fnOpnErr);
    EXPECT_EQ(frames, 0u);
    // All 64 sentinels must survive; ASSERT stops at the first changed one.
    for (float x : samples)
        ASSERT_EQ(x, 3.5f);
}

} // namespace

TEST(HostileFiles, AIFFHeadersAreRejected)
{
    const uint8_t nanRate[10] = {0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t zeroRate[10] = {};
    const uint8_t negativeRate[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // This JUNK chunk declares 0xFFFFFFFF bytes but holds 16. Skipping it runs past the end of the
    // file, so COMM and SSND are never found.
    Bytes sizeNearMax;
    sizeNearMax.id("JUNK").be32(0xFFFFFFFF).fill(16);
    Bytes cutComm = Form(Comm(1, 2, 16));
    // Dropping 6 bytes ends the file inside COMM's 10-byte rate field.
    cutComm.v.resize(cutComm.size() - 6);

    // Missing chunks, and files cut before a chunk can be read, give fnfErr. A file that ends
    // inside COMM gives eofErr. Readable but unsupported or impossible values give badFileFormat:
    // zero channels; widths of 0, 25, 32 and 65535 bits; a zero, negative or NaN rate; compressed
    // AIFF-C; and an SSND too short or with an offset past its size.
    const Case cases[] = {
        {"empty file", Bytes(), fnfErr},
        {"cut inside the form header", Bytes().id("FORM").be32(4), fnfErr},
        {"not a FORM file", Riff(Fmt(1, 1, 44100, 16)), badFileFormat},
        {"no COMM", Form(Ssnd(4)), fnfErr},
        {"no SSND", Form(Comm(1, 4, 16)), fnfErr},
        {"channels 0", Form(Cat({Comm(0, 4, 16), Ssnd(4)})), badFileFormat},
        {"bits 0", Form(Cat({Comm(1, 4, 0), Ssnd(4)})), badFileFormat},
        {"bits 32", Form(Cat({Comm(1, 4, 32), Ssnd(8)})), badFileFormat},
        {"bits 25", Form(Cat({Comm(1, 4, 25), Ssnd(4)})), badFileFormat},
        {"bits 65535", Form(Cat({Comm(1, 4, 65535), Ssnd(4)})), badFileFormat},
        {"rate NaN", Form(Cat({Comm(1, 4, 16, nanRate), Ssnd(4)})), badFileFormat},
        {"rate 0", Form(Cat({Comm(1, 4, 16, zeroRate), Ssnd(4)})), badFileFormat},
        {"rate negative", Form(Cat({Comm(1, 4, 16, negativeRate), Ssnd(4)})), badFileFormat},
        {"COMM shorter than 18 bytes", Form(Cat({Comm(1, 4, 16, k44100, 8), Ssnd(4)})), badFileFormat},
        {"file ends inside COMM", cutComm, eofErr},
        {"AIFF-C compression ima4", Form(Cat({AifcComm("ima4"), Ssnd(2)}), "AIFC"), badFileFormat},
        {"AIFF-C compression fl32", Form(Cat({AifcComm("fl32"), Ssnd(2)}), "AIFC"), badFileFormat},
        {"AIFF-C COMM without compression", Form(Cat({AifcComm("NONE", 18), Ssnd(2)}), "AIFC"),
         badFileFormat},
        {"SSND shorter than 8 bytes", Form(Cat({Comm(1, 4, 16), Bytes().id("SSND").be32(4).be32(0)})),
         badFileFormat},
        {"SSND offset beyond its size",
         Form(Cat({Comm(1, 1, 16), Bytes().id("SSND").be32(10).be32(100).be32(0).be16(0)})), badFileFormat},
        {"chunk size near 0xFFFFFFFF", Form(Cat({sizeNearMax, Comm(1, 4, 16), Ssnd(4)})), fnfErr},
        {"chunk size that loops a 32-bit walk", Form(Cat({Looping(), Comm(1, 4, 16), Ssnd(4)})), fnfErr},
    };
    // Each case overwrites the same path, and a fresh reader per case keeps state from carrying
    // over.
    TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir / "hostile.aif";
        fixtures::WriteFile(path, c.file.v);
        CAIFFFile reader(path);
        CheckRejected(reader, c.expected, c.name);
    }
}

TEST(HostileFiles, WAVHeadersAreRejected)
{
    Bytes sizeNearMax;
    // These mirror the AIFF size cases, but RIFF sizes are little-endian.
    sizeNearMax.id("JUNK").le32(0xFFFFFFFF).fill(16);
    Bytes looping;
    looping.id("LOOP").le32(0xFFFFFFF8);
    Bytes cutFmt = Riff(Fmt(1, 1, 44100, 16));
    // Removing 4 bytes ends the file inside the last fields of fmt, giving eofErr.
    cutFmt.v.resize(cutFmt.size() - 4);

    // Only integer PCM passes. Float (format 3), mu-law (format 7) and extensible with a float
    // sub-format are refused, as is an extensible tag in an 18-byte fmt too short to hold its
    // sub-format.
    const Case cases[] = {
        {"empty file", Bytes(), fnfErr},
        {"cut inside the RIFF header", Bytes().id("RIFF").le32(4), fnfErr},
        {"not RIFF", Bytes().id("RIFX").le32(4).id("WAVE"), badFileFormat},
        {"not WAVE", Bytes().id("RIFF").le32(4).id("AVI "), badFileFormat},
        {"no fmt", Riff(Data(4, 4)), fnfErr},
        {"no data", Riff(Fmt(1, 1, 44100, 16)), fnfErr},
        {"channels 0", Riff(Cat({Fmt(1, 0, 44100, 16), Data(4, 4)})), badFileFormat},
        {"bits 0", Riff(Cat({Fmt(1, 1, 44100, 0), Data(4, 4)})), badFileFormat},
        {"bits 32", Riff(Cat({Fmt(1, 1, 44100, 32), Data(8, 8)})), badFileFormat},
        {"float samples", Riff(Cat({Fmt(3, 1, 44100, 32), Data(8, 8)})), badFileFormat},
        {"mu-law samples", Riff(Cat({Fmt(7, 1, 8000, 8), Data(8, 8)})), badFileFormat},
        {"extensible float", Riff(Cat({Extensible(3), Data(8, 8)})), badFileFormat},
        {"extensible with a short fmt", Riff(Cat({Fmt(0xFFFE, 1, 44100, 16, 18), Data(8, 8)})),
         badFileFormat},
        {"rate 0", Riff(Cat({Fmt(1, 1, 0, 16), Data(4, 4)})), badFileFormat},
        {"fmt shorter than 16 bytes", Riff(Cat({Fmt(1, 1, 44100, 16, 14), Data(4, 4)})), badFileFormat},
        {"file ends inside fmt", cutFmt, eofErr},
        {"chunk size near 0xFFFFFFFF", Riff(Cat({sizeNearMax, Fmt(1, 1, 44100, 16), Data(4, 4)})), fnfErr},
        {"chunk size that loops a 32-bit walk", Riff(Cat({looping, Fmt(1, 1, 44100, 16), Data(4, 4)})),
         fnfErr},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir / "hostile.wav";
        fixtures::WriteFile(path, c.file.v);
        CWaveFile reader(path);
        CheckRejected(reader, c.expected, c.name);
    }
}

// Each case has one bad format text in a readable sidecar. The oversized values show that parsing
// does not wrap: 2^32 + 2 is refused instead of becoming the valid 2, and 70000 channels is
// refused instead of being cut to 16 bits.
TEST(HostileFiles, SD2FormatsAreRejected)
{
    const struct {
        const char* name;
        fixtures::StrList strings;
        OSErr expected;
    } cases[] = {
        {"channels 0", {{1002, "0"}}, badFileFormat},
        {"channels negative", {{1002, "-2"}}, badFileFormat},
        {"channels beyond 65535", {{1002, "70000"}}, badFileFormat},
        {"channels out of range of a long", {{1002, "99999999999999"}}, badFileFormat},
        {"bytes 0", {{1000, "0"}}, badFileFormat},
        {"bytes 4", {{1000, "4"}}, badFileFormat},
        {"bytes 2^32 + 2", {{1000, "4294967298"}}, badFileFormat},
        {"rate 0", {{1001, "0"}}, badFileFormat},
        {"rate negative", {{1001, "-44100"}}, badFileFormat},
        {"rate nan", {{1001, "nan"}}, badFileFormat},
        {"rate beyond a float", {{1001, "1e40"}}, badFileFormat},
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string path = dir / "hostile";
        fixtures::WriteSD2(path, std::vector<uint8_t>(64, 0x11), c.strings);
        CSD2File reader(path);
        CheckRejected(reader, c.expected, c.name);
    }

    // Sidecars that hold no readable resource fork: not found.
    std::string path = dir / "sidecar";
    fixtures::WriteFile(path, std::vector<uint8_t>(64, 0x11));
    std::vector<uint8_t> garbage(200, 0xEE);
    const struct {
        const char* name;
        std::vector<uint8_t> sidecar;
    } sidecars[] = {
        {"no sidecar", {}},
        {"no resource fork entry", fixtures::AppleDouble(FourCC("Sd2f"), 0, nullptr)},
        {"a resource fork of garbage", fixtures::AppleDouble(FourCC("Sd2f"), 0, &garbage)},
        {"a sidecar cut short", std::vector<uint8_t>{0x00, 0x05, 0x16, 0x07, 0x00}},
    };
    for (const auto& c : sidecars) {
        // Each round first deletes the sidecar left by the one before; an empty vector means none
        // is written.
        std::remove(fixtures::SidecarPath(path).c_str());
        if (!c.sidecar.empty()) fixtures::WriteFile(fixtures::SidecarPath(path), c.sidecar);
        CSD2File reader(path);
        CheckRejected(reader, fnfErr, c.name);
    }
}

TEST(HostileFiles, HugeCountsInAValidHeaderAreBoundedByTheFile)
{
    TempDir dir;
    // 65535 channels of 24 bits and a frame count of 2^32 - 1 over 10 bytes of sound data: opens with no
    // whole frame, and a read allocates one bounded scratch block, not frames x channels x bytes.
    std::string path = dir / "huge.aif";
    // 65535 channels at 3 bytes make 196605-byte frames, far more than the 10 data bytes. The
    // frame count is therefore 0 despite the declared 2^32 - 1.
    Bytes chunks = Comm(65535, 0xFFFFFFFF, 24);
    // SSND declares nearly 2^32 bytes but holds 10; only the bytes present count.
    chunks.id("SSND").be32(0xFFFFFFF0).be32(0).be32(0).fill(10, 0x33);
    fixtures::WriteFile(path, Form(chunks).v);
    CAIFFFile f(path);
    ASSERT_EQ(f.Open(), noErr);
    EXPECT_EQ(f.GetChannels(), 65535u);
    EXPECT_EQ(f.GetFrames(), 0u);
    std::vector<float> samples(1000, 3.5f);
    UInt32 frames = 1000;
    EXPECT_EQ(f.Read(samples.data(), 0, frames, 0), noErr);
    EXPECT_EQ(frames, 0u);
    // Nothing is converted, so the first sample keeps its 3.5.
    EXPECT_EQ(samples[0], 3.5f);
    frames = 0xFFFFFFFF;
    // A start near 2^32 with a count of 2^32 - 1 makes start plus count exceed 32 bits; the answer
    // is still noErr with 0 frames.
    EXPECT_EQ(f.Read(samples.data(), 0xFFFFFFF0, frames, 0), noErr);
    EXPECT_EQ(frames, 0u);

    // A frame count larger than the sound data: the frames present.
    std::string path2 = dir / "long.aif";
    // Ssnd(6) carries 12 bytes. Two 16-bit channels make 4-byte frames, so 3 frames are present
    // against the declared million.
    fixtures::WriteFile(path2, Form(Cat({Comm(2, 1000000, 16), Ssnd(6)})).v);
    CAIFFFile g(path2);
    ASSERT_EQ(g.Open(), noErr);
    EXPECT_EQ(g.GetFrames(), 3u);
}
