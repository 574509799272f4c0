// Verrimond's signal path behind the test host: exact latency, band gains, bypass, the display feed,
// the cut-off rules of the filter design, MIDI, and no allocation while processing.
#include "plugins/verrimond/dsp/VerrimondProcess.h"
#include "plugins/verrimond/dsp/VerrimondParamIDs.h"
#include "plugins/verrimond/dsp/VerrimondPlugInInfo.h"

#include "framework/core/KorrinSettings.h"
#include "framework/core/RingBuffer.h"
#include "tests/support/CountingAllocator.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace
{

using Signal = std::vector<std::vector<float>>; // [channel][sample]

constexpr int32_t kVariantChannels[] = {1, 2, 4, 5, 6};

// Cut-off step of a frequency, worked out here from the scale: f = h (h / 18)^((s - 418) / 418).
double StepOfHz(double sampleRate, double hz)
{
    const double h = sampleRate / 2;
    return 418.0 + 418.0 * std::log(hz / h) / std::log(h / 18.0);
}
double HzOfStep(double sampleRate, double step)
{
    const double h = sampleRate / 2;
    return h * std::pow(h / 18.0, (step - 418.0) / 418.0);
}

struct Rig {
    TestHost host;
    KorrinSettings* settings = nullptr;
    KorrinProcess* process = nullptr;
    int32_t channels;

    Rig(double sampleRate, uint32_t block, int32_t variant)
        : host(sampleRate, block, variant), channels(kVariantChannels[variant])
    {
        settings = host.Install(CreatePlugInDescription());
        process = host.MakeProcess();
    }

    void SetFader(int32_t fader, int32_t position)
    {
        settings->GetParameter(kVrmFirstFader + fader)->SetLongValue(position);
    }
    void SetStep(uint32_t id, float step) { settings->GetParameter(id)->SetFloatValue(step); }
    float* Conv() { return static_cast<float*>(settings->GetParamPtr(kVrmConvData)); }
    float* Freqs() { return static_cast<float*>(settings->GetParamPtr(kVrmFreqs)); }

    // Renders the whole input in calls of the given sizes (repeated in turn).
    Signal Run(const Signal& in, const std::vector<uint32_t>& calls, int64_t bypassFrom = -1,
               int64_t bypassTo = -1)
    {
        const size_t length = in[0].size();
        Signal out(size_t(channels), std::vector<float>(length, 0.0f));
        std::vector<float*> ip(static_cast<size_t>(channels)), op(static_cast<size_t>(channels));
        size_t pos = 0;
        for (size_t k = 0; pos < length; ++k) {
            const uint32_t n = uint32_t(std::min<size_t>(calls[k % calls.size()], length - pos));
            if (bypassFrom >= 0) settings->SetBypass(int64_t(pos) >= bypassFrom && int64_t(pos) < bypassTo);
            for (int32_t c = 0; c < channels; ++c) {
                ip[size_t(c)] = const_cast<float*>(in[size_t(c)].data()) + pos;
                op[size_t(c)] = out[size_t(c)].data() + pos;
            }
            host.Render(ip.data(), op.data(), n);
            pos += n;
        }
        return out;
    }
};

Signal Silence(int32_t channels, size_t length)
{
    return Signal(size_t(channels), std::vector<float>(length, 0.0f));
}

// Response magnitude of taps at frequency f, directly.
double Magnitude(const std::vector<float>& taps, double f, double sampleRate)
{
    std::complex<double> sum = 0;
    for (size_t t = 0; t < taps.size(); ++t)
        sum += double(taps[t]) * std::polar(1.0, -2 * M_PI * f * double(t) / sampleRate);
    return std::abs(sum);
}

} // namespace

TEST(VerrimondProcessTest, ImpulseArrivesExactly3072SamplesLaterForEveryBlockAndCallSize)
{
    const uint32_t blocks[] = {1, 64, 100, 441, 512, 2048, 2049, 4096, 8192};
    std::mt19937 rng(5);
    for (int32_t variant : {0, 1, 4}) {
        for (uint32_t B : blocks) {
            for (bool irregular : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "variant " << variant << " block " << B << (irregular ? " irregular" : ""));
                Rig rig(44100.0, B, variant);
                ASSERT_NE(rig.process, nullptr);
                EXPECT_EQ(rig.process->GetLatency(), 3072);
                EXPECT_EQ(rig.host.GetLatency(), 3072u);
                const size_t length = std::max<size_t>(7000, 2 * B + 4000);
                Signal in = Silence(rig.channels, length);
                for (int32_t c = 0; c < rig.channels; ++c)
                    in[size_t(c)][size_t(100 + 37 * c)] = 1.0f;
                std::vector<uint32_t> calls{B};
                if (irregular) {
                    calls.clear();
                    std::uniform_int_distribution<uint32_t> size(1, B);
                    for (int i = 0; i < 50; ++i)
                        calls.push_back(size(rng));
                }
                const Signal out = rig.Run(in, calls);
                for (int32_t c = 0; c < rig.channels; ++c) {
                    const size_t at = size_t(100 + 37 * c + 3072);
                    EXPECT_NEAR(out[size_t(c)][at], 1.0f, 3e-4f) << "channel " << c;
                    float rest = 0;
                    for (size_t t = 0; t < length; ++t)
                        if (t != at) rest = std::max(rest, std::abs(out[size_t(c)][t]));
                    EXPECT_LT(rest, 3e-4f) << "channel " << c;
                }
            }
        }
    }
}

TEST(VerrimondProcessTest, LatencyStaysExactAfterTheBlockSizeChanges)
{
    Rig rig(48000.0, 512, 1);
    Signal warm = Silence(2, 5000);
    warm[0][17] = 0.5f;
    rig.Run(warm, {512});
    rig.host.SetHostBufferSize(3000);
    Signal in = Silence(2, 12000);
    in[1][1234] = 1.0f;
    const Signal out = rig.Run(in, {3000});
    EXPECT_NEAR(out[1][1234 + 3072], 1.0f, 3e-4f);
    EXPECT_LT(std::abs(out[1][1234 + 3071]), 3e-4f);
    EXPECT_LT(std::abs(out[0][1234 + 3072]), 3e-4f);
}

TEST(VerrimondProcessTest, BandGainsFollowTheFaders)
{
    // Wide bands (lo 1 kHz, hi 16 kHz, geometric edges), a pattern of positions on the gain table's
    // points: -8, 0, +8 and +16 dB. The response at each band's centre is read off the impulse response.
    const double sr = 44100.0;
    Rig rig(sr, 512, 1);
    const double lo = 1000.0, hi = 16000.0;
    rig.SetStep(kVrmLoCutOff, float(StepOfHz(sr, lo)));
    rig.SetStep(kVrmHiCutOff, float(StepOfHz(sr, hi)));
    const int32_t pattern[] = {135, 165, 195, 165, 135, 115};
    const double patternDB[] = {0, 8, 16, 8, 0, -8};
    for (int32_t k = 0; k < 32; ++k)
        rig.SetFader(k, pattern[k % 6]);
    Signal in = Silence(2, 8192);
    in[0][0] = 1.0f;
    const Signal out = rig.Run(in, {512});
    const std::vector<float> taps(out[0].begin() + 2048, out[0].begin() + 4096 + 2048);
    const double loHz = HzOfStep(sr, StepOfHz(sr, lo)), hiHz = HzOfStep(sr, StepOfHz(sr, hi));
    for (int32_t k = 0; k < 32; ++k) {
        double centre;
        if (k == 0)
            centre = loHz / 2;
        else if (k == 31)
            centre = (hiHz + sr / 2) / 2;
        else
            centre = loHz * std::pow(hiHz / loHz, (k - 0.5) / 30.0); // geometric middle of edges k-1, k
        const double dB = 20 * std::log10(Magnitude(taps, centre, sr));
        EXPECT_NEAR(dB, patternDB[k % 6], 0.5) << "fader " << k + 1 << " at " << centre << " Hz";
    }
}

TEST(VerrimondProcessTest, FlatCurveIsUnityWithinATenthOfADecibel)
{
    const double sr = 48000.0;
    Rig rig(sr, 256, 0);
    Signal in = Silence(1, 8192);
    in[0][0] = 1.0f;
    const Signal out = rig.Run(in, {256});
    const std::vector<float> taps(out[0].begin() + 2048, out[0].begin() + 6144);
    for (double f = 20; f < 20000; f *= 1.07)
        EXPECT_NEAR(20 * std::log10(Magnitude(taps, f, sr)), 0.0, 0.1) << f;
}

TEST(VerrimondProcessTest, SineInABoostedBandComesOutTenTimesLouder)
{
    // Fader 21 at position 210 (+20 dB); a sine at its band's geometric centre.
    const double sr = 44100.0;
    Rig rig(sr, 1024, 0);
    const double lo = 500.0, hi = 12000.0;
    rig.SetStep(kVrmLoCutOff, float(StepOfHz(sr, lo)));
    rig.SetStep(kVrmHiCutOff, float(StepOfHz(sr, hi)));
    rig.SetFader(20, 210);
    const double centre = lo * std::pow(hi / lo, 19.5 / 30.0);
    Signal in = Silence(1, 32768);
    for (size_t t = 0; t < in[0].size(); ++t)
        in[0][t] = 0.05f * float(std::sin(2 * M_PI * centre * double(t) / sr));
    const Signal out = rig.Run(in, {1024});
    double eIn = 0, eOut = 0;
    for (size_t t = 8192; t < 32768; ++t) {
        eOut += double(out[0][t]) * out[0][t];
        eIn += double(in[0][t - 3072]) * in[0][t - 3072];
    }
    EXPECT_NEAR(10 * std::log10(eOut / eIn), 20.0, 0.5);
}

// Bypassed, the host hears the input delayed by exactly the reported 3072 samples (once the 5 ms
// crossfade is over); the filter keeps running underneath, so after leaving bypass (and its crossfade)
// the output is exactly that of an instance that was never bypassed, whatever the block size.
TEST(VerrimondProcessTest, BypassIsTheInputDelayedByTheLatencyAndTheFilterKeepsRunning)
{
    const double sr = 44100.0;
    const size_t length = 90000;
    const size_t fade = size_t(std::lround(sr * 0.005));
    Signal in = Silence(2, length);
    for (size_t t = 0; t < length; ++t) {
        const double x = double(t) / sr;
        in[0][t] = float(0.3 * std::sin(2 * M_PI * 110 * x) + 0.2 * std::sin(2 * M_PI * 1234 * x));
        in[1][t] = float(0.4 * std::sin(2 * M_PI * 3000 * x + 1));
    }
    for (uint32_t B : {512u, 8192u}) {
        SCOPED_TRACE(B);
        Rig fresh(sr, B, 1), toggled(sr, B, 1);
        const size_t L = size_t(toggled.process->GetLatency());
        ASSERT_EQ(L, 3072u);
        const Signal a = fresh.Run(in, {B});
        const int64_t from = 40960, to = 57344; // bypass after more than 32768 samples
        const Signal b = toggled.Run(in, {B}, from, to);
        for (int32_t c = 0; c < 2; ++c) {
            float during = 0, after = 0;
            for (size_t t = size_t(from) + fade; t < size_t(to); ++t)
                during = std::max(during, std::abs(b[size_t(c)][t] - in[size_t(c)][t - L]));
            for (size_t t = size_t(to) + fade; t < length; ++t)
                after = std::max(after, std::abs(b[size_t(c)][t] - a[size_t(c)][t]));
            EXPECT_EQ(during, 0.0f) << "bypassed output is the input delayed by the latency";
            EXPECT_EQ(after, 0.0f) << "channel " << c;
        }
    }
}

TEST(VerrimondProcessTest, DisplayRingHoldsTheOutputsSumOverRootCount)
{
    for (int32_t variant : {0, 1, 4}) {
        SCOPED_TRACE(variant);
        Rig rig(44100.0, 300, variant);
        auto* ring = static_cast<RingBuffer*>(rig.settings->GetParamPtr(kVrmDrawBuf));
        ASSERT_NE(ring, nullptr);
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> noise(-1, 1);
        Signal in = Silence(rig.channels, 300);
        std::vector<float*> ip, op;
        Signal out = Silence(rig.channels, 300);
        for (int32_t c = 0; c < rig.channels; ++c) {
            ip.push_back(in[size_t(c)].data());
            op.push_back(out[size_t(c)].data());
        }
        for (int block = 0; block < 20; ++block) {
            for (auto& ch : in)
                for (auto& v : ch)
                    v = noise(rng);
            rig.host.Render(ip.data(), op.data(), 300);
        }
        const float* samples = ring->GetBufPtr();
        const int32_t size = ring->GetBufSize(), put = ring->GetPutPos();
        for (int32_t k = 0; k < 300; ++k) {
            double sum = 0;
            for (int32_t c = 0; c < rig.channels; ++c)
                sum += out[size_t(c)][size_t(k)];
            const float expected = float(sum / std::sqrt(double(rig.channels)));
            ASSERT_NEAR(samples[(put - 300 + k + size) % size], expected, 1e-5f) << k;
        }
    }
}

TEST(VerrimondProcessTest, DrawBufIsWithdrawnWhenBuffersGo)
{
    Rig rig(44100.0, 512, 1);
    void* first = rig.settings->GetParamPtr(kVrmDrawBuf);
    EXPECT_NE(first, nullptr);
    rig.process->DisposeBuffers();
    EXPECT_EQ(rig.settings->GetParamPtr(kVrmDrawBuf), nullptr);
    rig.host.SetHostSampleRate(96000.0);
    EXPECT_NE(rig.settings->GetParamPtr(kVrmDrawBuf), nullptr);
    // Made again without being disposed: the old buffers go (the leak checker watches), a new ring is
    // published.
    EXPECT_EQ(rig.process->InitBuffers(), noErr);
    EXPECT_NE(rig.settings->GetParamPtr(kVrmDrawBuf), nullptr);
    Signal in = Silence(2, 4096);
    in[0][10] = 1.0f;
    const Signal out = rig.Run(in, {512});
    EXPECT_NEAR(out[0][10 + 3072], 1.0f, 3e-4f);
}

TEST(VerrimondProcessTest, MovingLowCutOffUpRaisesTheHighOne)
{
    const double sr = 44100.0, bw = sr / 4096;
    Rig rig(sr, 512, 1);
    const double lo = 2900.0; // the lowest band would be narrower than a bin below the default 2962 Hz
    rig.SetStep(kVrmLoCutOff, float(StepOfHz(sr, lo)));
    rig.host.ClearCalls();
    rig.Run(Silence(2, 512), {512});
    const double loHz = HzOfStep(sr, StepOfHz(sr, lo));
    const double hiMin = loHz * std::exp(30 * bw / loHz);
    ASSERT_EQ(rig.host.calls.size(), 1u);
    EXPECT_EQ(rig.host.calls[0].id, kVrmHiCutOff);
    EXPECT_NEAR(HzOfStep(sr, rig.host.calls[0].floatValue), hiMin, 0.5);
    EXPECT_NEAR(rig.settings->GetParamFloat(kVrmHiCutOff), rig.host.calls[0].floatValue, 1e-4);
    const float* f = rig.Freqs();
    EXPECT_NEAR(f[1] - f[0], bw, bw * 0.02);
    // Settled: the next block designs nothing and pushes the low cut-off nowhere.
    rig.host.ClearCalls();
    rig.Conv()[100] = 12345.0f;
    rig.Run(Silence(2, 512), {512});
    EXPECT_TRUE(rig.host.calls.empty());
    EXPECT_EQ(rig.Conv()[100], 12345.0f);
}

TEST(VerrimondProcessTest, MovingHighCutOffDownLowersTheLowOne)
{
    const double sr = 44100.0, bw = sr / 4096;
    Rig rig(sr, 512, 1);
    rig.SetStep(kVrmLoCutOff, float(StepOfHz(sr, 1000)));
    rig.SetStep(kVrmHiCutOff, float(StepOfHz(sr, 8000)));
    rig.Run(Silence(2, 512), {512});
    rig.host.ClearCalls();
    rig.SetStep(kVrmHiCutOff, float(StepOfHz(sr, 1100)));
    rig.Run(Silence(2, 512), {512});
    ASSERT_EQ(rig.host.calls.size(), 1u);
    EXPECT_EQ(rig.host.calls[0].id, kVrmLoCutOff);
    const double newLo = HzOfStep(sr, rig.host.calls[0].floatValue);
    EXPECT_LT(newLo, 1000.0);
    const float* f = rig.Freqs();
    EXPECT_NEAR(f[0], newLo, 0.05);
    EXPECT_GE(f[1] - f[0], bw * 0.98); // the lowest band is at least one bin
}

TEST(VerrimondProcessTest, UnchangedParametersLeaveTheFilterSpectrumAlone)
{
    Rig rig(44100.0, 512, 0);
    rig.Run(Silence(1, 512), {512});
    float* conv = rig.Conv();
    conv[3000] = 12345.0f;
    rig.Run(Silence(1, 2048), {512});
    EXPECT_EQ(conv[3000], 12345.0f);
    rig.SetFader(7, 200);
    rig.Run(Silence(1, 512), {512});
    EXPECT_NE(conv[3000], 12345.0f);
}

TEST(VerrimondProcessTest, AChangeThroughAnyDoorRedesignsAfterQuietBlocks)
{
    // After blocks in which nothing moved (the design then compares nothing), a fader or cut-off moved
    // by the host, the editor, MIDI or a restored state must still reach the filter on the next block.
    struct Door {
        const char* name;
        std::function<void(Rig&)> move;
    };
    const Door doors[] = {
        {"host sets a fader", [](Rig& r) { r.SetFader(7, 200); }},
        {"host sets a fader by float",
         [](Rig& r) { r.settings->GetParameter(kVrmFirstFader + 3)->SetFloatValue(60.0f); }},
        {"editor sets a fader", [](Rig& r) { r.settings->SetParamLongWithForce(kVrmFirstFader + 20, 250); }},
        {"MIDI controller moves a fader", [](Rig& r) { r.process->ReceiveMidi(0xB0, 40, 127, 0); }},
        {"low cut-off moves", [](Rig& r) { r.SetStep(kVrmLoCutOff, 80.0f); }},
        {"high cut-off moves", [](Rig& r) { r.SetStep(kVrmHiCutOff, 250.0f); }},
        {"a state with another fader is restored",
         [](Rig& r) {
             Rig other(44100.0, 512, 0);
             other.SetFader(12, 30);
             std::vector<char> chunk(size_t(other.settings->GetChunkSize()));
             void* at = chunk.data();
             ASSERT_GT(other.settings->WriteChunk(&at, chunk.size()), 0);
             r.settings->ReadChunk(chunk.data(), int32_t(chunk.size()));
         }},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name);
        Rig rig(44100.0, 512, 0);
        rig.Run(Silence(1, 4096), {512});
        // The design's outputs: the band edges (a cut-off moves them) and the spectrum (a fader).
        auto design = [&] {
            std::vector<float> d(rig.Freqs(), rig.Freqs() + 32);
            d.insert(d.end(), rig.Conv(), rig.Conv() + 4096);
            return d;
        };
        const std::vector<float> before = design();
        door.move(rig);
        rig.Run(Silence(1, 512), {512});
        EXPECT_NE(design(), before);
    }
}

TEST(VerrimondProcessTest, DesignTerminatesWithFiniteFiltersAcrossRatesAndCutOffs)
{
    const float loSteps[] = {5, 100, 300, 408};
    const float hiSteps[] = {175, 300, 412};
    for (double sr : {22050.0, 44100.0, 96000.0, 192000.0}) {
        for (float ls : loSteps) {
            for (float hs : hiSteps) {
                for (bool echo : {true, false}) {
                    SCOPED_TRACE(testing::Message()
                                 << sr << " lo " << ls << " hi " << hs << " echo " << echo);
                    Rig rig(sr, 512, 0);
                    rig.host.echo = echo;
                    rig.SetStep(kVrmLoCutOff, ls);
                    rig.SetStep(kVrmHiCutOff, hs);
                    rig.Run(Silence(1, 1024), {512});
                    // The user now moves the high cut-off onto the low one's step range.
                    rig.SetStep(kVrmHiCutOff, std::max(175.0f, std::min(ls, 412.0f)));
                    Signal in = Silence(1, 8192);
                    in[0][0] = 1.0f;
                    const Signal out = rig.Run(in, {512});
                    const float* f = rig.Freqs();
                    for (int i = 0; i < 32; ++i)
                        ASSERT_TRUE(std::isfinite(f[i])) << i;
                    for (int i = 1; i < 32; ++i)
                        ASSERT_GE(f[i], f[i - 1]) << i;
                    EXPECT_GE(f[0], 17.99f); // 18 Hz up to the step's rounding
                    for (int i = 0; i < 4096; ++i)
                        ASSERT_TRUE(std::isfinite(rig.Conv()[i])) << i;
                    for (float v : out[0])
                        ASSERT_TRUE(std::isfinite(v));
                }
            }
        }
    }
}

TEST(VerrimondProcessTest, MidiTable)
{
    Rig rig(44100.0, 512, 1);
    KorrinProcess* p = rig.process;
    auto fader = [&](int32_t n) { return rig.settings->GetParamLong(kVrmFirstFader + uint32_t(n - 1)); };

    p->ReceiveMidi(0x90, 60, 64, 0); // note 60 velocity 64: fader 1 to 265 x 64 / 128
    EXPECT_EQ(fader(1), 132);
    p->ReceiveMidi(0x80, 60, 0, 0);
    EXPECT_EQ(fader(1), 135);
    p->ReceiveMidi(0x93, 24, 127, 0); // any channel; 24 folds to 60
    EXPECT_EQ(fader(1), 262);
    p->ReceiveMidi(0x90, 24, 0, 0); // velocity 0 is a note-off
    EXPECT_EQ(fader(1), 135);
    p->ReceiveMidi(0x90, 95, 100, 0); // folds to fader 36: nothing
    p->ReceiveMidi(0x90, 92, 100, 0);
    p->ReceiveMidi(0x90, 91, 100, 0); // fader 32
    EXPECT_EQ(fader(32), 207);
    for (int32_t n = 1; n < 32; ++n)
        EXPECT_EQ(fader(n), 135) << n;

    // A note-off with no note held leaves the fader alone.
    rig.SetFader(4, 200);
    p->ReceiveMidi(0x80, 65, 0, 0);
    EXPECT_EQ(fader(5), 200);

    p->ReceiveMidi(0xB0, 40, 127, 0); // CC 40: "Fader 09"
    EXPECT_EQ(fader(9), 262);
    p->ReceiveMidi(0xB0, 31, 127, 0); // below the fader controllers: nothing
    p->ReceiveMidi(0xB0, 64, 64, 0);  // low cut-off, linear over its range
    EXPECT_FLOAT_EQ(rig.settings->GetParamFloat(kVrmLoCutOff), 5.0f + 403.0f * 0.5f);
    p->ReceiveMidi(0xB0, 65, 0, 0);
    EXPECT_FLOAT_EQ(rig.settings->GetParamFloat(kVrmHiCutOff), 175.0f);

    // Data bytes above 127 are not data: nothing changes, nothing is written out of range.
    p->ReceiveMidi(0x90, 200, 100, 0);
    p->ReceiveMidi(0x80, 255, 0, 0);
    p->ReceiveMidi(0xB0, 40, 200, 0);
    EXPECT_EQ(fader(9), 262);

    // Pitch bend: centre is a no-op; full up moves hi nearly to its maximum and lo by the same.
    rig.SetStep(kVrmLoCutOff, 40);
    rig.SetStep(kVrmHiCutOff, 300);
    p->ReceiveMidi(0xE0, 0, 64, 0);
    EXPECT_FLOAT_EQ(rig.settings->GetParamFloat(kVrmLoCutOff), 40.0f);
    EXPECT_FLOAT_EQ(rig.settings->GetParamFloat(kVrmHiCutOff), 300.0f);
    p->ReceiveMidi(0xE0, 127, 127, 0);
    const float d = 8191.0f / 8192.0f * (412.0f - 300.0f);
    EXPECT_NEAR(rig.settings->GetParamFloat(kVrmHiCutOff), 300.0f + d, 1e-3);
    EXPECT_NEAR(rig.settings->GetParamFloat(kVrmLoCutOff), 40.0f + d, 1e-3);
    p->ReceiveMidi(0xE0, 0, 0, 0); // full down: both by the low cut-off's room
    const float lo = 40.0f + d, down = -1.0f * (lo - 5.0f);
    EXPECT_NEAR(rig.settings->GetParamFloat(kVrmLoCutOff), lo + down, 1e-3);
}

TEST(VerrimondProcessTest, ClearTailsSilencesWhatIsInFlight)
{
    Rig rig(44100.0, 512, 1);
    Signal in = Silence(2, 2048);
    for (auto& ch : in)
        for (size_t t = 0; t < ch.size(); ++t)
            ch[t] = float(std::sin(0.01 * double(t)));
    rig.Run(in, {512});
    rig.process->ClearTails();
    const Signal out = rig.Run(Silence(2, 8192), {512});
    for (const auto& ch : out)
        for (float v : ch)
            ASSERT_EQ(v, 0.0f);
}

TEST(VerrimondProcessTest, InitBuffersFailsWithoutTheFilterBlockAndProcessStaysSilent)
{
    TestHost host(44100.0, 512, 1);
    KorrinSettings* settings = host.Install(CreatePlugInDescription());
    auto* conv = dynamic_cast<PtrParm*>(settings->GetParameter(kVrmConvData));
    ASSERT_NE(conv, nullptr);
    void* block = conv->GetPtrValue();
    conv->PtrParm::SetPtrValue(nullptr); // as when its allocation failed
    std::unique_ptr<KorrinProcess> p(host.GetInfo()->MakeProcess(1));
    EXPECT_EQ(p->InitKorrinProcess(&host, 1), memFullErr);
    EXPECT_EQ(host.GetProcess(), nullptr);
    std::vector<float> in(512, 1.0f), outL(512, 7.0f), outR(512, 7.0f);
    float* ip[] = {in.data(), in.data()};
    float* op[] = {outL.data(), outR.data()};
    p->Process(ip, op, 512);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE(outL[size_t(i)] == 0.0f && outR[size_t(i)] == 0.0f);
    p.reset();
    conv->PtrParm::SetPtrValue(block);
}

// Every layout, with redesigns, bypass switches, MIDI and the design's push of a cut-off it moves
// (through the host's PutFloat, as the adapters' host objects take it): no allocation, no free, no
// lock inside Process.
TEST(VerrimondProcessTest, ProcessAllocatesNothing)
{
    const double sr = 44100.0;
    for (int32_t variant = 0; variant < int32_t(std::size(kVariantChannels)); ++variant) {
        SCOPED_TRACE(variant);
        Rig rig(sr, 256, variant);
        ASSERT_EQ(rig.host.GetInfo()->GetNumVariants(), int32_t(std::size(kVariantChannels)));
        const size_t channels = size_t(rig.channels);
        Signal in = Silence(int32_t(channels), 256), out = Silence(int32_t(channels), 256);
        std::vector<float*> ip, op;
        for (size_t c = 0; c < channels; ++c) {
            ip.push_back(in[c].data());
            op.push_back(out[c].data());
            in[c][3] = 1.0f;
        }
        rig.host.Render(ip.data(), op.data(), 256); // first design
        rig.host.ClearCalls();
        rig.host.calls.reserve(256); // the test host's own record of the pushes must not allocate
        solvane_test::CountingScope scope;
        for (int block = 0; block < 200; ++block) {
            if (block % 10 == 0) rig.SetFader(block % 32, 100 + block % 100); // redesigns inside Process
            if (block == 50) rig.settings->SetBypass(1);
            if (block == 80) rig.settings->SetBypass(0);
            if (block == 120) rig.SetStep(kVrmLoCutOff, float(StepOfHz(sr, 2900))); // pushes the high one up
            if (block == 160) rig.SetStep(kVrmHiCutOff, float(StepOfHz(sr, 2000))); // pushes the low one down
            rig.process->ReceiveMidi(0x90, uint8_t(60 + block % 30), 90, 0);
            rig.host.Render(ip.data(), op.data(), 256);
        }
        scope.Stop();
        EXPECT_TRUE(scope.Clean()) << scope.Describe();
        std::vector<uint32_t> pushed;
        for (const TestHost::Call& call : rig.host.calls)
            if (call.kind == TestHost::CallKind::PutFloat) pushed.push_back(call.id);
        EXPECT_EQ(pushed, (std::vector<uint32_t>{kVrmHiCutOff, kVrmLoCutOff}));
    }
}

// The render holds denormal flushing: an exponentially decaying input (down through the subnormal
// range to zero) through a boosted band never gives a subnormal output sample.
TEST(VerrimondProcessTest, ADecayingTailNeverGivesASubnormalOutput)
{
    Rig rig(48000.0, 512, 1);
    for (int32_t f = 0; f < 32; f += 3)
        rig.SetFader(f, 250);
    const size_t length = 48000 * 3;
    Signal in = Silence(2, length);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> noise(-1, 1);
    double level = 0.5;
    for (size_t t = 0; t < length; ++t, level *= 0.999)
        for (int32_t c = 0; c < 2; ++c)
            in[size_t(c)][t] = float(level) * noise(rng);
    const Signal out = rig.Run(in, {512});
    size_t subnormal = 0;
    for (const auto& c : out)
        for (float x : c)
            subnormal += std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
    EXPECT_EQ(subnormal, 0u);
}
