// libFuzzer target over the VST dispatcher's two paths that take bytes from the host: a state chunk
// (effSetChunk, as a host restores a saved project) and a list of events (effProcessEvents). The
// instance is the phaser itself, switched on, and renders a block after each input. The first byte
// chooses the path; the rest is the chunk, or events of 32 bytes each (type, size, offset and data as
// the host would lay them out), at most 64.
#include "hosts/vst/VSTKorrinHost.h"

#include "framework/core/KorrinSettings.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

VstIntPtr Master(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetSampleRate:
        return 48000;
    default:
        return 0;
    }
}

struct Instance {
    std::unique_ptr<VSTKorrinHost> host = std::make_unique<VSTKorrinHost>(&Master);
    AEffect* effect = host->GetVSTEffect();
    std::vector<float> buffer = std::vector<float>(6 * 256);
    float* channels[6];

    Instance()
    {
        effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        for (int c = 0; c < 6; ++c)
            channels[c] = buffer.data() + 256 * c;
    }
    void Render() { effect->processReplacing(effect, channels, channels, 256); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    Instance instance;
    AEffect* effect = instance.effect;
    const uint8_t path = data[0] % 2;
    std::vector<uint8_t> rest(data + 1, data + size); // exactly sized: any over-read is caught
    if (path == 0) {
        effect->dispatcher(effect, effSetChunk, 0, VstIntPtr(rest.size()),
                           rest.empty() ? nullptr : rest.data(), 0.0f);
        void* chunk = nullptr;
        effect->dispatcher(effect, effGetChunk, 0, 0, &chunk, 0.0f);
    } else {
        const size_t count = std::min<size_t>(rest.size() / sizeof(VstEvent), 64);
        std::vector<VstEvent> events(count);
        if (count) std::memcpy(events.data(), rest.data(), count * sizeof(VstEvent));
        std::vector<uint8_t> list(sizeof(VstEvents) + count * sizeof(VstEvent*));
        auto* header = reinterpret_cast<VstEvents*>(list.data());
        header->numEvents = VstInt32(count);
        auto** pointers = reinterpret_cast<VstEvent**>(list.data() + offsetof(VstEvents, events));
        for (size_t i = 0; i < count; ++i)
            pointers[i] = &events[i];
        effect->dispatcher(effect, effProcessEvents, 0, 0, header, 0.0f);
    }
    instance.Render();
    return 0;
}
