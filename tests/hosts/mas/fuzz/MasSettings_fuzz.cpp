// libFuzzer target: the MAS settings reader of the adapter (with the test plug-in, which has a
// parameter of every kind). An input starting with "MASS" is a whole settings file read setting by
// setting; any other input is one setting: its first byte picks the ID, the rest are its bytes.
// Nothing may crash or read past a setting; a refused setting must leave the state as it was.
#include "MasFixturePlugin.h"

#include "platform/mas/sim/MasHost.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

extern "C" IMotuUnknown* MasKorrinPluginFactory(const MasBundle*, const MotuUUID*, int32_t);
extern "C" void MasKorrinUnloadFunction();

namespace
{
MasInstance* Instance()
{
    static MasHost host;
    static MasInstance* inst = [] {
        std::string error;
        host.Attach(MasKorrinPluginFactory, MasKorrinUnloadFunction,
                    std::filesystem::temp_directory_path() / "mas-fuzz", &error);
        auto* made = new MasInstance(host, 1, 64);
        made->Make(&error);
        made->MakeProc(&error);
        return made;
    }();
    return inst;
}

const MasSettingID kIDs[] = {0, 1, 2, 3, 4, 5, FourCC("byps"), FourCC("____"), 99};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MasInstance* inst = Instance();
    std::string error;
    MasStream stream;
    if (size >= 4 && std::memcmp(data, "MASS", 4) == 0) {
        if (!stream.Deserialize(std::vector<uint8_t>(data, data + size), &error)) return 0;
        inst->ReadSettings(stream, &error);
    } else if (size > 0) {
        const MasSettingID id = kIDs[data[0] % (sizeof kIDs / sizeof kIDs[0])];
        stream.Put(id, std::vector<uint8_t>(data + 1, data + size));
        MasStream before;
        inst->WriteSettings(&before, &error);
        if (!inst->ReadSetting(stream, id, &error)) {
            MasStream after;
            inst->WriteSettings(&after, &error);
            if (after.Serialize() != before.Serialize())
                __builtin_trap(); // a refused setting changed the state
        }
    }
    float in[64] = {}, out0[64], out1[64];
    const float* ins[] = {in, in};
    float* outs[] = {out0, out1};
    inst->RunSlice(ins, outs);
    return 0;
}
