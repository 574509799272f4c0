// Sound Designer II files, read only. The samples (big-endian, interleaved) fill the data fork from
// byte 0; the format is in the resource fork as 'STR ' texts: 1000 bytes per sample, 1001 the sample
// rate, 1002 the channel count. On this platform the Finder type ('Sd2f') and the resource fork come
// from the AppleDouble sidecar "._name" beside the file, read through the Resource Manager; a file
// without a sidecar is no Sound Designer II file.
#pragma once

#include "plugins/drennic/files/CSoundFile.h"

#include <memory>

class CSD2File : public CSoundFile
{
public:
    static constexpr ResID kBytesPerSampleID = 1000;
    static constexpr ResID kSampleRateID = 1001;
    static constexpr ResID kChannelsID = 1002;
    static constexpr size_t kMaxTextLength = 31; // characters of a 'STR ' text that are looked at

    // A reader when the file at the path exists and its Finder type is 'Sd2f'; null otherwise.
    static std::unique_ptr<CSD2File> Make(const std::string& path);

    explicit CSD2File(const std::string& path);

    // Open (CSoundFile) opens the data fork and reads the format with ReadInfo: noErr, fnfErr (no
    // file, or no resource fork to read), badFileFormat (channels below 1 or above 65535, bytes per
    // sample other than 1, 2 or 3, a rate that is not a positive number). A missing 'STR ' leaves its
    // default (3 bytes, 48000 Hz, 1 channel). On failure the file is closed and the fields keep their
    // previous values.
    // Reads whole frames from startFrame of the data fork; at the end of the file, the whole frames
    // present and noErr.
    OSErr ReadRaw(void* buffer, UInt32 startFrame, UInt32& frames) override;
    // There is no writer: does nothing, returns noErr.
    OSErr WriteRaw(void* buffer, UInt32 startFrame, UInt32& frames) override;
    OSErr ReadInfo() override;
};
