#include "plugins/drennic/files/CSD2File.h"

#include "platform/toolbox/Files.h"
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr UInt32 kMaxChannels = 0xFFFF;

// The text of 'STR ' id in the current resource file, at most CSD2File::kMaxTextLength characters;
// false when the resource is missing.
bool GetText(ResID id, char (&text)[CSD2File::kMaxTextLength + 1])
{
    Handle h = Get1Resource(FourCC("STR "), id);
    if (!h) return false;
    const Size size = GetHandleSize(h);
    size_t length = 0;
    if (size > 0 && *h) {
        const auto* p = reinterpret_cast<const UInt8*>(*h);
        length = std::min<size_t>({p[0], size_t(size) - 1, CSD2File::kMaxTextLength});
        std::memcpy(text, p + 1, length);
    }
    text[length] = '\0';
    ReleaseResource(h);
    return true;
}

// The texts are read as "%f" and "%ld" (a 32-bit long) would read them, without the undefined
// behaviour of scanf on values out of range: such a value becomes 0, which the checks refuse.
// Text that holds no number leaves the value as it was.
void ParseFloat(const char* text, float& value)
{
    char* end = nullptr;
    float x = std::strtof(text, &end);
    if (end != text) value = x;
}

void ParseLong(const char* text, SInt32& value)
{
    char* end = nullptr;
    errno = 0;
    long x = std::strtol(text, &end, 10);
    if (end == text) return;
    value = errno == ERANGE || x < INT32_MIN || x > INT32_MAX ? 0 : SInt32(x);
}

// Restores the current resource file on every way out.
class StCurResFile
{
public:
    StCurResFile() : mSaved(CurResFile()) {}
    ~StCurResFile() { UseResFile(mSaved); }
    StCurResFile(const StCurResFile&) = delete;
    StCurResFile& operator=(const StCurResFile&) = delete;

private:
    ResFileRefNum mSaved;
};

} // namespace

std::unique_ptr<CSD2File> CSD2File::Make(const std::string& path)
{
    if (CheckPath(path) != noErr) return nullptr;
    OSType type = 0;
    if (GetFinderTypeOfPath(path.c_str(), &type, nullptr) != noErr || type != FourCC("Sd2f")) return nullptr;
    return std::make_unique<CSD2File>(path);
}

CSD2File::CSD2File(const std::string& path) : CSoundFile(path) {}

OSErr CSD2File::ReadInfo()
{
    if (!IsOpen()) return fnOpnErr;
    float rate = 48000.0f;
    SInt32 bytes = 3;
    SInt32 channels = 1;
    {
        StCurResFile saved;
        const ResFileRefNum ref = OpenAppleDoubleResFile(mPath.c_str());
        if (ref == -1) return fnfErr;
        char text[kMaxTextLength + 1];
        if (GetText(kSampleRateID, text)) ParseFloat(text, rate);
        if (GetText(kBytesPerSampleID, text)) ParseLong(text, bytes);
        if (GetText(kChannelsID, text)) ParseLong(text, channels);
        CloseResFile(ref);
    }
    if (channels < 1 || UInt32(channels) > kMaxChannels || !IsSupportedSampleSize(UInt32(bytes)) ||
        !std::isfinite(rate) || rate <= 0.0f)
        return badFileFormat;
    const SInt64 length = Length();
    if (length < 0) return ioErr;
    const UInt64 frames = UInt64(length) / (UInt32(channels) * UInt32(bytes));
    mSampleRate = rate;
    mBytesPerSample = UInt32(bytes);
    mChannels = UInt32(channels);
    mFrames = UInt32(std::min<UInt64>(frames, UINT32_MAX));
    return noErr;
}

OSErr CSD2File::ReadRaw(void* buffer, UInt32 startFrame, UInt32& frames)
{
    return ReadFramesAt(0, mFrames, true, buffer, startFrame, frames);
}

OSErr CSD2File::WriteRaw(void*, UInt32, UInt32&)
{
    return noErr;
}
