// solvane-host: loads any deliverable through its format's simulated host.
//
//   solvane-host info BUNDLE
//       prints, as JSON, the format, the variants (inputs, outputs) and every public parameter.
//   solvane-host render BUNDLE --in IN --out OUT [--variant N] [--rate HZ] [--block N]
//                      [--set NAME=VALUE]... [--tempo BPM] [--state-in FILE] [--state-out FILE]
//       renders a sound file (WAV or AIFF) through the deliverable. --set takes the parameter's plain
//       value; --rate plays the file's samples at that rate (no resampling; default: the file's rate);
//       the output is aligned with the input (the plug-in's reported latency is compensated) and has
//       the variant's output channels. The state files hold the format's own state.
//   solvane-host snapshot BUNDLE --out FILE.png [--variant N] [--set NAME=VALUE]... [--state-in FILE]
//                            [--render IN]
//       draws the deliverable's editor offscreen as its format's host shows it and writes it as a PNG.
//   solvane-host snapshot ... for VST deliverables opens the editor on the X display (DISPLAY; Xvfb
//       will do) in a window of the host's, as a Linux VST host shows it, and reads its pixels back.
//   solvane-host edit BUNDLE [--in IN] [--variant N] [--seconds S] [--snapshot FILE.png]
//       opens the deliverable's editor in a window on the X display, with the sound file looped through
//       the process in real time (silence without one), until the window is closed, the program is
//       interrupted (SIGINT, SIGTERM) or S seconds have passed. --snapshot writes the window as shown
//       after its first half second.
//
// Exits non-zero with a message on standard error for any failure. Whatever a plug-in writes to
// standard output goes to standard error: standard output carries the tool's own output alone.
#include "PluginDriver.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t gQuit = 0;
void AskToQuit(int)
{
    gQuit = 1;
}

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The tool's own output: the process's standard output as it was when the tool started. Descriptor 1
// itself is pointed at standard error for good (see main), so that what the plug-ins print, at load
// time or later, neither mixes with this output nor is lost.
FILE* gOut = stdout;

void KeepStandardOutputForTheTool()
{
    std::fflush(stdout);
    const int own = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (own < 0) return; // no standard output to keep
    FILE* out = fdopen(own, "w");
    if (!out) {
        close(own);
        return;
    }
    // Without a standard error to take it, what the plug-ins print is thrown away rather than mixed in.
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) {
            if (null >= 0) close(null);
            std::fclose(out);
            return;
        }
        close(null);
    }
    gOut = out;
}

std::string JsonString(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// JSON has no infinity and no NaN: such a value is written as null.
std::string JsonNumber(double v)
{
    if (!std::isfinite(v)) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::unique_ptr<PluginDriver> Load(const std::string& bundle)
{
    std::string error;
    std::unique_ptr<PluginDriver> driver = LoadDeliverable(bundle, &error);
    if (!driver) throw Failure(error);
    return driver;
}

int Info(const std::string& bundle)
{
    std::unique_ptr<PluginDriver> driver = Load(bundle);
    std::vector<ParameterInfo> params = driver->Parameters();
    std::vector<VariantInfo> variants = driver->Variants();
    std::fprintf(gOut, "{\n  \"format\": %s,\n  \"variants\": [", JsonString(driver->Format()).c_str());
    for (size_t i = 0; i < variants.size(); ++i)
        std::fprintf(gOut, "%s{\"index\": %zu, \"inputs\": %d, \"outputs\": %d}", i ? ", " : "", i,
                     variants[i].inputs, variants[i].outputs);
    std::fprintf(gOut, "],\n  \"parameters\": [\n");
    for (size_t i = 0; i < params.size(); ++i) {
        const ParameterInfo& p = params[i];
        std::fprintf(gOut,
                     "    {\"index\": %d, \"name\": %s, \"minimum\": %s, \"maximum\": %s, \"default\": %s, "
                     "\"value_text\": %s}%s\n",
                     p.index, JsonString(p.name).c_str(), JsonNumber(p.minimum).c_str(),
                     JsonNumber(p.maximum).c_str(), JsonNumber(p.defaultValue).c_str(),
                     JsonString(p.valueText).c_str(), i + 1 < params.size() ? "," : "");
    }
    std::fprintf(gOut, "  ]\n}\n");
    if (std::fflush(gOut) != 0 || std::ferror(gOut)) throw Failure("cannot write the information");
    return 0;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw Failure("cannot write " + path);
}

struct Sound {
    int rate = 0;
    int channels = 0;
    std::vector<float> frames; // interleaved
};

Sound ReadSound(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw Failure("cannot read sound file " + path + ": " + sf_strerror(nullptr));
    Sound s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    s.frames.resize(size_t(info.frames) * size_t(info.channels));
    sf_count_t got = sf_readf_float(file, s.frames.data(), info.frames);
    sf_close(file);
    s.frames.resize(size_t(std::max<sf_count_t>(got, 0)) * size_t(s.channels));
    return s;
}

void WriteSound(const std::string& path, const Sound& s)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    int major = lower.size() > 5 && (lower.ends_with(".aif") || lower.ends_with(".aiff")) ? SF_FORMAT_AIFF
                                                                                          : SF_FORMAT_WAV;
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = s.channels;
    info.format = major | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw Failure("cannot write sound file " + path + ": " + sf_strerror(nullptr));
    sf_writef_float(file, s.frames.data(), sf_count_t(s.frames.size() / size_t(s.channels)));
    sf_close(file);
}

// --set NAME=VALUE, by the parameter's plain value.
void ApplySets(PluginDriver& driver, const std::vector<std::string>& sets)
{
    std::string error;
    std::vector<ParameterInfo> params = driver.Parameters();
    for (const std::string& set : sets) {
        size_t eq = set.find('=');
        if (eq == std::string::npos) throw Failure("--set takes NAME=VALUE, not '" + set + "'");
        std::string name = set.substr(0, eq);
        auto p = std::find_if(params.begin(), params.end(),
                              [&](const ParameterInfo& q) { return q.name == name; });
        if (p == params.end()) throw Failure("unknown parameter '" + name + "'");
        char* end = nullptr;
        double value = std::strtod(set.c_str() + eq + 1, &end);
        if (!end || *end || !std::isfinite(value)) throw Failure("--set " + name + " needs a finite number");
        if (!driver.SetParameter(p->index, value, &error)) throw Failure(name + ": " + error);
    }
}

// `loaded`: a driver already loaded (the snapshot's optional render), else the bundle is loaded here.
int Render(const std::string& bundle, const std::map<std::string, std::string>& options,
           const std::vector<std::string>& sets, PluginDriver* loaded = nullptr)
{
    auto option = [&](const char* name, const std::string& fallback) {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    };
    auto number = [&](const char* name, double fallback) {
        std::string text = option(name, "");
        if (text.empty()) return fallback;
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        if (!end || *end) throw Failure(std::string("--") + name + " needs a number, not '" + text + "'");
        return v;
    };
    std::string inPath = option("in", ""), outPath = option("out", "");
    if (inPath.empty() || outPath.empty()) throw Failure("render needs --in and --out");

    std::unique_ptr<PluginDriver> owned = loaded ? nullptr : Load(bundle);
    PluginDriver* driver = loaded ? loaded : owned.get();
    driver->SetOffline(options.count("offline") != 0);
    Sound in = ReadSound(inPath);
    // Checked before any conversion: a value outside the range must not reach an int.
    auto whole = [&](const char* name, double fallback, double lo, double hi) {
        const double v = number(name, fallback);
        if (!(v >= lo && v <= hi) || v != std::trunc(v))
            throw Failure(std::string("--") + name + " must be a whole number from " +
                          std::to_string(int(lo)) + " to " + std::to_string(int(hi)));
        return int(v);
    };
    const int variant = whole("variant", 0, 0, 1000);
    const double rate = number("rate", in.rate);
    if (!(rate >= 1000.0 && rate <= 1536000.0)) throw Failure("--rate must be from 1000 to 1536000 Hz");
    const int block = whole("block", 512, 1, 65536);
    const double tempo = number("tempo", 120.0);
    if (!(tempo >= 1.0 && tempo <= 1000.0)) throw Failure("--tempo must be from 1 to 1000 bpm");
    if (size_t(variant) >= driver->Variants().size())
        throw Failure("no variant " + std::to_string(variant) + " (the plug-in has " +
                      std::to_string(driver->Variants().size()) + ")");

    std::string stateIn = option("state-in", "");
    std::string error;
    if (!stateIn.empty() && !driver->LoadState(ReadBytes(stateIn), &error)) throw Failure(error);
    ApplySets(*driver, sets);
    if (!driver->Prepare(variant, rate, block, tempo, &error)) throw Failure(error);
    VariantInfo layout = driver->Variants().at(size_t(variant));
    // Variants() switched the plug-in through every layout; switch it on again for the chosen one.
    if (!driver->Prepare(variant, rate, block, tempo, &error)) throw Failure(error);

    const int latency = std::max(0, driver->Latency());
    const int maxChannels = 32;
    std::vector<std::vector<float>> inBuf(maxChannels, std::vector<float>(size_t(block))),
        outBuf(maxChannels, std::vector<float>(size_t(block)));
    float* ins[maxChannels];
    float* outs[maxChannels];
    for (int c = 0; c < maxChannels; ++c) {
        ins[c] = inBuf[c].data();
        outs[c] = outBuf[c].data();
    }
    const size_t inFrames = in.channels ? in.frames.size() / size_t(in.channels) : 0;
    Sound out;
    out.rate = int(rate);
    out.channels = layout.outputs;
    out.frames.reserve(inFrames * size_t(layout.outputs));
    size_t total = inFrames + size_t(latency);
    for (size_t done = 0; done < total;) {
        int n = int(std::min<size_t>(size_t(block), total - done));
        for (int c = 0; c < maxChannels; ++c) {
            // A file with fewer channels than the plug-in's inputs feeds its last channel to the rest.
            int source = std::min(c, in.channels - 1);
            for (int i = 0; i < n; ++i) {
                size_t f = done + size_t(i);
                inBuf[c][size_t(i)] =
                    f < inFrames && source >= 0 ? in.frames[f * size_t(in.channels) + size_t(source)] : 0.0f;
            }
        }
        driver->Render(ins, outs, n);
        for (int i = 0; i < n; ++i) {
            size_t f = done + size_t(i);
            if (f < size_t(latency)) continue;
            for (int c = 0; c < layout.outputs; ++c)
                out.frames.push_back(outBuf[c][size_t(i)]);
        }
        done += size_t(n);
    }
    WriteSound(outPath, out);
    std::string stateOut = option("state-out", "");
    if (!stateOut.empty()) WriteBytes(stateOut, driver->SaveState());
    return 0;
}

// The editor, after the state, the --set values and an optional render (whose sound is not kept).
int Snapshot(const std::string& bundle, std::map<std::string, std::string> options,
             const std::vector<std::string>& sets)
{
    auto it = options.find("out");
    if (it == options.end() || it->second.empty()) throw Failure("snapshot needs --out FILE.png");
    int variant = 0;
    if (auto v = options.find("variant"); v != options.end()) {
        char* end = nullptr;
        const long n = std::strtol(v->second.c_str(), &end, 10);
        if (!end || *end || n < 0 || n > 1000) throw Failure("--variant needs a small whole number");
        variant = int(n);
    }
    std::unique_ptr<PluginDriver> driver = Load(bundle);
    std::string error;
    const std::string png = it->second;
    if (auto render = options.find("render"); render != options.end()) {
        options["in"] = render->second;
        options["out"] = png + ".render.wav";
        Render(bundle, options, sets, driver.get());
        std::remove(options["out"].c_str());
    } else {
        if (auto state = options.find("state-in"); state != options.end())
            if (!driver->LoadState(ReadBytes(state->second), &error)) throw Failure(error);
        ApplySets(*driver, sets);
    }
    if (!driver->Snapshot(variant, png, &error)) throw Failure(error);
    return 0;
}

// The editor on the display, the sound (or silence) looped through the process in real time.
int Edit(const std::string& bundle, const std::map<std::string, std::string>& options)
{
    auto option = [&](const char* name) {
        auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    };
    std::signal(SIGINT, AskToQuit);
    std::signal(SIGTERM, AskToQuit);
    std::unique_ptr<PluginDriver> driver = Load(bundle);
    int variant = 0;
    if (!option("variant").empty()) {
        char* end = nullptr;
        const long n = std::strtol(option("variant").c_str(), &end, 10);
        if (!end || *end || n < 0 || n >= long(driver->Variants().size())) throw Failure("no such --variant");
        variant = int(n);
    }
    double seconds = -1.0;
    if (!option("seconds").empty()) {
        char* end = nullptr;
        seconds = std::strtod(option("seconds").c_str(), &end);
        if (!end || *end || !(seconds > 0.0 && seconds < 1e6))
            throw Failure("--seconds needs a positive number");
    }
    Sound in;
    in.rate = 48000;
    if (!option("in").empty()) in = ReadSound(option("in"));
    if (in.rate < 1000 || in.rate > 1536000) throw Failure("the sound file's rate is out of range");
    constexpr int kBlock = 512, kMaxChannels = 32;
    std::string error;
    if (!driver->Prepare(variant, in.rate, kBlock, 120.0, &error)) throw Failure(error);
    const std::string name = bundle.substr(bundle.find_last_of('/', bundle.size() - 2) + 1);
    if (!driver->OpenEditor(name, &error)) throw Failure(error);

    std::vector<std::vector<float>> inBuf(kMaxChannels, std::vector<float>(kBlock)),
        outBuf(kMaxChannels, std::vector<float>(kBlock));
    float* ins[kMaxChannels];
    float* outs[kMaxChannels];
    for (int c = 0; c < kMaxChannels; ++c) {
        ins[c] = inBuf[c].data();
        outs[c] = outBuf[c].data();
    }
    const size_t inFrames = in.channels ? in.frames.size() / size_t(in.channels) : 0;
    size_t played = 0, rendered = 0;
    const auto start = std::chrono::steady_clock::now();
    bool snapshotDone = option("snapshot").empty();
    int status = 0;
    while (!gQuit) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > 0 && elapsed >= seconds) break;
        // The process keeps up with the clock, a block at a time.
        while (double(rendered) < elapsed * in.rate) {
            for (int c = 0; c < kMaxChannels; ++c)
                for (int i = 0; i < kBlock; ++i) {
                    const size_t f = inFrames ? (played + size_t(i)) % inFrames : 0;
                    inBuf[c][size_t(i)] =
                        inFrames ? in.frames[f * size_t(in.channels) + size_t(std::min(c, in.channels - 1))]
                                 : 0.0f;
                }
            driver->Render(ins, outs, kBlock);
            played = inFrames ? (played + kBlock) % inFrames : 0;
            rendered += kBlock;
        }
        if (!driver->EditorIdle()) break; // the window was closed
        if (!snapshotDone && elapsed >= 0.5) {
            snapshotDone = true;
            if (!driver->WriteEditorPNG(option("snapshot"), &error)) {
                std::fprintf(stderr, "solvane-host: %s\n", error.c_str());
                status = 1;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    driver->CloseEditor();
    return status;
}

int Usage()
{
    std::fprintf(
        stderr,
        "usage: solvane-host info BUNDLE\n"
        "       solvane-host render BUNDLE --in IN --out OUT [--variant N] [--rate HZ] [--block N]\n"
        "                          [--set NAME=VALUE]... [--tempo BPM] [--state-in FILE] "
        "[--state-out FILE]\n"
        "       solvane-host snapshot BUNDLE --out FILE.png [--variant N] [--set NAME=VALUE]... "
        "[--state-in FILE] [--render IN]\n"
        "       solvane-host edit BUNDLE [--in IN] [--variant N] [--seconds S] [--snapshot FILE.png]\n"
        "       (render also takes --offline: the format's offline process)\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    KeepStandardOutputForTheTool();
    if (argc < 3) return Usage();
    std::string command = argv[1], bundle = argv[2];
    try {
        if (command == "info" && argc == 3) return Info(bundle);
        if (command != "render" && command != "snapshot" && command != "edit") return Usage();
        std::map<std::string, std::string> options;
        std::vector<std::string> sets;
        static const char* const kValued[] = {"in",        "out",    "variant", "rate",
                                              "block",     "set",    "tempo",   "state-in",
                                              "state-out", "render", "seconds", "snapshot"};
        for (int i = 3; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "--offline") {
                options["offline"] = "1";
                continue;
            }
            if (arg.rfind("--", 0) != 0 || i + 1 >= argc) return Usage();
            std::string name = arg.substr(2);
            if (std::find(std::begin(kValued), std::end(kValued), name) == std::end(kValued)) return Usage();
            if (name == "set")
                sets.push_back(argv[++i]);
            else
                options[name] = argv[++i];
        }
        if (command == "snapshot") return Snapshot(bundle, options, sets);
        if (command == "edit") return Edit(bundle, options);
        return Render(bundle, options, sets);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "solvane-host: %s\n", e.what());
        return 1;
    }
}
