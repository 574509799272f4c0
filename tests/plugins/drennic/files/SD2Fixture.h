// A Sound Designer II fixture writer: the data fork as the file itself and an AppleDouble sidecar
// "._name" beside it holding the Finder information and a resource fork with 'STR ' texts, written
// with the Resource Manager's own writer.
#pragma once

#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include "SoundFileFixtures.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fixtures
{

using StrList = std::vector<std::pair<ResID, std::string>>;

// The bytes of a resource file holding the given 'STR ' resources (Pascal strings, up to 255 characters).
inline std::vector<uint8_t> ResourceForkWithStrings(const std::string& scratchPath, const StrList& strings)
{
    const ResFileRefNum saved = CurResFile();
    std::vector<uint8_t> bytes;
    if (CreateResFileAtPath(scratchPath.c_str()) != noErr) {
        ADD_FAILURE() << "cannot create " << scratchPath;
        return bytes;
    }
    ResFileRefNum ref = OpenResFileAtPath(scratchPath.c_str(), fsRdWrPerm);
    if (ref == -1) {
        ADD_FAILURE() << "cannot open " << scratchPath;
        return bytes;
    }
    for (const auto& [id, text] : strings) {
        Handle h = NewHandle(Size(text.size() + 1));
        (*h)[0] = char(uint8_t(text.size()));
        std::memcpy(*h + 1, text.data(), text.size());
        AddResource(h, FourCC("STR "), id, nullptr);
    }
    UpdateResFile(ref);
    CloseResFile(ref);
    UseResFile(saved);
    bytes = ReadFile(scratchPath);
    std::remove(scratchPath.c_str());
    return bytes;
}

// An AppleDouble image with a Finder information entry (type, creator) and, when resourceFork is not
// null, a resource fork entry.
inline std::vector<uint8_t> AppleDouble(uint32_t type, uint32_t creator,
                                        const std::vector<uint8_t>* resourceFork)
{
    const uint32_t entries = resourceFork ? 2 : 1;
    const uint32_t finderOffset = 26 + 12 * entries;
    const uint32_t forkOffset = finderOffset + 32;
    Bytes b;
    b.be32(0x00051607).be32(0x00020000).fill(16).be16(entries);
    b.be32(9).be32(finderOffset).be32(32);
    if (resourceFork) b.be32(2).be32(forkOffset).be32(uint32_t(resourceFork->size()));
    b.be32(type).be32(creator).fill(24);
    if (resourceFork)
        for (uint8_t x : *resourceFork)
            b.u8(x);
    return b.v;
}

inline std::string SidecarPath(const std::string& path)
{
    size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "._" + path.substr(slash + 1);
}

// Writes a Sound Designer II file: data as its data fork, the texts in its resource fork.
inline void WriteSD2(const std::string& path, const std::vector<uint8_t>& data, const StrList& strings,
                     uint32_t type = 0x53643266 /* 'Sd2f' */)
{
    WriteFile(path, data);
    std::vector<uint8_t> fork = ResourceForkWithStrings(path + ".rsrc-scratch", strings);
    WriteFile(SidecarPath(path), AppleDouble(type, 0x53643261 /* 'Sd2a' */, &fork));
}

} // namespace fixtures
