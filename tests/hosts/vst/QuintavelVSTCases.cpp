// The phaser's VST deliverable, loaded by the VST host as a Linux host loads it.
#include "platform/vst/sim/VstHost.h"

#include "framework/core/KorrinPlugInInfo.h"
#include "tests/support/CountingAllocator.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
struct QuintavelVST : ::testing::Test {
    VstHost host;
    AEffect* effect = nullptr;
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
        effect = host.Effect();
    }
};
} // namespace

TEST_F(QuintavelVST, TheRecordDescribesThePhaser)
{
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 12);
    EXPECT_EQ(effect->numInputs, 6);
    EXPECT_EQ(effect->numOutputs, 6);
    EXPECT_EQ(effect->flags, 49);
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->uniqueID, 0x5073437A); // 'PsCz'
    EXPECT_EQ(effect->version, 1);
    host.Start(2, 2);
    EXPECT_EQ(effect->initialDelay, 300); // the gain control's look-ahead, published at switch-on
    EXPECT_EQ(host.CallsWith(audioMasterIOChanged).size(), 1u);
}

TEST_F(QuintavelVST, ParametersMapLinearlyOverTheirWholeRange)
{
    EXPECT_EQ(host.ParamText(effGetParamName, 0), "Notch co");
    host.SetParameter(0, 1.0f);
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 0), "24");
    EXPECT_FLOAT_EQ(host.GetParameter(0), 1.0f);
    host.SetParameter(0, 0.0f);
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 0), "1");
    for (VstInt32 index : {1, 2, 3, 4, 5, 8}) { // the float parameters reach their maximum at 1.0
        host.SetParameter(index, 1.0f);
        EXPECT_FLOAT_EQ(host.GetParameter(index), 1.0f) << index;
    }
    host.SetParameter(10, 1.0f); // "Sync to beats"
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 10), "On");
    EXPECT_EQ(host.GetParameter(12), 0.0f); // beyond numParams: the private parameters stay hidden
}

TEST_F(QuintavelVST, ANoteOnAnyChannelSetsTheNotchCount)
{
    host.Start(2, 2);
    host.SendMidi({{0x91, 60, 100, 0}}); // note-on, MIDI channel 2
    std::vector<float> buf(64, 0.0f);
    float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
    host.Render(io, io, 64);
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 0), "13");
}

TEST_F(QuintavelVST, ChunksRoundTripIntoAFreshInstance)
{
    host.SetParameter(0, 0.5f);
    host.SetParameter(1, 0.25f);
    host.SetParameter(11, 1.0f);
    std::vector<uint8_t> chunk = host.GetChunk();
    ASSERT_FALSE(chunk.empty());
    VstHost fresh;
    std::string error;
    ASSERT_TRUE(fresh.Load(QUINTAVEL_BUNDLE, &error));
    fresh.SetChunk(chunk);
    for (VstInt32 i = 0; i < 12; ++i)
        EXPECT_EQ(fresh.ParamText(effGetParamDisplay, i), host.ParamText(effGetParamDisplay, i)) << i;
    EXPECT_EQ(fresh.GetChunk(), chunk);
}

// The deliverable renders what the phaser renders behind the framework's own test host, sample for
// sample, whether the VST host sends whole or partial blocks.
TEST_F(QuintavelVST, RendersLikeTheProcessItself)
{
    const int kFrames = 4096, kBlock = 256;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> inL(kFrames), inR(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = noise(random);
        inR[i] = noise(random);
    }

    TestHost direct(48000.0, kBlock, /*variant*/ 2);
    direct.Install(CreatePlugInDescription());
    ASSERT_NE(direct.MakeProcess(), nullptr);
    std::vector<float> refL(kFrames), refR(kFrames);
    for (int at = 0; at < kFrames; at += kBlock) {
        float* in[2] = {inL.data() + at, inR.data() + at};
        float* out[2] = {refL.data() + at, refR.data() + at};
        direct.Render(in, out, kBlock);
    }

    host.sampleRate = 48000;
    host.blockSize = kBlock;
    host.Start(2, 2);
    std::vector<float> outL(kFrames), outR(kFrames), spare(kFrames);
    const int pattern[] = {256, 100, 156, 1, 255, 256};
    for (int at = 0, k = 0; at < kFrames; ++k) {
        int n = std::min(pattern[k % 6], kFrames - at);
        float* in[6] = {inL.data() + at, inR.data() + at, spare.data(),
                        spare.data(),    spare.data(),    spare.data()};
        float* out[6] = {outL.data() + at, outR.data() + at, spare.data(),
                         spare.data(),     spare.data(),     spare.data()};
        host.Render(in, out, n);
        at += n;
    }
    double energy = 0;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(outL[i], refL[i]) << i;
        ASSERT_EQ(outR[i], refR[i]) << i;
        energy += double(outL[i]) * outL[i];
    }
    EXPECT_GT(energy, 1.0); // not silence: after the 300-sample delay the phased noise comes through
}

namespace
{
// Renders `frames` of `input` (every input channel the same) in blocks of `block` and returns the
// two outputs of the stereo layout; checks every output sample is finite and not subnormal.
std::vector<float> RenderStereo(VstHost& host, const std::vector<float>& input, int block, bool* clean)
{
    std::vector<float> in(input), out(input.size() * 2), spare(input.size());
    const std::vector<float> original(in);
    *clean = true;
    for (size_t at = 0; at < input.size();) {
        int n = int(std::min<size_t>(size_t(block), input.size() - at));
        float* ins[6] = {in.data() + at, in.data() + at, spare.data(),
                         spare.data(),   spare.data(),   spare.data()};
        float* outs[6] = {out.data() + at, out.data() + input.size() + at,
                          spare.data(),    spare.data(),
                          spare.data(),    spare.data()};
        host.Render(ins, outs, n);
        at += size_t(n);
    }
    for (float v : out)
        if (!std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL) *clean = false;
    if (in != original) *clean = false; // the host's input buffers are never written
    return out;
}
} // namespace

TEST(QuintavelVSTStrict, EveryRateAndBlockSizeGivesCleanOutput)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> input(8192);
    for (float& v : input)
        v = noise(random) * 1e-3f; // quiet, so the feedback path decays towards denormals
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (int block : {64, 128, 256, 512, 1024}) {
            VstHost host;
            std::string error;
            ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
            host.sampleRate = rate;
            host.blockSize = block;
            host.Start(2, 2);
            host.SetParameter(1, 0.99f); // feedback near its maximum
            bool clean = false;
            RenderStereo(host, input, block, &clean);
            EXPECT_TRUE(clean) << rate << " Hz, block " << block;
        }
}

TEST(QuintavelVSTStrict, OddBlockSizesAndARateChangeWhileOnStayFinite)
{
    VstHost host;
    std::string error;
    ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
    host.blockSize = 256;
    host.Start(2, 2);
    std::vector<float> input(2048, 0.25f);
    bool clean = false;
    for (int block : {0, 1, 7, 256, 512}) { // 0 renders nothing; twice the announced size is cut up
        if (block == 0) {
            std::vector<float> buf(4, 1.0f);
            float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
            host.Render(io, io, 0);
            EXPECT_EQ(buf[0], 1.0f);
            continue;
        }
        RenderStereo(host, input, block, &clean);
        EXPECT_TRUE(clean) << block;
    }
    host.Dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f); // no mains off in between
    RenderStereo(host, input, 256, &clean);
    EXPECT_TRUE(clean);
}

TEST(QuintavelVSTStrict, SilenceInGivesSilenceOutAndResumeStartsClean)
{
    VstHost host;
    std::string error;
    ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
    host.sampleRate = 44100;
    host.Start(2, 2);
    bool clean = false;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> loud(4096);
    for (float& v : loud)
        v = noise(random);
    RenderStereo(host, loud, 512, &clean);
    host.Stop();
    host.Start(2, 2); // resume: tails cleared
    std::vector<float> silence(20 * 44100, 0.0f);
    std::vector<float> out = RenderStereo(host, silence, 512, &clean);
    EXPECT_TRUE(clean);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(QuintavelVSTStrict, InPlaceRenderingEqualsSeparateBuffers)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> l(2048), r(2048);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = noise(random);
        r[i] = noise(random);
    }
    auto run = [&](bool inPlace) {
        VstHost host;
        std::string error;
        EXPECT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error));
        host.Start(2, 2);
        std::vector<float> a(l), b(r), oa(l.size()), ob(r.size()), spare(l.size());
        for (size_t at = 0; at < l.size(); at += 512) {
            float* ins[6] = {a.data() + at, b.data() + at, spare.data(),
                             spare.data(),  spare.data(),  spare.data()};
            float* outs[6] = {inPlace ? a.data() + at : oa.data() + at,
                              inPlace ? b.data() + at : ob.data() + at,
                              spare.data(),
                              spare.data(),
                              spare.data(),
                              spare.data()};
            host.Render(ins, outs, 512);
        }
        return inPlace ? std::make_pair(a, b) : std::make_pair(oa, ob);
    };
    EXPECT_EQ(run(true), run(false));
}

TEST(QuintavelVSTStrict, UnknownRequestsAnswerZeroAndTheLocaleStays)
{
    VstHost host;
    std::string error;
    ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
    const char* before = std::setlocale(LC_ALL, nullptr);
    std::string locale = before ? before : "";
    for (VstInt32 opcode : {9, 16, 17, 18, 20, 21, 28, 29, 53, 59, 60, 61, 62, 70, 71, 72, 77, 78, 79, 1000})
        EXPECT_EQ(host.Dispatch(opcode, 0, 0, nullptr), 0) << opcode;
    for (const char* text : {"sendVstEvents", "offline", "2in1out", "bypass", "", "receiveVstEvents2"}) {
        std::string copy = text;
        EXPECT_EQ(host.Dispatch(effCanDo, 0, 0, copy.data()), 0) << text;
    }
    EXPECT_EQ(host.Dispatch(effCanBeAutomated, 12), 0);
    EXPECT_EQ(host.Dispatch(effCanBeAutomated, -1), 0);
    EXPECT_EQ(host.ParamText(effGetParamDisplay, 99), "");
    host.Start(2, 2);
    const char* after = std::setlocale(LC_ALL, nullptr);
    EXPECT_EQ(locale, after ? after : "");
}

TEST(QuintavelVSTStrict, StateSurvivesRandomisationByteForByte)
{
    VstHost host;
    std::string error;
    ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
    host.Start(2, 2);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 20; ++round) {
        std::vector<uint8_t> saved = host.GetChunk();
        for (VstInt32 i = 0; i < 12; ++i) {
            host.SetParameter(i, unit(random));
            std::string text = host.ParamText(effGetParamDisplay, i); // value texts stay within 8 characters
            EXPECT_LE(text.size(), 8u);
        }
        host.SetChunk(saved);
        EXPECT_EQ(host.GetChunk(), saved) << round;
        for (VstInt32 i = 0; i < 12; ++i)
            host.SetParameter(i, unit(random)); // a new state for the next round
    }
}

// The bundle carries the editor's layout and pictures: the host sizes the editor from the background
// picture, which is painted at exactly the bounds of the panel's dialog.
TEST_F(QuintavelVST, TheEditorRectIsThePanelsSize)
{
    ERect* rect = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 354);
    EXPECT_EQ(rect->right, 660);
}

// Every layout the phaser offers, through the deliverable as a host loads it, with deep feedback and
// the LFO at its fastest: render calls of the block size, shorter and longer ones, the accumulating
// render and MIDI events allocate nothing, free nothing and lock nothing on the audio thread.
TEST(QuintavelVSTRealTime, EveryLayoutRendersWithoutAllocatingFreeingOrLocking)
{
    std::unique_ptr<KorrinPlugInInfo> info(CreatePlugInDescription());
    ASSERT_EQ(info->GetNumVariants(), 12);
    std::vector<std::vector<float>> in(6, std::vector<float>(1024)), out(6, std::vector<float>(1024));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (auto& channel : in)
        for (float& v : channel)
            v = noise(random);
    float* ip[6];
    float* op[6];
    for (int c = 0; c < 6; ++c) {
        ip[c] = in[size_t(c)].data();
        op[c] = out[size_t(c)].data();
    }
    VstMidiEvent notes[2]{};
    for (int i = 0; i < 2; ++i) {
        notes[i].type = kVstMidiType;
        notes[i].byteSize = sizeof notes[i];
        notes[i].midiData[0] = char(i == 0 ? 0x90 : 0xB0);
        notes[i].midiData[1] = char(i == 0 ? 60 : 18);
        notes[i].midiData[2] = 100;
    }
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[2];
    } events{2, 0, {reinterpret_cast<VstEvent*>(&notes[0]), reinterpret_cast<VstEvent*>(&notes[1])}};

    for (int32_t v = 0; v < info->GetNumVariants(); ++v) {
        const int inputs = info->GetNumInputs(v), outputs = info->GetNumOutputs(v);
        SCOPED_TRACE(std::to_string(inputs) + " in, " + std::to_string(outputs) + " out");
        VstHost host;
        std::string error;
        ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
        host.blockSize = 256;
        host.transport.playing = true;
        host.Start(inputs, outputs);
        host.SetParameter(1, 1.0f);  // feedback at its maximum
        host.SetParameter(0, 1.0f);  // 24 notches
        host.SetParameter(7, 1.0f);  // the fastest LFO
        host.SetParameter(11, 0.5f); // a stereo offset
        AEffect* effect = host.Effect();
        host.Render(ip, op, 256); // the first render of the instance
        const VstInt32 sizes[] = {256, 100, 1, 700};
        solvane_test::CountingScope scope;
        for (int k = 0; k < 24; ++k) {
            effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0.0f);
            host.Render(ip, op, sizes[k % 4]);
            effect->process(effect, ip, op, 300);
            if (k == 12) host.SetParameter(6, 0.5f); // another LFO shape, from the audio thread
        }
        scope.Stop();
        EXPECT_TRUE(scope.Clean()) << scope.Describe();
        for (int c = 0; c < outputs; ++c)
            for (float s : out[size_t(c)])
                ASSERT_TRUE(std::isfinite(s)) << "output " << c;
    }
}

// The phaser as a host with canary buffers behind its arrays meets it: arrangements of every type the
// layouts use and of others, each declaring a channel count at odds with its type (7, 8, 16 and 32;
// 16 once crashed the host), then render calls with exactly the record's six inputs and six outputs.
// The layout chosen is the first whose counts are those the types stand for (mono 1, stereo 2, 4.0
// music 4, 5.0 5, any other type 6), else the first layout; no buffer behind the host's arrays is
// touched.
TEST(QuintavelVSTStrict, ArrangementsGoByTheirTypeAndTheRenderStaysInTheHostsArrays)
{
    std::unique_ptr<KorrinPlugInInfo> info(CreatePlugInDescription());
    const VstInt32 types[] = {kSpeakerArrMono, kSpeakerArrStereo, kSpeakerArr40Music,
                              kSpeakerArr50,   kSpeakerArr51,     kSpeakerArrUserDefined};
    auto channelsOf = [](VstInt32 type) {
        return type == kSpeakerArrMono      ? 1
               : type == kSpeakerArrStereo  ? 2
               : type == kSpeakerArr40Music ? 4
               : type == kSpeakerArr50      ? 5
                                            : 6;
    };
    const VstInt32 declared[] = {7, 8, 16, 32};
    constexpr int kFrames = 300, kBehind = 32;
    constexpr float kCanary = -7.0f;
    int k = 0;
    for (VstInt32 inType : types) {
        for (VstInt32 outType : types) {
            SCOPED_TRACE(testing::Message() << "types " << inType << " / " << outType);
            VstHost host;
            std::string error;
            ASSERT_TRUE(host.Load(QUINTAVEL_BUNDLE, &error)) << error;
            AEffect* effect = host.Effect();
            VstSpeakerArrangement a{}, b{};
            a.type = inType;
            a.numChannels = declared[k++ % 4];
            b.type = outType;
            b.numChannels = declared[k++ % 4];
            ASSERT_EQ(host.Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&a), &b), 1);
            host.Start(0, 0); // open, rate, block size and mains on, without an arrangement of its own

            int expectedIn = 1, expectedOut = 1; // the first layout, when none matches
            for (int32_t v = info->GetNumVariants() - 1; v >= 0; --v)
                if (info->GetNumInputs(v) == channelsOf(inType) &&
                    info->GetNumOutputs(v) == channelsOf(outType)) {
                    expectedIn = channelsOf(inType);
                    expectedOut = channelsOf(outType);
                }
            VstPinProperties ip{}, op{};
            host.Dispatch(effGetInputProperties, 0, 0, &ip);
            host.Dispatch(effGetOutputProperties, 0, 0, &op);
            EXPECT_EQ(channelsOf(ip.arrangementType), expectedIn);
            EXPECT_EQ(channelsOf(op.arrangementType), expectedOut);

            std::vector<std::vector<float>> inBuf(size_t(6 + kBehind)), outBuf(size_t(6 + kBehind));
            std::vector<float*> ins, outs;
            for (size_t c = 0; c < inBuf.size(); ++c) {
                inBuf[c].assign(kFrames, c < 6 ? 0.25f : kCanary);
                outBuf[c].assign(kFrames, kCanary);
                ins.push_back(inBuf[c].data());
                outs.push_back(outBuf[c].data());
            }
            ASSERT_EQ(effect->numInputs, 6);
            ASSERT_EQ(effect->numOutputs, 6);
            host.Render(ins.data(), outs.data(), kFrames);
            effect->process(effect, ins.data(), outs.data(), kFrames);
            for (size_t c = 6; c < outBuf.size(); ++c) {
                for (float v : outBuf[c])
                    ASSERT_EQ(v, kCanary) << "behind the host's outputs: " << c;
                for (float v : inBuf[c])
                    ASSERT_EQ(v, kCanary) << "behind the host's inputs: " << c;
            }
            for (size_t c = 0; c < 6; ++c)
                for (float v : outBuf[c])
                    ASSERT_TRUE(std::isfinite(v)) << "output " << c;
        }
    }
}
