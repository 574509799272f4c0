// The parameter state chunk: the byte image of the public parameter values that the RTAS and VST
// adapters hand to the host for saving, and take back to restore. Records are matched by name; a
// chunk written in the other byte order is recognised and read.
//
// The input comes from the host's saved document: every field is checked before use, the walk is
// done in 64-bit arithmetic, and a record is applied only when its header and payload lie wholly
// inside the data. Records after a custom-data record are unaligned, so fields go through memcpy.
#include <cstdint>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "framework/core/KorrinHost.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "platform/toolbox/ByteOrder.h"

namespace
{

constexpr int64_t kHeaderSize = 76;
constexpr size_t kNameSize = 64;

uint32_t Read32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Write32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

int64_t DataSizeOf(KorrinParm* p)
{
    const int32_t s = p->GetDataSize();
    return s > 0 ? s : 0;
}

} // namespace

int32_t KorrinSettings::GetChunkSize()
{
    int64_t size = 0;
    for (auto& [id, p] : fPublic)
        if (p) size += kHeaderSize + DataSizeOf(p);
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

int32_t KorrinSettings::WriteChunk(void** buffer)
{
    return WriteChunk(buffer, size_t(GetChunkSize()));
}

int32_t KorrinSettings::WriteChunk(void** buffer, size_t capacity)
{
    KorrinPlugInInfo* info = GetInfo();
    if (!info || !buffer || !*buffer) return 0;
    const int32_t chunkSize = GetChunkSize();
    if (capacity < size_t(chunkSize)) return 0;
    auto* out = static_cast<unsigned char*>(*buffer);
    std::memset(out, 0, size_t(chunkSize)); // text tails and the bypass-sized tail stay zero

    const int32_t n = info->GetNumParameters(fHost->GetVariant());
    int64_t pos = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The public map in ID order, the bypass last. When the description leaves a gap in its
        // IDs the bypass moves inside 0..n-1 and is written like any other record.
        KorrinParm* p = GetParameterFromIndex(i);
        if (!p) continue;
        const int32_t type = p->GetParmType();
        const int64_t dataSize = DataSizeOf(p);
        int64_t length;
        switch (type) {
        case kParmTypeLong:
        case kParmTypeLong3:
        case kParmTypeFloat:
            length = kHeaderSize + 4;
            break;
        case kParmTypeFSSpec:
            length = kHeaderSize + int64_t(sizeof(FSSpec));
            break;
        default:
            length = kHeaderSize + dataSize;
            break;
        }
        if (pos + length > chunkSize)
            break; // a kind whose size and payload disagree: never write past the chunk
        unsigned char* rec = out + pos;
        std::memcpy(rec, p->ParmName(), strnlen(p->ParmName(), kNameSize - 1));
        Write32(rec + 64, p->GetParmID());
        Write32(rec + 68, uint32_t(type));
        Write32(rec + 72, uint32_t(dataSize));
        unsigned char* payload = rec + kHeaderSize;
        switch (type) {
        case kParmTypeLong:
        case kParmTypeLong3:
            Write32(payload, uint32_t(p->GetLongValue()));
            break;
        case kParmTypeFloat: {
            const float v = p->GetFloatValue();
            std::memcpy(payload, &v, 4);
            break;
        }
        case kParmTypeCString: {
            char text[kKorrinTextSize] = {};
            p->GetCString(text);
            text[kKorrinTextSize - 1] = 0;
            std::memcpy(payload, text, std::min<size_t>(std::strlen(text) + 1, size_t(dataSize)));
            break;
        }
        case kParmTypeCustomData: {
            // The parameter fills at most its data size; a shorter delivery stays zero-padded.
            uint32_t cap = uint32_t(dataSize);
            if (cap > 0) p->GetCustomData(payload, cap);
            break;
        }
        case kParmTypeFSSpec: {
            FSSpec spec{};
            p->GetFSSpec(&spec);
            std::memcpy(payload, &spec, sizeof(FSSpec));
            break;
        }
        default:
            break;
        }
        pos += length;
    }
    return chunkSize;
}

KorrinParm* KorrinSettings::GetParameterByName(const char* name)
{
    if (!name) return nullptr;
    for (auto& [id, p] : fPublic)
        if (p && std::strcmp(p->ParmName(), name) == 0) return p;
    return nullptr;
}

int32_t KorrinSettings::ReadChunk(const void* data, int32_t length)
{
    KorrinPlugInInfo* info = GetInfo();
    if (!info || !data || length <= 0) return 0;
    const auto* in = static_cast<const unsigned char*>(data);
    const int64_t total = length;
    const int32_t n = info->GetNumParameters(fHost->GetVariant());
    bool foreign = false;
    int32_t applied = 0;
    int64_t pos = 0;
    for (int32_t visited = 0; visited < n; ++visited) {
        const int64_t remaining = total - pos;
        if (remaining < kHeaderSize) break;
        const unsigned char* rec = in + pos;
        char name[kNameSize];
        std::memcpy(name, rec, kNameSize);
        name[kNameSize - 1] = 0;
        uint32_t type = Read32(rec + 68);
        uint32_t size = Read32(rec + 72);
        if (!foreign && (size & 0xFFFFu) == 0 && (type & 0xFFFFu) == 0)
            foreign = true; // sticky: every later header and 4-byte value is reversed too
        if (foreign) {
            type = SwapBytes32(type);
            size = SwapBytes32(size);
        }
        int64_t recordLength;
        switch (type) {
        case kParmTypeLong:
        case kParmTypeFloat:
        case kParmTypeLong3:
            recordLength = kHeaderSize + 4;
            break;
        case kParmTypeFSSpec:
            recordLength = kHeaderSize + int64_t(sizeof(FSSpec));
            break;
        default:
            recordLength = kHeaderSize + int64_t(size);
            break;
        }
        if (recordLength > remaining) break;
        const unsigned char* payload = rec + kHeaderSize;
        if (KorrinParm* p = GetParameterByName(name)) {
            switch (type) {
            case kParmTypeLong:
            case kParmTypeLong3: {
                uint32_t v = Read32(payload);
                if (foreign) v = SwapBytes32(v);
                p->SetLongValue(int32_t(v));
                ++applied;
                break;
            }
            case kParmTypeFloat: {
                uint32_t bits = Read32(payload);
                if (foreign) bits = SwapBytes32(bits);
                float v;
                std::memcpy(&v, &bits, 4);
                p->SetFloatValue(v);
                ++applied;
                break;
            }
            case kParmTypeCString: {
                char text[kKorrinTextSize] = {};
                std::memcpy(text, payload, std::min<size_t>(size, kKorrinTextSize - 1));
                p->SetCString(text);
                ++applied;
                break;
            }
            case kParmTypeCustomData: {
                // An aligned copy: the parameter may read it as floats.
                std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size ? size : 1]);
                if (block) {
                    std::memcpy(block.get(), payload, size);
                    p->SetCustomData(block.get(), size);
                    ++applied;
                }
                break;
            }
            case kParmTypeFSSpec: {
                FSSpec spec;
                std::memcpy(&spec, payload, sizeof(FSSpec));
                p->SetFSSpec(&spec);
                ++applied;
                break;
            }
            default:
                break; // a known name with an unknown type: skipped by its size
            }
        }
        pos += recordLength;
    }
    return applied;
}
