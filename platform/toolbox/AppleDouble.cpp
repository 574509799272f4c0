#include "platform/toolbox/AppleDouble.h"

#include <cstdio>
#include <sys/stat.h>

namespace
{
UInt32 BE32(const uint8_t* p)
{
    return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
}
UInt16 BE16(const uint8_t* p)
{
    return UInt16(p[0] << 8 | p[1]);
}
} // namespace

OSErr FindAppleDoubleEntry(const uint8_t* image, size_t size, UInt32 entryID, size_t* offset, size_t* length)
{
    constexpr size_t kHeader = 26;
    if (size < kHeader || BE32(image) != kAppleDoubleMagic) return mapReadErr;
    size_t count = BE16(image + 24);
    if (count > (size - kHeader) / 12) return mapReadErr;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = image + kHeader + 12 * i;
        uint64_t off = BE32(e + 4), len = BE32(e + 8);
        if (off + len > size) return mapReadErr;
        if (BE32(e) == entryID) {
            *offset = size_t(off);
            *length = size_t(len);
            return noErr;
        }
    }
    return resNotFound;
}

OSErr ReadWholeFile(const char* path, size_t maxBytes, std::vector<uint8_t>& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return fnfErr;
    struct stat st {
    };
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return fnfErr;
    }
    if (uint64_t(st.st_size) > maxBytes) {
        std::fclose(f);
        return mapReadErr;
    }
    std::vector<uint8_t> data(size_t(st.st_size));
    size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    if (got != data.size()) return ioErr;
    out.swap(data);
    return noErr;
}
