// A two-in, two-out gain with one parameter, written straight against the binary interface so the
// host can be tested on its own. It echoes what it is told so the test can check the host's side.
#include "platform/vst/VstInterface.h"

#include <cstring>

namespace
{
// Plug-in state with the AEffect embedded, so the pointer handed to the host lives exactly as long
// as the Gain does; effect.object points back to it.
struct Gain {
    AEffect effect{};
    audioMasterCallback master = nullptr;
    float gain = 0.5f;
    float sampleRate = 0.0f;
    VstIntPtr blockSize = 0;
    int mainsOn = 0;
    // Stays -1 until the plug-in is switched on, and remains -1 if the host gives no time info.
    double lastPpq = -1.0;
    int midiCount = 0;
    // The buffer returned by effGetChunk; it stays valid until the next request or effClose.
    unsigned char chunk[4]{};
};

Gain* Of(AEffect* e)
{
    return static_cast<Gain*>(e->object);
}

VstIntPtr Dispatcher(AEffect* e, VstInt32 op, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Gain* g = Of(e);
    switch (op) {
    case effClose:
        // Deletes the Gain along with the AEffect inside it, so the host must not use the effect
        // afterwards.
        delete g;
        return 0;
    case effSetSampleRate:
        g->sampleRate = opt;
        return 0;
    case effSetBlockSize:
        g->blockSize = value;
        return 0;
    case effMainsChanged:
        g->mainsOn = int(value);
        if (value) {
            // The plug-in asks the host for time info only when switching on.
            auto* t = reinterpret_cast<VstTimeInfo*>(g->master(e, audioMasterGetTime, 0, 0, nullptr, 0));
            g->lastPpq = t ? t->ppqPos : -1.0;
        }
        return 0;
    case effGetParamName:
        std::strcpy(static_cast<char*>(ptr), "Gain");
        return 0;
    case effProcessEvents: {
        auto* ev = static_cast<VstEvents*>(ptr);
        for (int i = 0; i < ev->numEvents; ++i)
            if (ev->events[i]->type == kVstMidiType) ++g->midiCount;
        return 1;
    }
    case effGetChunk: {
        std::memcpy(g->chunk, &g->gain, 4);
        *static_cast<void**>(ptr) = g->chunk;
        return 4;
    }
    case effSetChunk:
        // Only a four-byte chunk with data is taken; anything else leaves the gain unchanged but
        // still returns 1.
        if (value == 4 && ptr) std::memcpy(&g->gain, ptr, 4);
        return 1;
    case effGetVendorVersion: // the test reads back what the plug-in saw, one field per index
        switch (index) {
        case 0:
            return VstIntPtr(g->sampleRate);
        case 1:
            return g->blockSize;
        case 2:
            return g->mainsOn;
        case 3:
            // Scaled by 1000 and truncated, so a fractional position fits the integer return.
            return VstIntPtr(g->lastPpq * 1000);
        case 4:
            return g->midiCount;
        }
        return 0;
    }
    return 0;
}

void SetParameter(AEffect* e, VstInt32 index, float v)
{
    if (index != 0) return;
    Gain* g = Of(e);
    g->gain = v;
    // Reports each change to parameter 0 back to the host as automation, with the value in opt.
    g->master(e, audioMasterAutomate, 0, 0, nullptr, v);
}

float GetParameter(AEffect* e, VstInt32 index)
{
    return index == 0 ? Of(e)->gain : 0.0f;
}

void Replace(AEffect* e, float** in, float** out, VstInt32 n)
{
    Gain* g = Of(e);
    // Always processes two channels, whatever the host asked for. Each output sample is written
    // after its input at the same index is read, so in and out may be the same buffers.
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < n; ++i)
            out[c][i] = in[c][i] * g->gain;
}
} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback master)
{
    // A host answering version 0 gets nullptr before anything is allocated.
    if (master(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
    auto* g = new Gain;
    g->master = master;
    AEffect& e = g->effect;
    e.magic = kEffectMagic;
    e.dispatcher = Dispatcher;
    e.setParameter = SetParameter;
    e.getParameter = GetParameter;
    e.processReplacing = Replace;
    e.numParams = 1;
    e.numInputs = 2;
    e.numOutputs = 2;
    // Only processReplacing is provided, hence this flag.
    e.flags = effFlagsCanReplacing;
    e.object = g;
    e.uniqueID = 0x54657374;
    return &e;
}
