// libFuzzer target: any bytes handed to ReadChunk, as a host's saved document would, applied to an
// instance with every kind of parameter. Then the state is written back out, which must not fail.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "tests/support/TestHost.h"

namespace
{

struct Blob : CustomDataParm {
    unsigned char bytes[100] = {};
    explicit Blob(uint32_t id) : CustomDataParm(id) {}
    int32_t GetDataSize() override { return sizeof(bytes); }
    uint32_t GetCustomData(void* buffer, uint32_t& size) override
    {
        const uint32_t n = size < sizeof(bytes) ? size : uint32_t(sizeof(bytes));
        std::memcpy(buffer, bytes, n);
        return n;
    }
    void SetCustomData(const void* data, uint32_t size) override
    {
        std::memcpy(bytes, data, size < sizeof(bytes) ? size : sizeof(bytes));
    }
};

struct Info : KorrinPlugInInfo {
    int32_t GetNumParameters(int32_t) override { return 6; }
    KorrinParm* GetParameter(int32_t i) override
    {
        KorrinParm* p = nullptr;
        switch (i) {
        case 0:
            p = new FloatParm(0, 0.5f, 0, 1);
            break;
        case 1:
            p = new LongParm(1, 0, -5, 5);
            break;
        case 2:
            p = new CStringParm(2, "");
            break;
        case 3: {
            FSSpec s{};
            p = new FileSpecParm(3, &s);
            break;
        }
        case 4:
            p = new Blob(4);
            break;
        case 5:
            p = new SwitchParm(5, 0);
            break;
        default:
            return nullptr;
        }
        const char* names[] = {"A", "B", "C", "D", "E", "F"};
        p->SetParmName(names[i]);
        return p;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TestHost host;
    KorrinSettings* s = host.Install(new Info);
    std::vector<uint8_t> copy(data, data + size); // exactly sized: any over-read is caught
    s->ReadChunk(copy.data(), int32_t(size));
    std::vector<uint8_t> out(size_t(s->GetChunkSize()));
    void* p = out.data();
    if (s->WriteChunk(&p, out.size()) != int32_t(out.size())) __builtin_trap();
    return 0;
}
