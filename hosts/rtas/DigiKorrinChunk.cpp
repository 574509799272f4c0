// The 'totl' chunk: the library's 56-byte header (native byte order) followed by the settings' state
// chunk. Host main thread only.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/StringUtils.h"
#include "framework/core/TrackedMemory.h"
#include "hosts/rtas/DigiKorrinHost.h"
#include "hosts/rtas/DigiKorrinProcess.h"
#include "platform/digidesign/CDialogView.h"

namespace
{
constexpr OSType kTotalChunkID = FourCC("totl");
constexpr int32_t kChunkVersion = 5;
} // namespace

ComponentResult DigiKorrinProcess::GetNumChunks(int32_t* count)
{
    if (count) *count = 1;
    return noErr;
}

ComponentResult DigiKorrinProcess::GetIndexedChunkID(int32_t, OSType* id)
{
    if (id) *id = kTotalChunkID;
    return noErr;
}

ComponentResult DigiKorrinProcess::GetChunkSize(OSType, int32_t* size)
{
    KorrinSettings* settings = fHost ? fHost->PeekSettings() : nullptr;
    if (size) *size = (settings ? settings->GetChunkSize() : 0) + kSFicPlugInChunkHeaderSize;
    return noErr;
}

// The whole block is written (zeros where the header and the records have nothing to say), so a
// saved chunk never carries the host's old memory and compares equal to a fresh build.
ComponentResult DigiKorrinProcess::GetChunk(OSType id, SFicPlugInChunk* chunk)
{
    if (!chunk) return paramErr;
    int32_t size = 0;
    GetChunkSize(id, &size);
    std::memset(chunk, 0, size_t(size));
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    chunk->fSize = size;
    chunk->fVersion = kChunkVersion;
    chunk->fManufacturerID = info ? info->GetManufacturerID() : 0;
    chunk->fProductID = info ? info->GetPlugInID() : 0;
    chunk->fTypeID = chunk->fProductID;
    chunk->fChunkID = kTotalChunkID;
    chunk->fName[0] = 5;
    std::memcpy(chunk->fName + 1, "Total", 5);
    if (KorrinSettings* settings = fHost ? fHost->PeekSettings() : nullptr) {
        void* data = chunk->fData;
        settings->WriteChunk(&data, size_t(size - kSFicPlugInChunkHeaderSize));
    }
    return noErr;
}

// Versions 4 and 5 are read; others are ignored. A chunk whose size is smaller than its header or
// larger than the block the host handed over is refused and changes nothing. The parameters are set
// directly, so the controls are given their new values afterwards: the host reads them next (its
// controls and automation lanes), and the change count tells it that something changed.
ComponentResult DigiKorrinProcess::SetChunk(OSType, SFicPlugInChunk* chunk)
{
    const int32_t block = GetChunkBlockLength();
    if (!chunk || block < kSFicPlugInChunkHeaderSize) return paramErr;
    if (chunk->fVersion != 4 && chunk->fVersion != 5) return noErr;
    if (chunk->fSize < kSFicPlugInChunkHeaderSize || chunk->fSize > block) return paramErr;
    KorrinSettings* settings = fHost ? fHost->PeekSettings() : nullptr;
    if (!settings) return noErr;
    IncreaseNumChanges();
    settings->ReadChunk(chunk->fData, chunk->fSize - kSFicPlugInChunkHeaderSize);
    if (ShowParameters())
        if (CDialogView* view = GetView()) view->DoIdle(nullptr);
    return noErr;
}

// Compares the first min(current size, the stored size field, the block) bytes, header included.
ComponentResult DigiKorrinProcess::CompareActiveChunk(SFicPlugInChunk* chunk, Boolean* equal)
{
    if (!equal) return paramErr;
    *equal = 0;
    const int32_t block = GetChunkBlockLength();
    if (!chunk || block < kSFicPlugInChunkHeaderSize || chunk->fSize < kSFicPlugInChunkHeaderSize)
        return noErr;
    int32_t size = 0;
    GetChunkSize(kTotalChunkID, &size);
    Ptr current = NewTrackedPtrClear(size);
    if (!current) return memFullErr;
    GetChunk(kTotalChunkID, reinterpret_cast<SFicPlugInChunk*>(current));
    const int32_t n = std::min({size, chunk->fSize, block});
    *equal = std::memcmp(current, chunk, size_t(n)) == 0 ? 1 : 0;
    DisposeTrackedPtr(current);
    return noErr;
}

ComponentResult DigiKorrinProcess::DescribeChunk(OSType, unsigned char* name)
{
    if (!name) return paramErr;
    char plugin[kKorrinTextSize] = {};
    KorrinPlugInInfo* info = fHost ? fHost->GetInfo() : nullptr;
    if (info) info->GetNameBounded(plugin, sizeof plugin);
    // Room for the longest name and the four-character code; the Pascal string keeps 255 of it.
    char text[kKorrinTextSize + 16];
    std::snprintf(text, sizeof text, "Chunk of %s %s\n", plugin,
                  OSType2String(info ? info->GetPlugInID() : 0));
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    name[0] = uint8_t(n);
    std::memcpy(name + 1, text, n);
    return noErr;
}

const char* DigiKorrinProcess::OSType2String(OSType code)
{
    static char text[5];
    for (int i = 0; i < 4; ++i)
        text[i] = char((code >> (24 - 8 * i)) & 0xFF);
    text[4] = 0;
    return text;
}
