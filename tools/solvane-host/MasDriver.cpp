// solvane-host's driver for MAS deliverables, over the simulated MAS host of platform/mas.
//
// The effect is made when the host prepares a variant; settings given before that (a state file,
// --set) are kept as a settings stream and read into every effect made, state first.
#include "PluginDriver.h"

#include "platform/mas/sim/MasHost.h"
#include "platform/mas/MotuPublicObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

namespace
{
// Type codes of the two numeric public-setting kinds; settings of any other type are left out of
// Parameters and refused by SetParameter.
constexpr int32_t kMasFloatType = 12;
constexpr int32_t kMasLongType = 0;

// Adapts the simulated MAS host to the PluginDriver interface. Class-level queries go through
// fHost, while fInstance exists only after Make. Settings are kept in fState and fSets and
// replayed into each new instance, so they survive a change of variant, rate or block size.
class MasDriver : public PluginDriver
{
public:
    bool Load(const std::string& module, std::string* error) { return fHost.Load(module, error); }

    std::string Format() const override { return "mas"; }

    std::vector<VariantInfo> Variants() override
    {
        std::vector<VariantInfo> variants;
        IMasEffectClass* cls = fHost.Class();
        for (int32_t v = 0; v < cls->GetNumVariants(); ++v) {
            int32_t in = 0, out = 0;
            // If the surround-model call fills nothing, the counts stay 0.
            cls->GetSurroundModelInfo(cls->GetNthVariantID(v), &in, &out);
            variants.push_back({in, out});
        }
        return variants;
    }

    std::vector<ParameterInfo> Parameters() override
    {
        IMasEffectClass* cls = fHost.Class();
        std::vector<ParameterInfo> params;
        for (int32_t i = 0; i < cls->GetNumPublicSettings(); ++i) {
            const MasSettingID id = cls->GetPublicSettingID(i);
            MasString name;
            int32_t type = -1;
            uint32_t flags = 0;
            cls->GetPublicSettingInfo(id, &name, &type, &flags);
            if (type != kMasFloatType && type != kMasLongType) continue; // texts, files and data
            ParameterInfo p{};
            // The index handed out is the setting ID, not the position i, and SetParameter expects
            // that ID back.
            p.index = int(id);
            p.name = name.Get();
            double mid = 0;
            // The middle value is read only because the call requires it, and is discarded.
            cls->GetPublicSettingRange(id, &p.minimum, &p.maximum, &mid, &p.defaultValue);
            MasString text;
            // Current gives the live instance's value, or the range default before any instance
            // exists.
            cls->GetStringForValue(id, Current(id, type, p.defaultValue), &text);
            p.valueText = text.Get();
            params.push_back(p);
        }
        return params;
    }

    bool SetParameter(int index, double plain, std::string* error) override
    {
        IMasEffectClass* cls = fHost.Class();
        const MasSettingID id = MasSettingID(index);
        MasString name;
        int32_t type = -1;
        uint32_t flags = 0;
        cls->GetPublicSettingInfo(id, &name, &type, &flags);
        double min = 0, max = 0, mid = 0, def = 0;
        cls->GetPublicSettingRange(id, &min, &max, &mid, &def);
        // The bounds are ordered first because a range may run backwards: with min 10 and max -10,
        // the value 0 is accepted.
        if (!std::isfinite(plain) || plain < std::min(min, max) || plain > std::max(min, max)) {
            *error = "value " + std::to_string(plain) + " is outside " + std::to_string(min) + ".." +
                     std::to_string(max);
            return false;
        }
        // Both kinds are sent as 4 native-order bytes; a long setting is rounded first, so 2.5
        // becomes 3.
        std::vector<uint8_t> bytes(4);
        if (type == kMasFloatType) {
            const float v = float(plain);
            std::memcpy(bytes.data(), &v, 4);
        } else if (type == kMasLongType) {
            const int32_t v = int32_t(std::lround(plain));
            std::memcpy(bytes.data(), &v, 4);
        } else {
            *error = "not a number setting";
            return false;
        }
        // Kept even when no instance exists, so the next Make applies it after any state.
        fSets.Put(id, bytes);
        if (fInstance) {
            // Only this one setting is streamed into the live instance, leaving its other settings
            // as they are.
            MasStream one;
            one.Put(id, bytes);
            if (!fInstance->ReadSetting(one, id, error)) return false;
        }
        return true;
    }

    std::vector<uint8_t> SaveState() override
    {
        std::string error;
        // With no instance yet, variant 0 is built at 44100 Hz, 256 frames and 120 BPM, and that
        // instance stays as fInstance; any failure yields an empty vector.
        if (!fInstance && !Make(0, 44100.0, 256, 120.0, &error)) return {};
        MasStream stream;
        if (!fInstance->WriteSettings(&stream, &error)) return {};
        return stream.Serialize();
    }

    bool LoadState(const std::vector<uint8_t>& state, std::string* error) override
    {
        MasStream stream;
        if (!stream.Deserialize(state, error)) return false;
        // Checked on a scratch effect first, so a file the plug-in refuses changes nothing.
        MasInstance scratch(fHost, 0, 256);
        if (!scratch.Make(error, "State check") || !scratch.ReadSettings(stream, error)) return false;
        // Stored only after the scratch effect accepted it, and then applied to the live instance,
        // if there is one.
        fState = std::move(stream);
        fHaveState = true;
        return !fInstance || fInstance->ReadSettings(fState, error);
    }

    bool Prepare(int variant, double rate, int blockSize, double tempo, std::string* error) override
    {
        if (variant < 0 || variant >= fHost.Class()->GetNumVariants()) {
            *error = "no variant " + std::to_string(variant) + " (the plug-in has " +
                     std::to_string(fHost.Class()->GetNumVariants()) + ")";
            return false;
        }
        return Make(variant, rate, blockSize, tempo, error);
    }

    // Reports 0 until an instance with a processor exists.
    int Latency() override { return fInstance && fInstance->proc ? int(fInstance->proc->GetLatency()) : 0; }

    // A host call of fewer frames than a slice (the last of a file) is padded with silence.
    void Render(float** inputs, float** outputs, int frames) override
    {
        if (!fInstance || frames <= 0) return;
        // The slice is the block size Make gave the instance.
        const uint32_t slice = fInstance->GetSamplesPerBuffer();
        const int32_t in = fInstance->Inputs(), out = fInstance->Outputs();
        // A call of exactly one slice runs on the host's own buffers without copying.
        if (uint32_t(frames) == slice) {
            fInstance->RunSlice(inputs, outputs);
            return;
        }
        // Otherwise the input goes into zero-filled slice buffers; with a slice of 256 and 100
        // frames, 100 samples are copied, 156 stay silent, and the first 100 outputs are copied
        // back.
        std::vector<std::vector<float>> ib(size_t(in), std::vector<float>(slice, 0.0f));
        std::vector<std::vector<float>> ob(size_t(out), std::vector<float>(slice, 0.0f));
        std::vector<const float*> ip;
        std::vector<float*> op;
        for (int32_t c = 0; c < in; ++c) {
            // At most one slice of frames is copied in and out.
            std::copy(inputs[c], inputs[c] + std::min<uint32_t>(uint32_t(frames), slice),
                      ib[size_t(c)].begin());
            ip.push_back(ib[size_t(c)].data());
        }
        for (auto& b : ob)
            op.push_back(b.data());
        fInstance->RunSlice(ip.data(), op.data());
        for (int32_t c = 0; c < out; ++c)
            std::copy(ob[size_t(c)].begin(),
                      ob[size_t(c)].begin() + std::min<uint32_t>(uint32_t(frames), slice), outputs[c]);
    }

    bool Snapshot(int variant, const std::string& png, std::string* error) override
    {
        // A missing instance or a different variant is replaced by a new one at 44100 Hz, 256
        // frames and 120 BPM, which then becomes the live instance.
        if (!fInstance || fInstance->variant != variant)
            if (!Prepare(variant, 44100.0, 256, 120.0, error)) return false;
        if (!fInstance->OpenPane(error)) return false;
        // Three idle passes run before the pane is drawn.
        for (int tick = 0; tick < 3; ++tick)
            MotuPublicObjects::RunIdleChores();
        fInstance->DrawPane();
        if (fInstance->hostingPane->WritePNG(png.c_str()) != noErr) {
            *error = "cannot write " + png;
            return false;
        }
        return true;
    }

private:
    // Reads a live value by writing out all of the instance's settings and finding this ID; a
    // failed write, a missing ID or a payload that is not 4 bytes gives the fallback.
    double Current(MasSettingID id, int32_t type, double fallback)
    {
        if (!fInstance) return fallback;
        MasStream stream;
        std::string error;
        if (!fInstance->WriteSettings(&stream, &error)) return fallback;
        const MasStream::Setting* s = stream.Find(id);
        if (!s || s->bytes.size() != 4) return fallback;
        if (type == kMasFloatType) {
            float v;
            std::memcpy(&v, s->bytes.data(), 4);
            return v;
        }
        int32_t v;
        std::memcpy(&v, s->bytes.data(), 4);
        return v;
    }

    // The old instance is dropped first and the engine's sample rate set and announced before the
    // new one is built. If Make or MakeProc fails, nothing is left behind. The state is read
    // before the --set values, so those win.
    bool Make(int variant, double rate, int blockSize, double tempo, std::string* error)
    {
        fInstance.reset();
        MasEngine::SetSampleRate(rate);
        fHost.SendChanged(kMasSampleRateChanged);
        fInstance = std::make_unique<MasInstance>(fHost, variant, uint32_t(blockSize));
        // A tempo of zero or less is stored as 0.
        fInstance->tempo = tempo > 0 ? tempo : 0.0;
        fInstance->playing = true;
        if (!fInstance->Make(error) || !fInstance->MakeProc(error)) {
            fInstance.reset();
            return false;
        }
        if (fHaveState && !fInstance->ReadSettings(fState, error)) return false;
        return fInstance->ReadSettings(fSets, error);
    }

    MasHost fHost;
    std::unique_ptr<MasInstance> fInstance;
    MasStream fState; // a state file, read into every new effect
    // Tells an empty stream apart from a state file never loaded.
    bool fHaveState = false;
    MasStream fSets; // --set values, read after the state
};

// Same probe as LoadAu: null with error untouched means the module is not MAS; null with error
// filled means it failed to load.
std::unique_ptr<PluginDriver> LoadMas(const std::string& module, std::string* error)
{
    void* probe = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!probe) return nullptr; // the generic loader reports it
    const bool isMas = dlsym(probe, "MasKorrinPluginFactory") != nullptr;
    dlclose(probe);
    if (!isMas) return nullptr;
    auto driver = std::make_unique<MasDriver>();
    if (!driver->Load(module, error)) {
        if (error->empty()) *error = "cannot load " + module;
        return nullptr;
    }
    return driver;
}

// Registers the loader during static initialization.
const RegisterDeliverableLoader kMasLoader(LoadMas);
} // namespace
