// A plug-in description with one public parameter of every kind the state chunk stores, in ID order:
// 0 "Gain" float 0..1, 1 "Steps" long -10..10, 2 "Mode" switch, 3 "Text" C string, 4 "File" FSSpec,
// 5 "Blob" custom data, 6 "Freq" float 20..20000. Used by the state-chunk tests and
// the state-chunk fuzz target.
#pragma once

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace solvane_test
{

// Custom data of a fixed size; `deliver` is how many bytes GetCustomData claims (to test clamping).
struct BlobParm : CustomDataParm {
    std::vector<unsigned char> bytes;
    uint32_t deliver;
    explicit BlobParm(uint32_t id, uint32_t size = 0x10203)
        : CustomDataParm(id), bytes(size, 0), deliver(size)
    {
    }
    int32_t GetDataSize() override { return int32_t(bytes.size()); }
    uint32_t GetCustomData(void* buffer, uint32_t& size) override
    {
        const uint32_t n = std::min<uint32_t>(size, uint32_t(bytes.size()));
        std::memcpy(buffer, bytes.data(), n);
        return deliver;
    }
    void SetCustomData(const void* data, uint32_t size) override
    {
        const uint32_t n = std::min<uint32_t>(size, uint32_t(bytes.size()));
        std::memcpy(bytes.data(), data, n);
        SetChanged(1);
    }
};

struct AllKindsInfo : KorrinPlugInInfo {
    int32_t count = 7;           // how many of the seven the description declares
    uint32_t blobSize = 0x10203; // bytes of the custom data
    int32_t GetNumParameters(int32_t) override { return count; }
    KorrinParm* GetParameter(int32_t i) override
    {
        KorrinParm* p = nullptr;
        switch (i) {
        case 0:
            p = new FloatParm(0, 0.5f, 0, 1);
            break;
        case 1:
            p = new LongParm(1, 3, -10, 10);
            break;
        case 2:
            p = new SwitchParm(2, 0);
            break;
        case 3:
            p = new CStringParm(3, "initial");
            break;
        case 4: {
            FSSpec s{};
            p = new FileSpecParm(4, &s);
            break;
        }
        case 5:
            p = new BlobParm(5, blobSize);
            break;
        case 6:
            p = new FloatParm(6, 100, 20, 20000);
            break;
        default:
            return nullptr;
        }
        const char* names[] = {"Gain", "Steps", "Mode", "Text", "File", "Blob", "Freq"};
        p->SetParmName(names[i]);
        return p;
    }
};

} // namespace solvane_test
