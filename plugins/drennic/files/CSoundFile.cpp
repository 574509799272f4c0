/*
 * Converts between float samples and the file's integer samples in blocks of bounded size, and
 * drives the format subclasses. Open calls the virtual ReadInfo, and Read and Write loop over
 * blocks of ChunkFrames frames through the virtual ReadRaw and WriteRaw. For chunked formats, the
 * layout's writeHeader runs at creation and again from the destructor. Write raises mFrames block
 * by block, so the final header counts the frames that were written. PositionAtID walks the chunks
 * for readers and records where the found chunk's data starts.
 */
#include "plugins/drennic/files/CSoundFile.h"

#include "platform/toolbox/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{

// Chooses at compile time which byte of a 24-bit sample is the most significant.
constexpr bool kLittleEndianMachine = std::endian::native == std::endian::little;

// Truncates toward zero and saturates to [lo, hi]; NaN gives 0.
int32_t SaturateToInt(double v, double lo, double hi)
{
    if (std::isnan(v)) return 0;
    // The bounds are tested before the cast because converting an out-of-range double to int32_t
    // is undefined.
    if (v >= hi) return int32_t(hi);
    if (v <= lo) return int32_t(lo);
    return int32_t(v);
}

} // namespace

CSoundFile::CSoundFile(const std::string& path, const ChunkLayout* layout) : CFile(path), mLayout(layout) {}

CSoundFile::CSoundFile(const std::string& path, double sampleRate, UInt32 channels, UInt32 bytesPerSample,
                       const ChunkLayout* layout)
    : CFile(path), mWritten(true), mLayout(layout)
{
    // Create stores the values only on success. They are set again below so that the object keeps
    // them even when creation fails.
    Create(sampleRate, channels, bytesPerSample, kCreator);
    mSampleRate = sampleRate;
    mChannels = channels;
    mBytesPerSample = bytesPerSample;
    // The header is written now with mFrames still 0; the samples start at the mDataOffset that
    // WriteInfo sets.
    if (IsOpen() && mLayout) WriteInfo();
}

CSoundFile::~CSoundFile()
{
    // This runs before ~CFile closes the stream, so the rewritten header is still written to the
    // file and carries the final mFrames.
    if (IsOpen() && mWritten && mLayout) WriteInfo();
}

OSErr CSoundFile::Open()
{
    if (OSErr err = CFile::Open()) return err;
    OSErr err = ReadInfo();
    // ReadInfo reports format errors on a stream that is open, so the stream is closed here.
    // ReadInfo sets the fields only after its checks pass.
    if (err != noErr) Close();
    return err;
}

OSErr CSoundFile::PositionAtID(UInt32 id, UInt32* size)
{
    if (!IsOpen() || !mLayout) return fnfErr;
    const SInt64 length = Length();
    if (length < 0) return fnfErr;
    // The walk starts after the 12-byte form header: the identifier, the size and the form type.
    UInt64 pos = 12;
    // The walk stops when fewer than 8 bytes remain for a chunk header, and a missing chunk then
    // gives fnfErr.
    while (pos + 8 <= UInt64(length)) {
        UInt8 header[8];
        UInt32 count = sizeof header;
        if (ReadBytes(count, pos, header) != noErr) return fnfErr;
        // Identifiers are four characters in file order in both formats.
        const UInt32 chunkSize = mLayout->bigEndianSizes ? GetBE32(header + 4) : GetLE32(header + 4);
        if (GetBE32(header) == id) {
            *size = chunkSize;
            mChunkData = pos + 8;
            return noErr;
        }
        // An odd size skips one pad byte, so a 17-byte chunk at 12 puts the next header at
        // 12+8+17+1 = 38. The arithmetic is 64-bit, so a size near UINT32_MAX cannot wrap.
        pos += 8 + UInt64(chunkSize) + (chunkSize & 1);
    }
    return fnfErr;
}

OSErr CSoundFile::WriteInfo()
{
    if (!mLayout) return paramErr;
    // The layout fixes the header size, so the samples always follow the header directly.
    mDataOffset = mLayout->headerBytes;
    return mLayout->writeHeader(*this);
}

OSErr CSoundFile::Create(double sampleRate, UInt32 channels, UInt32 bytesPerSample, unsigned short creator)
{
    OSErr err = CreateFile(creator);
    if (err == noErr) {
        mSampleRate = sampleRate;
        mChannels = channels;
        mBytesPerSample = bytesPerSample;
    }
    return err;
}

float CSoundFile::SampleToFloat(const UInt8* p, UInt32 bytes)
{
    switch (bytes) {
    case 1:
        // Signed 8-bit divided by 128: -128 gives -1.0 and 127 gives about 0.992.
        return float(int8_t(p[0]) / 128.0);
    case 2: {
        int16_t s;
        std::memcpy(&s, p, 2);
        return float(s / 32768.0);
    }
    case 3: {
        // The 24-bit value in the top three bytes of an int32.
        uint32_t hi, mid, lo;
        if constexpr (kLittleEndianMachine) {
            lo = p[0], mid = p[1], hi = p[2];
        } else {
            hi = p[0], mid = p[1], lo = p[2];
        }
        // Placing the bytes in the top of an int32 makes the sign bit of the 24-bit value the sign
        // of the int32. For example, 7F FF FF becomes 0x7FFFFF00, which is about 0.99999988.
        int32_t s = int32_t((hi << 24) | (mid << 16) | (lo << 8));
        return float(s / 2147483647.0);
    }
    default:
        return 0.0f;
    }
}

void CSoundFile::FloatToSample(float x, UInt8* p, UInt32 bytes)
{
    switch (bytes) {
    case 1:
        p[0] = UInt8(int8_t(SaturateToInt(double(x) * 128.0, -128.0, 127.0)));
        break;
    case 2: {
        int16_t s = int16_t(SaturateToInt(double(x) * 32768.0, -32768.0, 32767.0));
        std::memcpy(p, &s, 2);
        break;
    }
    case 3: {
        // 1.0 saturates to 2147483647, and shifting it right by 8 gives 8388607. -1.0 gives
        // -2147483647, which shifts to -8388608.
        int32_t s = SaturateToInt(double(x) * 2147483647.0, -2147483648.0, 2147483647.0) >> 8;
        uint32_t u = uint32_t(s);
        if constexpr (kLittleEndianMachine) {
            p[0] = UInt8(u), p[1] = UInt8(u >> 8), p[2] = UInt8(u >> 16);
        } else {
            p[0] = UInt8(u >> 16), p[1] = UInt8(u >> 8), p[2] = UInt8(u);
        }
        break;
    }
    default:
        break;
    }
}

void CSoundFile::SwapSamples(UInt8* data, size_t samples, UInt32 bytes)
{
    if (bytes < 2) return;
    // Swapping the first and last bytes reverses a 2- or 3-byte sample, because the middle byte of
    // a 3-byte sample stays in place.
    for (size_t i = 0; i < samples; ++i, data += bytes)
        std::swap(data[0], data[bytes - 1]);
}

UInt32 CSoundFile::ChunkFrames() const
{
    // The max guards a frame size of 0. The second max gives one frame when a frame is larger than
    // the scratch block. For example, 2 channels of 3 bytes fit 65536/6 = 10922 frames.
    UInt32 frameBytes = std::max<UInt32>(FrameBytes(), 1);
    return std::max<UInt32>(UInt32(kScratchBytes / frameBytes), 1);
}

OSErr CSoundFile::ReadFramesAt(UInt64 dataOffset, UInt64 dataFrames, bool bigEndian, void* buffer,
                               UInt32 startFrame, UInt32& frames)
{
    if (!IsOpen()) {
        frames = 0;
        return fnOpnErr;
    }
    const UInt64 frameBytes = FrameBytes();
    // A startFrame at or past dataFrames gives 0 wanted frames, so the read transfers nothing and
    // returns noErr.
    const UInt64 available = startFrame < dataFrames ? dataFrames - startFrame : 0;
    const UInt64 wanted = std::min<UInt64>(frames, available);
    // The byte count must fit the UInt32 that ReadBytes takes. frameBytes is 64-bit, so the
    // products cannot wrap.
    if (frameBytes == 0 || wanted * frameBytes > UINT32_MAX) {
        frames = 0;
        return paramErr;
    }
    UInt32 count = UInt32(wanted * frameBytes);
    OSErr err = ReadBytes(count, dataOffset + startFrame * frameBytes, buffer);
    // eofErr is accepted because a file cut short ends the data. count then holds the bytes
    // actually read.
    if (err != noErr && err != eofErr) {
        frames = 0;
        return err;
    }
    // A partial frame at the end of the file is dropped.
    frames = UInt32(count / frameBytes);
    if (bigEndian != (std::endian::native == std::endian::big))
        SwapSamples(static_cast<UInt8*>(buffer), size_t(frames) * mChannels, mBytesPerSample);
    return noErr;
}

OSErr CSoundFile::Read(float* samples, UInt32 startFrame, UInt32& frames, UInt32 channel)
{
    if (channel >= mChannels) {
        frames = 0;
        return paramErr;
    }
    if (!IsSupportedSampleSize(mBytesPerSample)) {
        frames = 0;
        return badFileFormat;
    }
    const UInt32 chunk = ChunkFrames();
    const UInt32 frameBytes = FrameBytes();
    // The scratch block is sized by ChunkFrames, never by the caller's frame count.
    mScratch.assign(size_t(chunk) * frameBytes, 0);
    UInt32 done = 0;
    OSErr err = noErr;
    while (done < frames) {
        UInt32 n = std::min(chunk, frames - done);
        UInt32 got = n;
        // The start frame is clamped to UINT32_MAX so that the sum cannot wrap back to an earlier
        // frame.
        err = ReadRaw(mScratch.data(), UInt32(std::min<UInt64>(UInt64(startFrame) + done, UINT32_MAX)), got);
        // Any error, eofErr included, stops the loop before that block is converted, so frames
        // counts only the earlier blocks.
        if (err != noErr) break;
        for (UInt32 i = 0; i < got; ++i)
            samples[done + i] = SampleToFloat(&mScratch[(size_t(i) * mChannels + channel) * mBytesPerSample],
                                              mBytesPerSample);
        done += got;
        if (got < n) break;
    }
    frames = done;
    return err;
}

OSErr CSoundFile::Read(float* samples, UInt32 startFrame, UInt32& frames)
{
    if (!IsSupportedSampleSize(mBytesPerSample) || mChannels == 0) {
        frames = 0;
        return badFileFormat;
    }
    const UInt32 chunk = ChunkFrames();
    const UInt32 frameBytes = FrameBytes();
    mScratch.assign(size_t(chunk) * frameBytes, 0);
    UInt32 done = 0;
    OSErr err = noErr;
    while (done < frames) {
        UInt32 n = std::min(chunk, frames - done);
        UInt32 got = n;
        err = ReadRaw(mScratch.data(), UInt32(std::min<UInt64>(UInt64(startFrame) + done, UINT32_MAX)), got);
        if (err != noErr && err != eofErr) break;
        const size_t count = size_t(got) * mChannels;
        float* out = samples + size_t(done) * mChannels;
        for (size_t i = 0; i < count; ++i)
            out[i] = SampleToFloat(&mScratch[i * mBytesPerSample], mBytesPerSample);
        done += got;
        // Here the end of the file is a normal end: the frames it delivered are kept and the
        // result is noErr.
        if (err == eofErr) {
            err = noErr;
            break;
        }
        // A short block means the end of the sound data, so no further read is tried.
        if (got < n) break;
    }
    frames = done;
    return err;
}

OSErr CSoundFile::Write(const float* samples, UInt32 startFrame, UInt32 frames)
{
    if (!IsSupportedSampleSize(mBytesPerSample) || mChannels == 0) return paramErr;
    const UInt32 chunk = ChunkFrames();
    mScratch.assign(size_t(chunk) * FrameBytes(), 0);
    for (UInt32 done = 0; done < frames;) {
        UInt32 n = std::min(chunk, frames - done);
        const size_t count = size_t(n) * mChannels;
        const float* in = samples + size_t(done) * mChannels;
        for (size_t i = 0; i < count; ++i)
            FloatToSample(in[i], &mScratch[i * mBytesPerSample], mBytesPerSample);
        // The check runs before WriteRaw so that startFrame+done is never passed to it after
        // wrapping.
        if (UInt64(startFrame) + done > UINT32_MAX) return paramErr;
        UInt32 wrote = n;
        if (OSErr err = WriteRaw(mScratch.data(), startFrame + done, wrote)) return err;
        done += n;
        // mFrames only rises, so rewriting earlier frames never shrinks the count. After a failure
        // it still includes the blocks written before the error.
        mFrames = UInt32(std::max<UInt64>(mFrames, UInt64(startFrame) + done));
    }
    return noErr;
}

OSErr CSoundFile::Write(const float* const* channelBuffers, UInt32 startFrame, UInt32 frames)
{
    if (!IsSupportedSampleSize(mBytesPerSample) || mChannels == 0) return paramErr;
    const UInt32 chunk = ChunkFrames();
    mScratch.assign(size_t(chunk) * FrameBytes(), 0);
    for (UInt32 done = 0; done < frames;) {
        UInt32 n = std::min(chunk, frames - done);
        for (UInt32 i = 0; i < n; ++i)
            for (UInt32 c = 0; c < mChannels; ++c)
                FloatToSample(channelBuffers[c][done + i],
                              &mScratch[(size_t(i) * mChannels + c) * mBytesPerSample], mBytesPerSample);
        if (UInt64(startFrame) + done > UINT32_MAX) return paramErr;
        UInt32 wrote = n;
        if (OSErr err = WriteRaw(mScratch.data(), startFrame + done, wrote)) return err;
        done += n;
        mFrames = UInt32(std::max<UInt64>(mFrames, UInt64(startFrame) + done));
    }
    return noErr;
}

OSErr CSoundFile::Write(const float*, UInt32, UInt32, UInt32)
{
    return noErr;
}
