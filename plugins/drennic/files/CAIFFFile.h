// AIFF files, read and written, and uncompressed AIFF-C files, read.
//
// Written layout (big-endian; 54 bytes of header, then the interleaved samples, no pad byte):
// "FORM", data+46, "AIFF", "COMM", 18, channels (16), frames (32), bits (16), rate (80-bit extended),
// "SSND", data+8, offset 0, block size 0. The granular plug-in saves its recording in this form
// (mono, 24-bit) and tries this reader first when it loads a sound file.
//
// Reading walks the chunks from byte 12 with 64-bit positions, honouring the pad byte of odd chunks,
// and needs "COMM" and "SSND". AIFF-C files are read when their compression type is 'NONE' (big-endian
// samples) or 'sowt' (little-endian samples); any other compression is badFileFormat.
#pragma once

#include "plugins/drennic/files/CSoundFile.h"

#include <memory>

// An 80-bit IEEE 754 extended value as five 16-bit words, most significant first: the sign and 15-bit
// exponent, then the 64-bit mantissa with its explicit integer bit. Each word is in the machine's byte
// order until BigEndian turns the value into the file's order.
#pragma pack(push, 2)
struct Float80 {
    UInt16 exp;
    UInt16 man[4];
};
#pragma pack(pop)
static_assert(sizeof(Float80) == 10);

// Reverses the byte order of each of the five words (on a little-endian machine; a no-op on a
// big-endian one), converting between the machine's order and the file's.
Float80 BigEndian(Float80 value);

class CAIFFFile : public CSoundFile
{
public:
    static constexpr size_t kHeaderBytes = 54;

    // A reader for the path when it contains ".aif", ".aiff", ".aifc", ".AIF", ".AIFF" or ".AIFC"
    // (anywhere, case exactly as written); null otherwise. Not yet opened.
    static std::unique_ptr<CAIFFFile> Make(const std::string& path);

    // A reader.
    explicit CAIFFFile(const std::string& path);
    // A writer: creates the file and writes the header with 0 frames at once; the header is
    // rewritten to match the frames written when the object goes (CSoundFile).
    CAIFFFile(const std::string& path, double sampleRate, UInt32 channels, UInt32 bytesPerSample);

    // Open (CSoundFile) reads the header with ReadInfo: noErr, fnfErr (missing file, "COMM" or
    // "SSND"), eofErr (header cut short), badFileFormat (not a FORM file, channels 0, a sample size
    // of 0 or more than 24 bits, a rate that is not a positive number, a compression other than
    // 'NONE', 'twos' and 'sowt').
    OSErr ReadRaw(void* buffer, UInt32 startFrame, UInt32& frames) override;
    OSErr WriteRaw(void* buffer, UInt32 startFrame, UInt32& frames) override;
    OSErr ReadInfo() override;

    static double Ext80ToDbl(Float80 value);
    static Float80 DblToExt80(double value);

private:
    // The 54-byte header from the file's fields.
    static OSErr WriteHeader(CSoundFile& file);
    static const ChunkLayout kLayout;

    bool mLittleEndianSamples = false; // AIFF-C 'sowt'
};
