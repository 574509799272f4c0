/*
 * Reads and writes PCM sample data of RIFF WAVE files on top of CSoundFile. ReadInfo runs first:
 * it checks the RIFF and WAVE tags, parses "fmt " and finds "data". It then sets the channel
 * count, sample size, rate, frame count and data offset that ReadRaw and WriteRaw use. 8-bit
 * samples are shifted between the file's unsigned form and a signed form in both directions.
 * WriteHeader reaches the base through kLayout and builds the 44-byte header from the file's
 * fields.
 */
#include "plugins/drennic/files/CWaveFile.h"

#include "platform/toolbox/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{

// The RIFF size counts every byte after its own 8-byte tag and size field: 44 - 8 = 36 header
// bytes plus the data. kMaxDataBytes keeps that sum within 32 bits.
constexpr UInt32 kRiffSizeExtra = 36; // RIFF size = data size + 36
constexpr UInt32 kMaxDataBytes = UINT32_MAX - kRiffSizeExtra;
constexpr UInt16 kFormatPCM = 1;
constexpr UInt16 kFormatExtensible = 0xFFFE;
// The sub-format GUID of extensible PCM after its leading 16-bit format code.
constexpr UInt8 kPCMGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// RIFF chunk identifiers are four characters in file order; compare them as big-endian codes.
UInt32 ChunkID(const UInt8* p)
{
    return GetBE32(p);
}

} // namespace

std::unique_ptr<CWaveFile> CWaveFile::Make(const std::string& path)
{
    if (path.find(".wav") == std::string::npos && path.find(".WAV") == std::string::npos &&
        path.find(".Wav") == std::string::npos)
        return nullptr;
    return std::make_unique<CWaveFile>(path);
}

const CSoundFile::ChunkLayout CWaveFile::kLayout{false, CWaveFile::kHeaderBytes, &CWaveFile::WriteHeader};

CWaveFile::CWaveFile(const std::string& path) : CSoundFile(path, &kLayout) {}

CWaveFile::CWaveFile(const std::string& path, double sampleRate, UInt32 channels, UInt32 bytesPerSample)
    : CSoundFile(path, sampleRate, channels, bytesPerSample, &kLayout)
{
}

OSErr CWaveFile::ReadInfo()
{
    UInt8 riff[12];
    UInt32 count = sizeof riff;
    // An end-of-file on these first 12 bytes is returned as fnfErr.
    if (OSErr err = ReadBytes(count, 0, riff)) return err == eofErr ? OSErr(fnfErr) : err;
    if (ChunkID(riff) != FourCC("RIFF") || ChunkID(riff + 8) != FourCC("WAVE")) return badFileFormat;

    UInt32 fmtSize = 0;
    if (OSErr err = PositionAtID(FourCC("fmt "), &fmtSize)) return err;
    if (fmtSize < 16) return badFileFormat;
    UInt8 fmt[40];
    // At most 40 bytes are read, enough for the extensible sub-format at 24..39. An 18-byte fmt
    // reads 18, so an extensible header that short stays non-PCM and is rejected.
    count = std::min<UInt32>(fmtSize, sizeof fmt);
    if (OSErr err = ReadBytes(count, mChunkData, fmt)) return err;
    const UInt16 format = GetLE16(fmt);
    const UInt32 channels = GetLE16(fmt + 2);
    const UInt32 rate = GetLE32(fmt + 4);
    const UInt32 bits = GetLE16(fmt + 14);
    bool pcm = format == kFormatPCM;
    if (format == kFormatExtensible && count >= 40)
        pcm =
            GetLE16(fmt + 24) == kFormatPCM && std::memcmp(fmt + 26, kPCMGuidTail, sizeof kPCMGuidTail) == 0;
    if (!pcm || channels < 1 || (bits != 8 && bits != 16 && bits != 24) || rate == 0) return badFileFormat;
    const UInt32 bytes = bits / 8;

    UInt32 dataSize = 0;
    if (OSErr err = PositionAtID(FourCC("data"), &dataSize)) return err;
    const UInt64 dataOffset = mChunkData;
    // A data chunk that runs past the end of the file (a WAV written to a pipe, whose size field was
    // never filled in, or a file cut inside its data) yields the whole frames present.
    const UInt64 length = UInt64(Length());
    // Example: file length 1000, data at 44 and a size field larger than the file give 956 bytes
    // present.
    const UInt64 present = std::min<UInt64>(dataSize, length > dataOffset ? length - dataOffset : 0);

    mChannels = channels;
    mBytesPerSample = bytes;
    mSampleRate = rate;
    // Partial frames are dropped, so 956 bytes of 16-bit stereo give 239. Present never exceeds
    // dataSize, so the count fits 32 bits.
    mFrames = UInt32(present / (UInt64(channels) * bytes));
    mDataOffset = dataOffset;
    return noErr;
}

OSErr CWaveFile::ReadRaw(void* buffer, UInt32 startFrame, UInt32& frames)
{
    OSErr err = ReadFramesAt(mDataOffset, mFrames, false, buffer, startFrame, frames);
    // Runs only after a successful read, over frames as ReadFramesAt left it; UInt8 wrap-around
    // maps 128 to 0 and 0 to 128.
    if (err == noErr && mBytesPerSample == 1) {
        // WAV stores 8-bit samples unsigned with 128 as zero.
        UInt8* p = static_cast<UInt8*>(buffer);
        for (size_t i = 0, n = size_t(frames) * mChannels; i < n; ++i)
            p[i] = UInt8(p[i] - 128);
    }
    return err;
}

OSErr CWaveFile::WriteRaw(void* buffer, UInt32 startFrame, UInt32& frames)
{
    if (!IsOpen()) return fnOpnErr;
    const UInt64 frameBytes = FrameBytes();
    // Tests the write's end, not its length, so no byte lands past the data size that the header's
    // 32-bit fields can hold.
    if (frameBytes == 0 || (UInt64(startFrame) + frames) * frameBytes > kMaxDataBytes) return paramErr;
    const UInt32 count = UInt32(UInt64(frames) * frameBytes);
    UInt8* p = static_cast<UInt8*>(buffer);
    const size_t samples = size_t(frames) * mChannels;
    // Converts the caller's buffer in place before writing: 8-bit samples go back to unsigned, and
    // wider ones are byte-swapped on big-endian hosts.
    if (mBytesPerSample == 1) {
        for (size_t i = 0; i < samples; ++i)
            p[i] = UInt8(p[i] + 128);
    } else if constexpr (std::endian::native == std::endian::big) {
        SwapSamples(p, samples, mBytesPerSample);
    }
    return WriteBytes(count, mDataOffset + startFrame * frameBytes, buffer);
}

OSErr CWaveFile::WriteHeader(CSoundFile& file)
{
    const UInt32 channels = file.GetChannels(), bytes = file.GetBytesPerSample();
    if (channels > 0xFFFF || !IsSupportedSampleSize(bytes)) return paramErr;
    const UInt64 data64 = UInt64(bytes) * channels * file.GetFrames();
    if (data64 > kMaxDataBytes) return paramErr;
    const UInt32 data = UInt32(data64);
    const double sampleRate = file.GetSampleRate();
    // Negative, NaN or too-large rates write 0; fractions truncate, so 44100.7 writes 44100.
    const UInt32 rate = sampleRate >= 0.0 && sampleRate < 4294967296.0 ? UInt32(sampleRate) : 0;
    UInt8 h[kHeaderBytes];
    PutBE32(h + 0, FourCC("RIFF"));
    PutLE32(h + 4, data + kRiffSizeExtra);
    PutBE32(h + 8, FourCC("WAVE"));
    PutBE32(h + 12, FourCC("fmt "));
    PutLE32(h + 16, 16);
    PutLE16(h + 20, kFormatPCM);
    PutLE16(h + 22, channels);
    PutLE32(h + 24, rate);
    // Byte rate, e.g. 44100 x 2 bytes x 2 channels = 176400; next comes the block align, in bytes
    // per frame.
    PutLE32(h + 28, UInt32(UInt64(rate) * bytes * channels));
    PutLE16(h + 32, bytes * channels);
    PutLE16(h + 34, bytes * 8);
    PutBE32(h + 36, FourCC("data"));
    PutLE32(h + 40, data);
    return file.WriteBytes(kHeaderBytes, 0, h);
}
