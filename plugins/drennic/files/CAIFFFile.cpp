/*
 * Reads and writes AIFF sound files. ReadInfo checks the FORM header and then validates the COMM
 * and SSND chunks. It sets the channel count, sample size, rate, frame count, data offset and
 * sample byte order that ReadRaw and WriteRaw use. WriteHeader always writes a plain big-endian
 * AIFF header, with no AIFF-C fields, and WriteRaw swaps samples to big-endian to match it. The
 * two conversion functions translate the 80-bit extended sample rate to and from a double.
 */
#include "plugins/drennic/files/CAIFFFile.h"

#include "platform/toolbox/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{

// The 46 bytes are the form type (4), the whole COMM chunk (8 + 18) and the SSND header with its
// offset and block size (8 + 8).
constexpr UInt32 kFormSizeExtra = 46; // form size = data size + 46
// Keeps data + 46 within 32 bits, so the FORM size field never wraps.
constexpr UInt32 kMaxDataBytes = UINT32_MAX - kFormSizeExtra;

} // namespace

Float80 BigEndian(Float80 value)
{
    // Swaps the bytes of the exponent and of each mantissa word on little-endian hosts only; on
    // big-endian hosts the value is returned unchanged.
    if constexpr (std::endian::native == std::endian::little) {
        value.exp = UInt16((value.exp >> 8) | (value.exp << 8));
        for (UInt16& w : value.man)
            w = UInt16((w >> 8) | (w << 8));
    }
    return value;
}

double CAIFFFile::Ext80ToDbl(Float80 value)
{
    const bool negative = (value.exp & 0x8000) != 0;
    const int exponent = value.exp & 0x7FFF;
    // The 64-bit mantissa carries its integer bit explicitly, so the value is mantissa ×
    // 2^(exponent − 16383 − 63). 44100 is stored with exponent 16398 and mantissa 0xAC44 shifted
    // left by 48, which gives 44100 × 2^48 × 2^-48.
    const UInt64 mantissa = (UInt64(value.man[0]) << 48) | (UInt64(value.man[1]) << 32) |
                            (UInt64(value.man[2]) << 16) | UInt64(value.man[3]);
    double x;
    // With the top exponent, a zero fraction, ignoring the integer bit, is infinity and anything
    // else is NaN.
    if (exponent == 0x7FFF)
        x = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    else
        x = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return negative ? -x : x;
}

Float80 CAIFFFile::DblToExt80(double value)
{
    Float80 r{};
    const UInt16 sign = std::signbit(value) ? 0x8000 : 0;
    double x = std::fabs(value);
    UInt64 mantissa = 0;
    UInt16 exponent = 0;
    // NaN is written with the top two mantissa bits set and infinity with only the integer bit;
    // zero keeps an all-zero body and only its sign.
    if (std::isnan(x)) {
        exponent = 0x7FFF, mantissa = 0xC000000000000000ull;
    } else if (std::isinf(x)) {
        exponent = 0x7FFF, mantissa = 0x8000000000000000ull;
    } else if (x != 0.0) {
        int e2;
        std::frexp(x, &e2); // x = m * 2^e2 with m in [0.5, 1): floor(log2 x) = e2 - 1
        const int e = e2 - 1;
        // hi takes the top 32 mantissa bits and lo the next 32; a double's 53 significant bits fit
        // in these 64, so the split is exact. For 44100, e is 15, hi is 0xAC440000 and lo is 0.
        const UInt32 hi = UInt32(std::ldexp(x, 31 - e));
        const double rest = x - std::ldexp(double(hi), e - 31);
        const UInt32 lo = UInt32(std::ldexp(rest, 63 - e));
        exponent = UInt16(e + 16383);
        mantissa = (UInt64(hi) << 32) | lo;
    }
    r.exp = UInt16(sign | exponent);
    r.man[0] = UInt16(mantissa >> 48);
    r.man[1] = UInt16(mantissa >> 32);
    r.man[2] = UInt16(mantissa >> 16);
    r.man[3] = UInt16(mantissa);
    return r;
}

std::unique_ptr<CAIFFFile> CAIFFFile::Make(const std::string& path)
{
    // ".aif" and ".AIF" also cover ".aiff", ".aifc", ".AIFF" and ".AIFC".
    if (path.find(".aif") == std::string::npos && path.find(".AIF") == std::string::npos) return nullptr;
    return std::make_unique<CAIFFFile>(path);
}

const CSoundFile::ChunkLayout CAIFFFile::kLayout{true, CAIFFFile::kHeaderBytes, &CAIFFFile::WriteHeader};

CAIFFFile::CAIFFFile(const std::string& path) : CSoundFile(path, &kLayout) {}

CAIFFFile::CAIFFFile(const std::string& path, double sampleRate, UInt32 channels, UInt32 bytesPerSample)
    : CSoundFile(path, sampleRate, channels, bytesPerSample, &kLayout)
{
}

OSErr CAIFFFile::ReadInfo()
{
    UInt8 form[12];
    UInt32 count = sizeof form;
    if (OSErr err = ReadBytes(count, 0, form))
        return err == eofErr ? OSErr(fnfErr) : err; // too short to hold any chunk
    if (GetBE32(form) != FourCC("FORM")) return badFileFormat;
    const bool aifc = GetBE32(form + 8) == FourCC("AIFC");

    UInt32 commSize = 0;
    if (OSErr err = PositionAtID(FourCC("COMM"), &commSize)) return err;
    // COMM holds channels (2 bytes), frames (4), bits (2) and the 10-byte rate, plus a 4-byte
    // compression type in AIFF-C.
    const UInt32 needed = aifc ? 22 : 18; // AIFF-C adds the compression type
    if (commSize < needed) return badFileFormat;
    UInt8 comm[22];
    count = needed;
    if (OSErr err = ReadBytes(count, mChunkData, comm)) return err;
    const UInt32 channels = GetBE16(comm);
    const UInt32 frames = GetBE32(comm + 2);
    const UInt32 bits = GetBE16(comm + 6);
    Float80 rate80;
    std::memcpy(&rate80, comm + 8, sizeof rate80);
    const double rate = Ext80ToDbl(BigEndian(rate80));
    bool littleEndian = false;
    if (aifc) {
        const UInt32 compression = GetBE32(comm + 18);
        // 'sowt' marks little-endian samples; 'NONE' and 'twos' are big-endian, and any other
        // compression is rejected.
        if (compression == FourCC("sowt"))
            littleEndian = true;
        else if (compression != FourCC("NONE") && compression != FourCC("twos")) // 'twos': as 'NONE'
            return badFileFormat;
    }
    // Sample sizes that are not whole bytes (12, 20 bits) sit left-justified in the next whole byte
    // count, their low bits zero: read as that container they are exact.
    if (channels < 1 || bits < 1 || bits > 24 || !std::isfinite(rate) || rate <= 0.0) return badFileFormat;
    // Bits round up to whole bytes: 8 gives 1, 12 gives 2, and 20 or 24 give 3.
    const UInt32 bytes = (bits + 7) / 8;

    UInt32 ssndSize = 0;
    if (OSErr err = PositionAtID(FourCC("SSND"), &ssndSize)) return err;
    if (ssndSize < 8) return badFileFormat;
    UInt8 ssnd[8];
    count = sizeof ssnd;
    if (OSErr err = ReadBytes(count, mChunkData, ssnd)) return err;
    const UInt32 offset = GetBE32(ssnd);
    // ssndSize is already at least 8 here, so this subtraction cannot wrap.
    if (offset > ssndSize - 8) return badFileFormat;
    const UInt64 dataOffset = mChunkData + 8 + offset;
    // The frames present: at most what "COMM" says, what "SSND" holds and what the file holds (a file
    // cut short inside the sound data yields the whole frames present).
    const UInt64 frameBytes = UInt64(channels) * bytes;
    UInt64 dataBytes = ssndSize - 8 - offset;
    const UInt64 length = UInt64(Length());
    dataBytes = std::min(dataBytes, length > dataOffset ? length - dataOffset : 0);
    // With channels and bytes both at least 1, frameBytes is never 0. For example, stereo 16-bit
    // frames are 4 bytes, so 2002 bytes left in a cut-short file give 500 frames even when COMM
    // claims more.
    const UInt64 present = std::min<UInt64>(frames, dataBytes / frameBytes);

    mChannels = channels;
    mBytesPerSample = bytes;
    mSampleRate = rate;
    mFrames = UInt32(present);
    mDataOffset = dataOffset;
    mLittleEndianSamples = littleEndian;
    return noErr;
}

OSErr CAIFFFile::ReadRaw(void* buffer, UInt32 startFrame, UInt32& frames)
{
    // The flag tells the shared reader whether the samples are stored big-endian.
    return ReadFramesAt(mDataOffset, mFrames, !mLittleEndianSamples, buffer, startFrame, frames);
}

OSErr CAIFFFile::WriteRaw(void* buffer, UInt32 startFrame, UInt32& frames)
{
    if (!IsOpen()) return fnOpnErr;
    const UInt64 frameBytes = FrameBytes();
    // Rejects a write whose end would push the data past kMaxDataBytes, so the header's size
    // fields stay valid.
    if (frameBytes == 0 || (UInt64(startFrame) + frames) * frameBytes > kMaxDataBytes) return paramErr;
    const UInt32 count = UInt32(UInt64(frames) * frameBytes);
    if constexpr (std::endian::native == std::endian::little)
        SwapSamples(static_cast<UInt8*>(buffer), size_t(frames) * mChannels, mBytesPerSample);
    return WriteBytes(count, mDataOffset + startFrame * frameBytes, buffer);
}

OSErr CAIFFFile::WriteHeader(CSoundFile& file)
{
    const UInt32 channels = file.GetChannels(), bytes = file.GetBytesPerSample();
    // COMM stores the channel count in 16 bits, so anything wider is refused before any byte is
    // written.
    if (channels > 0xFFFF || !IsSupportedSampleSize(bytes)) return paramErr;
    const UInt64 data64 = UInt64(bytes) * channels * file.GetFrames();
    if (data64 > kMaxDataBytes) return paramErr;
    const UInt32 data = UInt32(data64);
    UInt8 h[kHeaderBytes];
    PutBE32(h + 0, FourCC("FORM"));
    PutBE32(h + 4, data + kFormSizeExtra);
    PutBE32(h + 8, FourCC("AIFF"));
    PutBE32(h + 12, FourCC("COMM"));
    PutBE32(h + 16, 18);
    PutBE16(h + 20, channels);
    PutBE32(h + 22, file.GetFrames());
    PutBE16(h + 26, bytes * 8);
    const Float80 rate = BigEndian(DblToExt80(file.GetSampleRate()));
    std::memcpy(h + 28, &rate, sizeof rate);
    PutBE32(h + 38, FourCC("SSND"));
    // SSND's size counts its 8-byte offset and block-size fields, both written as 0, ahead of the
    // data.
    PutBE32(h + 42, data + 8);
    PutBE32(h + 46, 0);
    PutBE32(h + 50, 0);
    return file.WriteBytes(kHeaderBytes, 0, h);
}
