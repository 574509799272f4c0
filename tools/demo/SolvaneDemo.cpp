// The demo program: renders generated test signals through the deliverables and writes the results
// as WAV files into <output>/sounds/.
//
// For now it runs the test plug-in bundle (a pass-through with a gain and the gain control) through
// the test host, mono and stereo. Each demo step is one function in the table at the bottom; a step
// that fails prints why and the program goes on with the next one, returning 1 at the end.
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tools/support/testplug/TestPlugEntry.h"
#include "tools/demo/WavWriter.h"

namespace
{

struct Paths {
    std::string build;
    std::string out;
};

constexpr int kRate = 48000;

// Two noise bursts (the second louder than the gain control's threshold), then a rising sine sweep.
std::vector<std::vector<float>> TestSignal(int channels, double seconds)
{
    const size_t frames = size_t(seconds * kRate);
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(frames, 0.0f));
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        for (int c = 0; c < channels; ++c) {
            float v = 0.0f;
            if (t < 0.4)
                v = 0.3f * noise(rng);
            else if (t >= 0.8 && t < 1.2)
                v = 0.9f * noise(rng);
            else if (t >= 1.6) {
                // 40 Hz to 16 kHz, exponential, a little later on the right channel.
                const double ts = t - 1.6 - 0.002 * c, len = seconds - 1.6;
                const double k = std::log(16000.0 / 40.0) / len;
                v = ts > 0 ? float(0.4 * std::sin(2 * pi * 40.0 * (std::exp(k * ts) - 1.0) / k)) : 0.0f;
            }
            out[size_t(c)][i] = v;
        }
    }
    return out;
}

struct TestPlugBundle {
    void* handle = nullptr;
    TestPlugCreateFn create = nullptr;
    TestPlugDestroyFn destroy = nullptr;
    TestPlugProcessFn process = nullptr;
    TestPlugSetParameterFn set = nullptr;
    TestPlugCountFn latency = nullptr;

    explicit TestPlugBundle(const std::string& path)
    {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "solvane-demo: %s\n", dlerror());
            return;
        }
        create = reinterpret_cast<TestPlugCreateFn>(dlsym(handle, "TestPlugCreate"));
        destroy = reinterpret_cast<TestPlugDestroyFn>(dlsym(handle, "TestPlugDestroy"));
        process = reinterpret_cast<TestPlugProcessFn>(dlsym(handle, "TestPlugProcess"));
        set = reinterpret_cast<TestPlugSetParameterFn>(dlsym(handle, "TestPlugSetParameter"));
        latency = reinterpret_cast<TestPlugCountFn>(dlsym(handle, "TestPlugLatency"));
    }
    ~TestPlugBundle()
    {
        if (handle) dlclose(handle);
    }
    bool Ready() const { return create && destroy && process && set && latency; }
};

// Renders `in` through one instance in host calls of varying size, as hosts do.
bool RenderTestPlug(TestPlugBundle& b, int32_t variant, float gain, const std::vector<std::vector<float>>& in,
                    std::vector<std::vector<float>>& out, int32_t& latency)
{
    TestPlugInstance* inst = b.create(kRate, 512, variant);
    if (!inst) return false;
    b.set(inst, 0, gain); // "Gain"
    latency = b.latency(inst);
    const size_t frames = in[0].size();
    out.assign(in.size(), std::vector<float>(frames, 0.0f));
    const uint32_t sizes[] = {512, 480, 1024, 64, 512, 333};
    size_t done = 0, k = 0;
    while (done < frames) {
        const uint32_t n = uint32_t(std::min<size_t>(sizes[k++ % 6], frames - done));
        std::vector<float*> ip, op;
        for (size_t c = 0; c < in.size(); ++c) {
            ip.push_back(const_cast<float*>(in[c].data()) + done);
            op.push_back(out[c].data() + done);
        }
        b.process(inst, ip.data(), op.data(), n);
        done += n;
    }
    b.destroy(inst);
    return true;
}

bool DemoTestPlug(const Paths& p)
{
    TestPlugBundle bundle(p.build + "/bundles/solvane-testplug/solvane-testplug.so");
    if (!bundle.Ready()) return false;
    struct Case {
        const char* name;
        int32_t variant;
        int channels;
        float gain;
    } cases[] = {{"testplug-mono", 0, 1, 1.0f}, {"testplug-stereo-gain-1.5", 1, 2, 1.5f}};
    bool ok = true;
    for (const Case& c : cases) {
        const auto in = TestSignal(c.channels, 4.0);
        std::vector<std::vector<float>> out;
        int32_t latency = 0;
        if (!RenderTestPlug(bundle, c.variant, c.gain, in, out, latency)) {
            std::fprintf(stderr, "solvane-demo: %s: the test plug-in did not start\n", c.name);
            ok = false;
            continue;
        }
        const std::string path = p.out + "/sounds/" + c.name + ".wav";
        if (!WriteWavFloat(path, out, kRate)) {
            std::fprintf(stderr, "solvane-demo: cannot write %s\n", path.c_str());
            ok = false;
            continue;
        }
        std::printf("rendered %s.wav (test plug-in, latency %d samples)\n", c.name, int(latency));
    }
    return ok;
}

struct Step {
    const char* name;
    bool (*run)(const Paths&);
};

const Step kSteps[] = {
    {"test plug-in", DemoTestPlug},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: solvane-demo <build dir> <output dir>\n");
        return 2;
    }
    const Paths paths{argv[1], argv[2]};
    std::error_code ec;
    std::filesystem::create_directories(paths.out + "/sounds", ec);
    if (ec) {
        std::fprintf(stderr, "solvane-demo: cannot make %s/sounds: %s\n", paths.out.c_str(),
                     ec.message().c_str());
        return 1;
    }
    int failed = 0;
    for (const Step& s : kSteps) {
        if (!s.run(paths)) {
            std::fprintf(stderr, "solvane-demo: step \"%s\" failed\n", s.name);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
