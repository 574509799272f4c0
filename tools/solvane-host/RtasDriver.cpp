// solvane-host's driver for Digidesign (RTAS/AS) deliverables, over the simulated host of
// platform/digidesign. The plug-in's layouts are its real-time types; parameters are its library
// controls, whose plain ranges the host knows only from their value texts, as a Digidesign host does.
#include "PluginDriver.h"

#include "platform/digidesign/sim/RtasHost.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace
{
// Maps a type's stem code to its channel count; some codes share a count (3 and 4 both give 4, 6
// and 7 give 6, 8 and 9 give 7), and any code outside 0..10 gives 0 channels.
int ChannelsOfStem(int32_t stem)
{
    switch (stem) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 4;
    case 5:
        return 5;
    case 6:
        return 6;
    case 7:
        return 6;
    case 8:
        return 7;
    case 9:
        return 7;
    case 10:
        return 8;
    default:
        return 0;
    }
}

// Holds one simulated host, the plug-in's non-AS types as the variants in host order, and one live
// instance. Prepare replaces that instance and carries its chunk across, so parameters and state
// set earlier survive the switch.
class RtasDriver : public PluginDriver
{
public:
    bool Load(const std::string& module, std::string* error)
    {
        // Only non-AS types become variants, so a variant index is a position in fTypes, not in
        // the host's full type list.
        if (!fHost.Load(module, error)) return false;
        for (const DgTypeInfo& t : fHost.Types())
            if (!t.isAS) fTypes.push_back(t);
        if (fTypes.empty()) {
            *error = module + " offers no real-time type";
            return false;
        }
        // An instance from the start, so parameters and state can be set before Prepare.
        fInstance = fHost.Instantiate(fTypes[0].typeID, 48000);
        if (!fInstance) {
            *error = module + ": the first type does not instantiate";
            return false;
        }
        return true;
    }

    std::string Format() const override { return "rtas"; }

    std::vector<VariantInfo> Variants() override
    {
        std::vector<VariantInfo> variants;
        for (const DgTypeInfo& t : fTypes)
            variants.push_back({ChannelsOfStem(t.inputStem), ChannelsOfStem(t.outputStem)});
        return variants;
    }

    std::vector<ParameterInfo> Parameters() override
    {
        std::vector<ParameterInfo> params;
        // Controls are numbered from 1 through NumControls inclusive; a control whose Info fails
        // is left out and leaves a gap in the indices.
        for (int32_t i = 1; i <= fInstance->NumControls(); ++i) {
            DgControlInfo info{};
            if (!fInstance->Info(i, &info)) continue;
            ParameterInfo p{};
            p.index = i;
            p.name = info.name;
            p.valueText = fInstance->ValueText(i, info.value);
            // A choice control is reported as indices 0..n-1. Its default is the position of the
            // choice whose text matches the default value's text, or 0 when none matches.
            if (const std::vector<Choice> choices = Choices(i); !choices.empty()) {
                p.minimum = 0;
                p.maximum = double(choices.size() - 1);
                p.defaultValue = ChoiceOf(choices, fInstance->ValueText(i, info.defaultValue));
            } else {
                // The plain range is read from the texts at both ends of the value range, so
                // minimum can exceed maximum when the texts fall as the value rises.
                p.minimum = Plain(i, INT32_MIN);
                p.maximum = Plain(i, INT32_MAX);
                p.defaultValue = Plain(i, info.defaultValue);
            }
            params.push_back(p);
        }
        return params;
    }

    // The control value whose text reads the plain value: a switch by its half, anything else by
    // bisection over the (monotonic) texts.
    bool SetParameter(int index, double plain, std::string* error) override
    {
        DgControlInfo info{};
        if (!fInstance->Info(index, &info)) {
            *error = "no control " + std::to_string(index);
            return false;
        }
        if (const std::vector<Choice> choices = Choices(index); !choices.empty()) {
            // Rounds to the nearest choice: 1.6 selects choice 2, and -0.4 rounds to zero and
            // selects choice 0.
            const double k = std::round(plain);
            if (k < 0 || k >= double(choices.size())) {
                *error = "choice " + std::to_string(plain) + " is outside 0.." +
                         std::to_string(choices.size() - 1);
                return false;
            }
            fInstance->Automate(index, choices[size_t(k)].value);
            return true;
        }
        const double lo = Plain(index, INT32_MIN), hi = Plain(index, INT32_MAX);
        if (plain < std::min(lo, hi) || plain > std::max(lo, hi)) {
            *error = "value " + std::to_string(plain) + " is outside " + std::to_string(lo) + ".." +
                     std::to_string(hi);
            return false;
        }
        int32_t value = 0;
        // Every value reads the same, so any value will do.
        if (lo == hi) {
            value = INT32_MIN;
        } else {
            // Bounds are kept in int64 so that a + (b - a) / 2 cannot overflow. Throughout, a
            // stays on the side short of plain and b on the far side, in the texts' direction;
            // about 32 halvings bring them next to each other.
            int64_t a = INT32_MIN, b = INT32_MAX;
            const bool rising = hi > lo;
            while (b - a > 1) {
                const int64_t m = a + (b - a) / 2;
                const double v = Plain(index, int32_t(m));
                if ((v < plain) == rising)
                    a = m;
                else
                    b = m;
            }
            // Picks whichever neighbour's text is closer to plain, and takes a on a tie.
            value = std::fabs(Plain(index, int32_t(a)) - plain) <= std::fabs(Plain(index, int32_t(b)) - plain)
                        ? int32_t(a)
                        : int32_t(b);
        }
        fInstance->Automate(index, value);
        return true;
    }

    std::vector<uint8_t> SaveState() override { return fInstance->SaveChunk(); }

    bool LoadState(const std::vector<uint8_t>& state, std::string* error) override
    {
        // A state under 56 bytes is rejected without reaching the plug-in.
        if (state.size() < 56) {
            *error = "the state file holds no chunk";
            return false;
        }
        // Any non-zero status from RestoreChunk counts as a refusal.
        if (fInstance->RestoreChunk(state) != 0) {
            *error = "the plug-in refused the chunk";
            return false;
        }
        return true;
    }

    void SetOffline(bool offline) override { fOffline = offline; }

    // A new instance of the variant's type (its AS type when offline), with the state so far.
    bool Prepare(int variant, double rate, int blockSize, double tempo, std::string* error) override
    {
        if (variant < 0 || variant >= int(fTypes.size())) {
            *error = "no variant " + std::to_string(variant) + " (the plug-in has " +
                     std::to_string(fTypes.size()) + ")";
            return false;
        }
        const VariantInfo layout = Variants()[size_t(variant)];
        uint32_t type = fTypes[size_t(variant)].typeID;
        if (fOffline) {
            if (layout.inputs != layout.outputs) {
                *error = "variant " + std::to_string(variant) +
                         " has no offline type (inputs differ from outputs)";
                return false;
            }
            // Keeps the top three bytes of the type ID and sets the low byte to 0x50 plus the
            // variant index, so type 0x12345601 at variant 2 becomes 0x12345652.
            type = (type & 0xFFFFFF00u) + 0x50 + uint32_t(variant);
        }
        // The chunk is taken from the old instance before anything changes. The old instance is
        // deleted only after the new one exists, so a refused type leaves the previous instance
        // and layout in place.
        const std::vector<uint8_t> state = fInstance->SaveChunk();
        fHost.maximumQuantum = blockSize;
        fHost.variableQuanta = true;
        // A tempo of 0 is passed when the caller reports none.
        fHost.transport = RtasHost::Transport{tempo > 0 ? tempo : 0.0, 0, true, true};
        int32_t status = 0;
        RtasHost::Instance* next =
            fHost.Instantiate(type, int32_t(std::lround(rate)), &status, fOffline ? layout.inputs : 0,
                              fOffline ? layout.outputs : 0);
        if (!next) {
            *error = "the plug-in refused the type (" + std::to_string(status) + ")";
            return false;
        }
        // The restore status is not checked here, unlike in LoadState.
        next->RestoreChunk(state);
        fHost.Delete(fInstance);
        fInstance = next;
        fLayout = layout;
        return true;
    }

    int Latency() override { return fInstance->Latency(); }

    void Render(float** inputs, float** outputs, int frames) override
    {
        // The real-time path uses fLayout, which stays {0, 0} until a Prepare succeeds.
        if (fOffline)
            fInstance->ProcessOffline(inputs, outputs, frames, false);
        else
            fInstance->RenderLong(inputs, fLayout.inputs, outputs, fLayout.outputs, frames);
    }

    // The view of the instance as it stands (the variant of a render, else the first type's).
    bool Snapshot(int, const std::string& png, std::string* error) override
    {
        // The variant argument is ignored. The view is always closed after drawing, whether or not
        // the PNG was written.
        fHost.UseSimulatedClock();
        if (!fInstance->OpenView()) {
            *error = "the plug-in has no view";
            return false;
        }
        fInstance->Idle();
        fInstance->Draw();
        const bool written = fInstance->WritePNG(png);
        fInstance->CloseView();
        if (!written) *error = "cannot write " + png;
        return written;
    }

private:
    // A named choice (a switch, an LFO shape...) and a control value in the middle of its run.
    struct Choice {
        std::string text;
        int32_t value;
    };

    double Plain(int32_t index, int32_t value)
    {
        // Reads the number at the start of the value's text; text with no leading number gives 0.
        return std::atof(fInstance->ValueText(index, value, 255).c_str());
    }

    // The texts of a control whose values are names, in order, found by walking its range; empty for a
    // numeric control.
    std::vector<Choice> Choices(int32_t index)
    {
        std::vector<Choice> choices;
        const std::string first = fInstance->ValueText(index, INT32_MIN, 255);
        char* end = nullptr;
        std::strtod(first.c_str(), &end);
        // A first text that begins with a number marks a numeric control, and no choices are
        // returned. An empty or non-numeric first text starts the walk.
        if (!first.empty() && end != first.c_str()) return choices;
        const int kProbes = 1024;
        int64_t runStart = INT32_MIN;
        std::string runText = first;
        // Probe k sits UINT32_MAX * k / 1024 above INT32_MIN, and the last probe is exactly
        // INT32_MAX. A run of equal texts is known only to that spacing.
        for (int k = 1; k <= kProbes; ++k) {
            const int64_t v =
                k == kProbes ? int64_t(INT32_MAX) : int64_t(INT32_MIN) + (int64_t(UINT32_MAX) * k) / kProbes;
            const std::string text = fInstance->ValueText(index, int32_t(v), 255);
            if (text != runText || k == kProbes) {
                // A run ends just before the probe whose text changed, or at the final probe.
                const int64_t runEnd = text != runText ? v - 1 : v;
                choices.push_back({runText, int32_t(runStart + (runEnd - runStart) / 2)});
                // A new text seen only at the final probe becomes a choice of its own, with value
                // INT32_MAX.
                if (text != runText && k == kProbes) choices.push_back({text, int32_t(v)});
                runStart = v;
                runText = text;
            }
        }
        return choices;
    }

    static double ChoiceOf(const std::vector<Choice>& choices, const std::string& text)
    {
        for (size_t k = 0; k < choices.size(); ++k)
            if (choices[k].text == text) return double(k);
        // Text that matches no choice gives index 0.
        return 0;
    }

    RtasHost fHost;
    std::vector<DgTypeInfo> fTypes;
    // Owned through fHost: freed with fHost.Delete, never with delete.
    RtasHost::Instance* fInstance = nullptr;
    VariantInfo fLayout{0, 0};
    bool fOffline = false;
};
} // namespace

namespace
{
// Modules that export the Digidesign library's entry.
std::unique_ptr<PluginDriver> LoadRtas(const std::string& module, std::string* error)
{
    // A module that does not open returns null with error untouched, so the remaining loaders
    // still get their turn.
    void* probe = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!probe) return nullptr;
    const bool isRtas = dlsym(probe, "NewMachOPlugIn") != nullptr;
    dlclose(probe);
    if (!isRtas) return nullptr;
    auto driver = std::make_unique<RtasDriver>();
    // A failed Load returns null with error set, which stops LoadDeliverable from trying any other
    // format.
    if (!driver->Load(module, error)) return nullptr;
    return driver;
}
// Built during static initialization, which appends LoadRtas to the list that DeliverableLoaders
// returns.
const RegisterDeliverableLoader kRtasLoader(LoadRtas);
} // namespace
