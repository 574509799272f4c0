/*
 * Reads AppleDouble sidecars. FindAppleDoubleEntry walks the entry table of an image already held
 * in memory, checking each entry up to the match against the image size. ReadWholeFile loads a
 * regular file whole, within a size limit, so that an image can be handed to the finder.
 */
#include "platform/toolbox/AppleDouble.h"

#include "platform/toolbox/ByteOrder.h"

#include <cstdio>
#include <sys/stat.h>

OSErr FindAppleDoubleEntry(const uint8_t* image, size_t size, UInt32 entryID, size_t* offset, size_t* length)
{
    constexpr size_t kHeader = 26;
    if (size < kHeader || GetBE32(image) != kAppleDoubleMagic) return mapReadErr;
    size_t count = GetBE16(image + 24);
    // All the 12-byte entries must fit after the 26-byte header; for example, a 50-byte image
    // allows at most (50 - 26) / 12 = 2 entries.
    if (count > (size - kHeader) / 12) return mapReadErr;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = image + kHeader + 12 * i;
        // Offset and length are widened to 64 bits, so their sum cannot wrap before the bound
        // check.
        uint64_t off = GetBE32(e + 4), len = GetBE32(e + 8);
        if (off + len > size) return mapReadErr;
        if (GetBE32(e) == entryID) {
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
