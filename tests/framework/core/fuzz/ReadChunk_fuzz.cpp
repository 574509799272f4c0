// libFuzzer target: any bytes handed to ReadChunk, as a host's saved document would, applied to an
// instance with every kind of parameter. Then the state is written back out, which must not fail.
// Built once with a synthetic description holding one parameter of each kind, and once per plug-in
// (SOLVANE_FUZZ_PLUGIN) with that plug-in's own description and parameter set. With the environment
// variable SOLVANE_FUZZ_WRITE_SEED set to a path, the target writes its default state there and
// exits (how the seeds beside it were made).
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include <cstdio>
#include <cstdlib>

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "tests/support/AllKindsPlugIn.h"
#include "tools/support/TestHost.h"

namespace
{

KorrinPlugInInfo* MakeDescription()
{
#ifdef SOLVANE_FUZZ_PLUGIN
    return CreatePlugInDescription();
#else
    auto* info = new solvane_test::AllKindsInfo;
    info->blobSize = 100; // keeps every run's chunk small
    return info;
#endif
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* seed = std::getenv("SOLVANE_FUZZ_WRITE_SEED");
    if (!seed) return 0;
    TestHost host;
    KorrinSettings* s = host.Install(MakeDescription());
    std::vector<uint8_t> out(size_t(s->GetChunkSize()));
    void* p = out.data();
    const int32_t n = s->WriteChunk(&p, out.size());
    // Records as written, except that custom data (Drennic's 3.5 MB recording) keeps only its first
    // 64 bytes: a short, well-formed record that still reaches the parameter.
    std::vector<uint8_t> seedBytes;
    for (size_t at = 0; n > 0 && at + 76 <= size_t(n);) {
        uint32_t type, dataSize;
        std::memcpy(&type, out.data() + at + 68, 4);
        std::memcpy(&dataSize, out.data() + at + 72, 4);
        size_t payload = type == 1 || type == 2 || type == 3 ? 4 : type == 128 ? sizeof(FSSpec) : dataSize;
        if (type == 0 && dataSize == 0) break; // the zero tail
        size_t keep = type == 127 ? std::min<size_t>(payload, 64) : payload;
        if (at + 76 + payload > size_t(n)) break;
        const size_t start = seedBytes.size();
        seedBytes.insert(seedBytes.end(), out.data() + at, out.data() + at + 76 + keep);
        if (type == 127) {
            const uint32_t kept = uint32_t(keep);
            std::memcpy(seedBytes.data() + start + 72, &kept, 4);
        }
        at += 76 + payload;
    }
    FILE* f = std::fopen(seed, "wb");
    if (f) std::fwrite(seedBytes.data(), 1, seedBytes.size(), f);
    if (f) std::fclose(f);
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TestHost host;
    KorrinSettings* s = host.Install(MakeDescription());
    std::vector<uint8_t> copy(data, data + size); // exactly sized: any over-read is caught
    s->ReadChunk(copy.data(), int32_t(size));
    std::vector<uint8_t> out(size_t(s->GetChunkSize()));
    void* p = out.data();
    if (s->WriteChunk(&p, out.size()) != int32_t(out.size())) __builtin_trap();
    return 0;
}
