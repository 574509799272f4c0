// solvane-host's driver for VST 2 deliverables, over the VST host of platform/vst.
#include "PluginDriver.h"

#include "platform/vst/sim/VstEditorWindow.h"
#include "platform/vst/sim/VstHost.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <thread>

namespace
{
// Full parameter names from the plug-in's own state chunk: records of a 64-byte name, then ID,
// type and size (native byte order), then the value. The VST interface itself offers only 8 characters.
std::map<int, std::string> NamesFromChunk(const std::vector<uint8_t>& chunk)
{
    std::map<int, std::string> names;
    size_t at = 0;
    while (chunk.size() - at >= 76) {
        char name[65] = {};
        std::memcpy(name, chunk.data() + at, 64);
        uint32_t id, size;
        std::memcpy(&id, chunk.data() + at + 64, 4);
        std::memcpy(&size, chunk.data() + at + 72, 4);
        if (size > chunk.size() - at - 76) break;
        // The chunk's size counts a record it never writes (zeros): keep the first name of an ID.
        if (name[0] && !names.count(int(id))) names[int(id)] = name;
        at += 76 + size;
    }
    return names;
}

class VstDriver : public PluginDriver
{
public:
    bool Load(const std::string& module, std::string* error) { return fHost.Load(module, error); }

    std::string Format() const override { return "vst"; }

    std::vector<VariantInfo> Variants() override
    {
        // The VST interface has no list of layouts: offer each arrangement and keep those the
        // plug-in takes as they are (its pins then report the arranged counts).
        std::vector<VariantInfo> variants;
        AEffect* e = fHost.Effect();
        for (int in = e->numInputs == 0 ? 0 : 1; in <= e->numInputs; ++in)
            for (int out = 1; out <= e->numOutputs; ++out)
                if (Accepts(in, out)) variants.push_back({in, out});
        return variants;
    }

    std::vector<ParameterInfo> Parameters() override
    {
        AEffect* e = fHost.Effect();
        std::map<int, std::string> names = NamesFromChunk(fHost.GetChunk());
        std::vector<ParameterInfo> params;
        for (int i = 0; i < e->numParams; ++i) {
            ParameterInfo p{};
            p.index = i;
            p.name = names.count(i) ? names[i] : fHost.ParamText(effGetParamName, i);
            float current = fHost.GetParameter(i);
            p.valueText = fHost.ParamText(effGetParamDisplay, i);
            Range(i, &p.minimum, &p.maximum);
            p.defaultValue = p.minimum + (p.maximum - p.minimum) * current;
            VstParameterProperties props{};
            if (fHost.Dispatch(effGetParameterProperties, i, 0, &props) &&
                (props.flags & kVstParameterUsesIntegerMinMax))
                p.defaultValue = std::round(p.defaultValue);
            params.push_back(p);
        }
        return params;
    }

    bool SetParameter(int index, double plain, std::string* error) override
    {
        double min, max;
        Range(index, &min, &max);
        if (!(plain >= std::min(min, max) && plain <= std::max(min, max))) {
            *error = "value " + std::to_string(plain) + " is outside " + std::to_string(min) + ".." +
                     std::to_string(max);
            return false;
        }
        double n = max != min ? (plain - min) / (max - min) : 0.0;
        VstParameterProperties props{};
        // Integer parameters map n to trunc(min + (max - min + 0.5) n): aim at the middle of the step.
        if (fHost.Dispatch(effGetParameterProperties, index, 0, &props) &&
            (props.flags & kVstParameterUsesIntegerMinMax) && max != min)
            n = (std::round(plain) - min + 0.25) / (max - min + 0.5);
        fHost.SetParameter(index, float(n));
        return true;
    }

    std::vector<uint8_t> SaveState() override { return fHost.GetChunk(); }

    bool LoadState(const std::vector<uint8_t>& state, std::string* error) override
    {
        if (state.empty()) {
            *error = "the state file is empty";
            return false;
        }
        // The format answers nothing about a chunk; a chunk the plug-in refused leaves its state as it
        // was, which is how a refusal shows.
        const std::vector<uint8_t> before = fHost.GetChunk();
        fHost.SetChunk(state);
        const std::vector<uint8_t> after = fHost.GetChunk();
        if (after != state && after == before) {
            *error = "the plug-in refused the state file (not a state of this plug-in, or damaged)";
            return false;
        }
        return true;
    }

    bool Prepare(int variant, double rate, int blockSize, double tempo, std::string* error) override
    {
        std::vector<VariantInfo> variants = Variants();
        if (variant < 0 || variant >= int(variants.size())) {
            *error = "no variant " + std::to_string(variant) + " (the plug-in has " +
                     std::to_string(variants.size()) + ")";
            return false;
        }
        fHost.sampleRate = rate;
        fHost.blockSize = blockSize;
        fHost.transport = VstHost::Transport{};
        fHost.transport.playing = true;
        fHost.transport.transportChanged = true;
        fHost.transport.tempo = tempo > 0 ? tempo : 0.0;
        if (tempo <= 0) fHost.transport.validFlags &= ~kVstTempoValid;
        fHost.Start(variants[variant].inputs, variants[variant].outputs);
        return true;
    }

    int Latency() override { return fHost.Effect()->initialDelay; }

    bool OpenEditor(const std::string& title, std::string* error) override
    {
        if (!std::getenv("DISPLAY")) {
            *error = "no X display: DISPLAY is not set (run under Xvfb, e.g. xvfb-run)";
            return false;
        }
        return fEditor.Open(fHost, title, error);
    }

    bool EditorIdle() override
    {
        fEditor.Idle();
        return fEditor.WantsToStay();
    }

    bool WriteEditorPNG(const std::string& png, std::string* error) override
    {
        fEditor.Sync();
        return fEditor.WritePNG(png, error);
    }

    void CloseEditor() override { fEditor.Close(); }

    // The editor opened on the display, given idle for a few of its 50 ms idle periods, read back.
    bool Snapshot(int variant, const std::string& png, std::string* error) override
    {
        if (variant != 0 && !Prepare(variant, 48000.0, 512, 120.0, error)) return false;
        if (!OpenEditor("snapshot", error)) return false;
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            EditorIdle();
        }
        const bool written = WriteEditorPNG(png, error);
        CloseEditor();
        return written;
    }

    void Render(float** inputs, float** outputs, int frames) override
    {
        fHost.Render(inputs, outputs, frames);
    }

private:
    bool Accepts(int in, int out)
    {
        fHost.Start(in, out);
        VstPinProperties ip{}, op{};
        fHost.Dispatch(effGetInputProperties, 0, 0, &ip);
        fHost.Dispatch(effGetOutputProperties, 0, 0, &op);
        fHost.Stop();
        auto count = [](VstInt32 type) {
            switch (type) {
            case kSpeakerArrMono:
                return 1;
            case kSpeakerArrStereo:
                return 2;
            case kSpeakerArr40Music:
                return 4;
            case kSpeakerArr50:
                return 5;
            case kSpeakerArr51:
                return 6;
            default:
                return -1;
            }
        };
        return count(ip.arrangementType) == (in == 0 ? -1 : in) && count(op.arrangementType) == out;
    }

    // The plain range: from the integer properties, else from the value texts at both ends.
    void Range(int index, double* min, double* max)
    {
        VstParameterProperties props{};
        if (fHost.Dispatch(effGetParameterProperties, index, 0, &props) &&
            (props.flags & kVstParameterUsesIntegerMinMax)) {
            *min = props.minInteger;
            *max = props.maxInteger;
            return;
        }
        float saved = fHost.GetParameter(index);
        fHost.SetParameter(index, 0.0f);
        *min = std::atof(fHost.ParamText(effGetParamDisplay, index).c_str());
        fHost.SetParameter(index, 1.0f);
        *max = std::atof(fHost.ParamText(effGetParamDisplay, index).c_str());
        fHost.SetParameter(index, saved);
    }

    VstHost fHost;
    VstEditorWindow fEditor; // after the host: closed before the plug-in is
};

std::string ModuleOf(const std::string& path)
{
    // A bundle folder build/bundles/<name>/ holds <name>.so; a file is taken as the module itself.
    if (!std::filesystem::is_directory(path)) return path;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    return folder + "/" + name + ".so";
}
} // namespace

std::vector<DeliverableLoader>& DeliverableLoaders()
{
    static std::vector<DeliverableLoader> loaders;
    return loaders;
}

RegisterDeliverableLoader::RegisterDeliverableLoader(DeliverableLoader loader)
{
    DeliverableLoaders().push_back(loader);
}

std::unique_ptr<PluginDriver> LoadDeliverable(const std::string& path, std::string* error)
{
    std::string module = ModuleOf(path);
    for (DeliverableLoader loader : DeliverableLoaders()) {
        error->clear();
        if (std::unique_ptr<PluginDriver> driver = loader(module, error)) return driver;
        if (!error->empty()) return nullptr;
    }
    void* probe = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!probe) {
        *error = std::string("cannot load ") + module + ": " + dlerror();
        return nullptr;
    }
    bool isVst = dlsym(probe, "VSTPluginMain") != nullptr;
    dlclose(probe);
    if (isVst) {
        auto driver = std::make_unique<VstDriver>();
        if (!driver->Load(module, error)) return nullptr;
        return driver;
    }
    *error = module + " is not a deliverable of a format this host knows";
    return nullptr;
}
