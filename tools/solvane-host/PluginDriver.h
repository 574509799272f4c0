// What solvane-host needs of a deliverable, whatever its format: the format's simulated host behind
// one small interface, so every command works the same for every format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VariantInfo {
    int inputs;
    int outputs;
};

struct ParameterInfo {
    int index;
    std::string name;
    double minimum;
    double maximum;
    double defaultValue;
    std::string valueText;
};

class PluginDriver
{
public:
    virtual ~PluginDriver() = default;

    virtual std::string Format() const = 0;
    virtual std::vector<VariantInfo> Variants() = 0;
    virtual std::vector<ParameterInfo> Parameters() = 0;
    // Sets a parameter by its plain value (in its own range, not normalised).
    virtual bool SetParameter(int index, double plain, std::string* error) = 0;
    // The format's own state, as its host saves it.
    virtual std::vector<uint8_t> SaveState() = 0;
    virtual bool LoadState(const std::vector<uint8_t>& state, std::string* error) = 0;
    // Switches the plug-in on for a variant at a rate and block size, with the transport playing at a
    // tempo (0: the host reports no tempo).
    virtual bool Prepare(int variant, double rate, int blockSize, double tempo, std::string* error) = 0;
    virtual int Latency() = 0;
    virtual void Render(float** inputs, float** outputs, int frames) = 0;
    // Renders through the format's offline process where it has one (set before Prepare).
    virtual void SetOffline(bool) {}
    // The editor on the X display (DISPLAY) in a top-level window of the host's, as its host shows it.
    virtual bool OpenEditor(const std::string& title, std::string* error)
    {
        (void)title;
        *error = Format() + " deliverables have no editor on a display here";
        return false;
    }
    // Gives the open editor idle and reads the window's events; false once the window was closed.
    virtual bool EditorIdle() { return false; }
    // The open editor's window as the display shows it, as a PNG.
    virtual bool WriteEditorPNG(const std::string& png, std::string* error)
    {
        (void)png;
        *error = "no editor is open";
        return false;
    }
    virtual void CloseEditor() {}
    // Draws the editor of the variant offscreen, as its host shows it, and writes it as a PNG.
    virtual bool Snapshot(int variant, const std::string& png, std::string* error)
    {
        (void)variant;
        (void)png;
        *error = Format() + " deliverables have no editor snapshot here";
        return false;
    }
};

// Each format's driver file may register a loader for its modules: given a module path, it returns a
// driver, or null leaving `error` alone when the module is not of its format (and null with `error`
// set when it is but cannot be loaded). LoadDeliverable asks the registered loaders first.
using DeliverableLoader = std::unique_ptr<PluginDriver> (*)(const std::string& module, std::string* error);
struct RegisterDeliverableLoader {
    explicit RegisterDeliverableLoader(DeliverableLoader loader);
};
std::vector<DeliverableLoader>& DeliverableLoaders();

// Loads the deliverable at `path` (a bundle folder or its module) through its format's host; null and
// an error text when it cannot.
std::unique_ptr<PluginDriver> LoadDeliverable(const std::string& path, std::string* error);
