// Chunks from saved sessions, as the library hands them to a loaded deliverable: any bytes must leave
// the instance either restored or untouched, never read past the block.
#include "platform/digidesign/sim/RtasHost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
RtasHost::Instance* Instance()
{
    static RtasHost* host = [] {
        auto* h = new RtasHost;
        std::string error;
        if (!h->Load(QUINTAVEL_BUNDLE, &error)) std::abort();
        return h;
    }();
    static RtasHost::Instance* instance = host->Instantiate((0x5073437Au & 0xFFFFFF00u) + 0x32, 48000);
    if (!instance) std::abort();
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtasHost::Instance* p = Instance();
    std::vector<uint8_t> chunk(data, data + size);
    p->RestoreChunk(chunk);
    bool equal = false;
    p->CompareChunk(chunk, &equal);
    return 0;
}
