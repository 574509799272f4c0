// A sound file: conversion between float samples (full scale 1.0) and the file's 8-, 16- or 24-bit
// integer samples, the frame bookkeeping, opening, and for the chunked formats (AIFF and WAV: a
// 12-byte form header, then chunks of an identifier and a size) the chunk walk and the writer's
// header at creation and at the end. The formats (CAIFFFile, CWaveFile, CSD2File) supply the header
// contents and the raw sample transfer.
//
// Everything in a file's header is outside input: a format's ReadInfo checks channels >= 1 and a
// sample size of 8, 16 or 24 bits before anything uses them, and a failed Open leaves the defaults
// in place and the file closed. Reads go through a scratch block of bounded size, never one sized by
// a header. Editor thread only.
#pragma once

#include "plugins/drennic/files/CFile.h"

#include <vector>

class CSoundFile : public CFile
{
public:
    static constexpr unsigned short kCreator = 511;

    // How a chunked format lays out its file. writeHeader writes the header that goes before the
    // samples from the file's fields; it uses only the public interface, so that the base can call it
    // from its destructor, when the format's own part is gone.
    struct ChunkLayout {
        bool bigEndianSizes; // chunk sizes big-endian (AIFF) or little-endian (RIFF)
        UInt64 headerBytes;  // what writeHeader writes: the samples start after it
        OSErr (*writeHeader)(CSoundFile& file);
    };

    // A reader: 48000 Hz, 1 channel, 3 bytes per sample until Open reads the header.
    explicit CSoundFile(const std::string& path, const ChunkLayout* layout = nullptr);
    // A writer: creates the file at once (Create) and, for a chunked format, writes its header with 0
    // frames. The object keeps the given values even when the file cannot be created; later writes
    // then report fnOpnErr.
    CSoundFile(const std::string& path, double sampleRate, UInt32 channels, UInt32 bytesPerSample,
               const ChunkLayout* layout = nullptr);
    // A chunked format's writer rewrites its header so that it matches the frames written; then the
    // file is closed.
    ~CSoundFile() override;

    // Opens for reading and reads the header (ReadInfo). On failure the file is closed again and the
    // fields keep their previous values.
    OSErr Open() override;

    // Creates the file and, on success, stores the three values. Returns CreateFile's result.
    virtual OSErr Create(double sampleRate, UInt32 channels, UInt32 bytesPerSample, unsigned short creator);

    // Reads up to frames frames from startFrame, all channels interleaved (frames x channels samples).
    // frames comes back as the number of frames read (fewer at the end of the sound data).
    virtual OSErr Read(float* samples, UInt32 startFrame, UInt32& frames);
    // The same for one channel (0-based): frames samples. paramErr for a channel the file lacks.
    virtual OSErr Read(float* samples, UInt32 startFrame, UInt32& frames, UInt32 channel);
    // Writes frames interleaved frames at startFrame; raises the frame count on success.
    virtual OSErr Write(const float* samples, UInt32 startFrame, UInt32 frames);
    // The same from one buffer per channel.
    virtual OSErr Write(const float* const* channelBuffers, UInt32 startFrame, UInt32 frames);
    // Writing one channel of a multichannel file is not supported: does nothing, returns noErr.
    virtual OSErr Write(const float* samples, UInt32 startFrame, UInt32 frames, UInt32 channel);

    // Raw transfer of whole frames in the machine's byte order (8-bit samples signed). ReadRaw reads
    // at most to the end of the sound data: frames comes back as the whole frames read.
    virtual OSErr ReadRaw(void* buffer, UInt32 startFrame, UInt32& frames) = 0;
    virtual OSErr WriteRaw(void* buffer, UInt32 startFrame, UInt32& frames) = 0;
    // Reads and checks the header; noErr in the base.
    virtual OSErr ReadInfo() { return noErr; }

    // Chunked formats: finds the chunk id walking from byte 12 (64-bit positions, honouring the pad
    // byte of odd chunks). On noErr size holds its size and ChunkDataOffset where its data starts;
    // fnfErr when the file is not open, the chunk is missing, or the format is not chunked.
    OSErr PositionAtID(UInt32 id, UInt32* size);
    UInt64 ChunkDataOffset() const { return mChunkData; }
    // Chunked formats: writes the header from the current fields and puts the data offset after it.
    OSErr WriteInfo();
    // File position of the first sample.
    UInt64 GetDataOffset() const { return mDataOffset; }

    double GetSampleRate() const { return mSampleRate; }
    UInt32 GetChannels() const { return mChannels; }
    UInt32 GetBytesPerSample() const { return mBytesPerSample; }
    UInt32 GetFrames() const { return mFrames; }
    bool IsWriter() const { return mWritten; }

    // One sample in the machine's byte order (bytes 1, 2 or 3) to float: s/128, s/32768, and for
    // 24 bits the value in the top three bytes of an int32 divided by 2147483647 (in double).
    static float SampleToFloat(const UInt8* sample, UInt32 bytes);
    // Float to one sample in the machine's byte order: x*128, x*32768, (x*2147483647)>>8, computed
    // in double, truncated toward zero and saturated: a value beyond full scale (or 1.0 itself at 8
    // and 16 bits) becomes the largest value of its sign. NaN becomes 0.
    static void FloatToSample(float x, UInt8* sample, UInt32 bytes);
    static bool IsSupportedSampleSize(UInt32 bytes) { return bytes >= 1 && bytes <= 3; }

protected:
    UInt32 FrameBytes() const { return mChannels * mBytesPerSample; }
    // Frames per scratch block for the current layout (at least one).
    UInt32 ChunkFrames() const;
    // Shared raw read for formats whose sound data is one contiguous run of frames at dataOffset:
    // reads at most to dataFrames, treats the end of the file as the end of the data, and converts
    // the samples from the given byte order to the machine's.
    OSErr ReadFramesAt(UInt64 dataOffset, UInt64 dataFrames, bool bigEndian, void* buffer, UInt32 startFrame,
                       UInt32& frames);
    // Puts every sample of a raw block into the other byte order (16 and 24 bits).
    static void SwapSamples(UInt8* data, size_t samples, UInt32 bytes);

    double mSampleRate = 48000.0;
    UInt32 mChannels = 1;
    UInt32 mBytesPerSample = 3;
    UInt32 mFrames = 0;
    bool mWritten = false;
    UInt64 mDataOffset = 0;
    UInt64 mChunkData = 0;
    std::vector<UInt8> mScratch;

    static constexpr size_t kScratchBytes = 64 * 1024;

private:
    const ChunkLayout* mLayout = nullptr;
};
