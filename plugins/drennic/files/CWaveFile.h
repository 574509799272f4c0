// RIFF WAVE files: read (PCM, 8, 16 or 24 bits, including the extensible form with a PCM sub-format);
// a writer exists for tools and tests, nothing in the plug-in uses it.
//
// Reading walks the chunks from byte 12 with 64-bit positions, honouring the pad byte of odd chunks
// (a LIST chunk of odd size before the data is common), and needs "fmt " and "data".
#pragma once

#include "plugins/drennic/files/CSoundFile.h"

#include <memory>

class CWaveFile : public CSoundFile
{
public:
    static constexpr size_t kHeaderBytes = 44;

    // A reader for the path when it contains ".wav", ".WAV" or ".Wav"; null otherwise. Not yet opened.
    static std::unique_ptr<CWaveFile> Make(const std::string& path);

    explicit CWaveFile(const std::string& path);
    // A writer: creates the file and writes the 44-byte header at once; the header is rewritten with
    // the final frame count when the object goes (CSoundFile).
    CWaveFile(const std::string& path, double sampleRate, UInt32 channels, UInt32 bytesPerSample);

    // Open (CSoundFile) reads the header with ReadInfo: noErr, fnfErr (missing file, "fmt " or
    // "data"), eofErr (header cut short), badFileFormat (not RIFF WAVE, "fmt " shorter than 16 bytes,
    // not PCM, channels 0, a sample size other than 8, 16 or 24 bits, a rate of 0). A data chunk
    // running past the end of the file yields the whole frames present.
    OSErr ReadRaw(void* buffer, UInt32 startFrame, UInt32& frames) override;
    OSErr WriteRaw(void* buffer, UInt32 startFrame, UInt32& frames) override;
    OSErr ReadInfo() override;

private:
    // The 44-byte header from the file's fields.
    static OSErr WriteHeader(CSoundFile& file);
    static const ChunkLayout kLayout;
};
