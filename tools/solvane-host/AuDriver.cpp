// solvane-host's driver for Audio Unit deliverables, over the simulated AU host of platform/audiounit.
//
// The state is the unit's class-info dictionary written as an XML property list, which a person can
// read and edit; parameters are addressed by their unit parameter ID (the plug-in's parameter ID).
#include "PluginDriver.h"

#include "platform/audiounit/sim/AuHost.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>

namespace
{

// Adapts the simulated AU host to the PluginDriver interface. Parameter indexes are unit parameter
// IDs cast to int. Prepare records the rate that Latency uses to turn seconds into frames, and the
// variant that Snapshot compares against.
class AuDriver : public PluginDriver
{
public:
    // Not part of the driver interface; LoadAu calls it once, before handing the driver out.
    bool Open(const std::string& module, std::string* error) { return fHost.Open(module, error); }

    std::string Format() const override { return "au"; }

    std::vector<VariantInfo> Variants() override
    {
        std::vector<VariantInfo> variants;
        // Each channel configuration becomes one variant, in the host's order, so the variant
        // number given to Prepare is a position in this list.
        for (const AUChannelInfo& c : fHost.ChannelConfigurations())
            variants.push_back({c.inChannels, c.outChannels});
        return variants;
    }

    std::vector<ParameterInfo> Parameters() override
    {
        std::vector<ParameterInfo> params;
        for (AudioUnitParameterID id : fHost.ParameterList()) {
            AudioUnitParameterInfo info{};
            ParameterInfo p{};
            // A parameter whose info query fails is skipped, so the result can be shorter than the
            // ID list.
            if (fHost.ParameterInfo(id, &info, &p.name) != noErr) continue;
            p.index = int(id);
            p.minimum = info.minValue;
            p.maximum = info.maxValue;
            // The default reported is the unit's current value, so after a SetParameter it shows
            // the new value rather than a declared default.
            p.defaultValue = fHost.Get(id);
            fHost.StringFromValue(id, nullptr, &p.valueText);
            params.push_back(p);
        }
        return params;
    }

    bool SetParameter(int index, double plain, std::string* error) override
    {
        AudioUnitParameterInfo info{};
        // A negative index is refused before the cast, which would otherwise wrap it to a large
        // unsigned ID.
        if (index < 0 || fHost.ParameterInfo(AudioUnitParameterID(index), &info) != noErr) {
            *error = "no parameter " + std::to_string(index);
            return false;
        }
        // The range is inclusive and NaN is caught by isfinite, since comparisons with NaN are
        // false; with 0..1, 1.0 passes and 1.01 fails.
        if (!std::isfinite(plain) || plain < info.minValue || plain > info.maxValue) {
            *error = "value " + std::to_string(plain) + " is outside " + std::to_string(info.minValue) +
                     ".." + std::to_string(info.maxValue);
            return false;
        }
        // The value is narrowed to float, the unit's parameter type.
        const OSStatus status = fHost.Set(AudioUnitParameterID(index), float(plain));
        if (status != noErr) *error = "the unit refused the value (" + std::to_string(status) + ")";
        return status == noErr;
    }

    std::vector<uint8_t> SaveState() override
    {
        OSStatus status = noErr;
        return fHost.SaveStateXML(&status);
    }

    bool LoadState(const std::vector<uint8_t>& state, std::string* error) override
    {
        // Only the invalid-property-value status is reported as a malformed file; any other
        // failure shows the raw status.
        const OSStatus status = fHost.RestoreStateXML(state);
        if (status == noErr) return true;
        *error = status == kAudioUnitErr_InvalidPropertyValue
                     ? "the state file is not an XML property list"
                     : "the unit refused the state (" + std::to_string(status) + ")";
        return false;
    }

    bool Prepare(int variant, double rate, int blockSize, double tempo, std::string* error) override
    {
        // The variant list is rebuilt from the host on every call rather than cached.
        std::vector<VariantInfo> variants = Variants();
        if (variant < 0 || variant >= int(variants.size())) {
            *error = "no variant " + std::to_string(variant) + " (the plug-in has " +
                     std::to_string(variants.size()) + ")";
            return false;
        }
        // Audio Units accept a stream format and maximum frame count only while uninitialized, so
        // a prepared unit is taken down first.
        fHost.Uninitialize();
        // The transport is reset to defaults so nothing from an earlier Prepare carries over.
        fHost.transport = AuHost::Transport{};
        fHost.transport.hasBeatAndTempo = tempo > 0;
        // A tempo of zero or less means none: the beat-and-tempo flag is cleared and 120 fills the
        // field.
        fHost.transport.tempo = tempo > 0 ? tempo : 120.0;
        fHost.transport.playing = true;
        fHost.transport.changed = true;
        OSStatus status = fHost.SetFormat(UInt32(variants[size_t(variant)].inputs),
                                          UInt32(variants[size_t(variant)].outputs), rate);
        // Each step runs only if the one before succeeded, and the first failing status is the one
        // reported.
        if (status == noErr) status = fHost.SetMaxFrames(UInt32(blockSize));
        if (status == noErr) status = fHost.Initialize();
        if (status != noErr) {
            *error = "the unit does not start (" + std::to_string(status) + ")";
            return false;
        }
        // Rate and variant change only on success, so a failed Prepare leaves the previous ones in
        // place.
        fRate = rate;
        fVariant = variant;
        return true;
    }

    // The host gives latency in seconds; 0.005 s at a rate of 48000 rounds to 240 frames.
    int Latency() override { return int(std::lround(fHost.Latency() * fRate)); }

    void Render(float** inputs, float** outputs, int frames) override
    {
        fHost.Render(inputs, outputs, UInt32(frames));
    }

    bool Snapshot(int variant, const std::string& png, std::string* error) override
    {
        // fVariant starts at -1, so the first Snapshot always prepares, using 44100 Hz, 512 frames
        // and 120 BPM.
        if (fVariant != variant && !Prepare(variant, 44100.0, 512, 120.0, error)) return false;
        const OSStatus status = fHost.OpenView();
        if (status != noErr) {
            *error = "the view does not open (" + std::to_string(status) + ")";
            return false;
        }
        // Half a second of simulated clock, so the view's first idle passes run before it is
        // drawn.
        fHost.AdvanceClock(0.5); // the first idle passes
        const OSErr written = fHost.WriteViewPNG(png);
        // The view is closed whether or not the PNG was written.
        fHost.CloseView();
        if (written != noErr) *error = "cannot write " + png;
        return written == noErr;
    }

private:
    AuHost fHost;
    double fRate = 44100.0;
    int fVariant = -1;
};

// A null return with error untouched means the module is not an Audio Unit; a null return with
// error filled means it is one that failed to open.
std::unique_ptr<PluginDriver> LoadAu(const std::string& module, std::string* error)
{
    void* probe = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!probe) return nullptr; // the generic loader reports it
    const bool isAu = dlsym(probe, "KorrinAUBaseEntry") != nullptr;
    // The probe handle only checks for the entry symbol; Open loads the module again itself.
    dlclose(probe);
    if (!isAu) return nullptr;
    auto driver = std::make_unique<AuDriver>();
    if (!driver->Open(module, error)) {
        // Used when the host gave no message of its own.
        if (error->empty()) *error = "cannot open the audio unit in " + module;
        return nullptr;
    }
    return driver;
}

// Registers the loader during static initialization.
const RegisterDeliverableLoader kAuLoader(LoadAu);
} // namespace
