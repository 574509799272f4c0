// The VST host object in-process, against a scripted audio-master callback.
#include "hosts/vst/VSTKorrinHost.h"

#include "framework/core/KorrinContext.h"
#include "framework/core/KorrinProcess.h"
#include "framework/core/KorrinSettings.h"
#include "framework/core/WithShLibRes.h"
#include "framework/editor/KorrinWindow.h"
#include "platform/toolbox/CoreFoundation.h"
#include "platform/toolbox/Files.h"
#include "tests/support/CountingAllocator.h"
#include "UserAndProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
// Set while the render path is measured: the callback then records nothing (recording allocates).
std::atomic<bool> gCounting{false};

struct Master {
    VstIntPtr version = kVstVersion;
    VstIntPtr sampleRate = 44100;
    std::string product = "Test Host";
    bool answerTime = true;
    VstTimeInfo time{};
    std::vector<std::pair<VstInt32, VstInt32>> calls; // opcode, index
    std::vector<float> automated;
    int sampleRateAsked = 0;
    int counted[64] = {}; // per opcode, also while counting (no allocation)
};
Master* gMaster = nullptr;

VstIntPtr AudioMaster(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float opt)
{
    Master& m = *gMaster;
    if (opcode >= 0 && opcode < 64) ++m.counted[opcode];
    switch (opcode) {
    case audioMasterVersion:
        return m.version;
    case audioMasterGetSampleRate:
        ++m.sampleRateAsked;
        return m.sampleRate;
    case audioMasterGetProductString:
        std::strncpy(static_cast<char*>(ptr), m.product.c_str(), 64);
        return 1;
    case audioMasterGetTime:
        return m.answerTime ? reinterpret_cast<VstIntPtr>(&m.time) : 0;
    case audioMasterAutomate:
        if (!gCounting.load()) m.automated.push_back(opt);
        break;
    }
    if (!gCounting.load()) m.calls.push_back({opcode, index});
    return 0;
}

// A host's speaker arrangement: its type, and the channel count it declares.
VstSpeakerArrangement Arrangement(VstInt32 type, VstInt32 channels)
{
    VstSpeakerArrangement a{};
    a.type = type;
    a.numChannels = channels;
    return a;
}

// The channels each arrangement type stands for, worked out by hand: mono 1, stereo 2, 4.0 music 4,
// 5.0 5, any other type 6.
int ChannelsOfType(VstInt32 type)
{
    return type == kSpeakerArrMono      ? 1
           : type == kSpeakerArrStereo  ? 2
           : type == kSpeakerArr40Music ? 4
           : type == kSpeakerArr50      ? 5
                                        : 6;
}

struct VSTHostTest : ::testing::Test {
    Master master;
    std::unique_ptr<VSTKorrinHost> host;
    AEffect* effect = nullptr;

    void SetUp() override
    {
        gMaster = &master;
        host = std::make_unique<VSTKorrinHost>(&AudioMaster);
        effect = host->GetVSTEffect();
        ASSERT_NE(effect, nullptr);
    }
    void TearDown() override { host.reset(); }

    VstIntPtr Dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0)
    {
        return effect->dispatcher(effect, op, index, value, ptr, opt);
    }
    // Arrangements of these types, each declaring the channels its type stands for.
    void Arrange(VstInt32 inType, VstInt32 outType)
    {
        VstSpeakerArrangement a = Arrangement(inType, ChannelsOfType(inType)),
                              b = Arrangement(outType, ChannelsOfType(outType));
        Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&a), &b);
    }
    // A fresh instance, as a host makes one for each new insert.
    void Reopen()
    {
        host.reset();
        master = Master{};
        host = std::make_unique<VSTKorrinHost>(&AudioMaster);
        effect = host->GetVSTEffect();
    }
    void SwitchOn() { Dispatch(effMainsChanged, 0, 1); }
    std::string Text(VstInt32 op, VstInt32 index = 0)
    {
        char text[256];
        std::memset(text, 'x', sizeof text);
        text[255] = 0;
        Dispatch(op, index, 0, text);
        return text;
    }
    int ArrangementOfOutputs()
    {
        VstPinProperties pin{};
        Dispatch(effGetOutputProperties, 0, 0, &pin);
        return pin.arrangementType;
    }
};
} // namespace

TEST_F(VSTHostTest, TheRecordDescribesThePlugIn)
{
    EXPECT_EQ(effect->magic, 0x56737450);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 3);
    EXPECT_EQ(effect->numInputs, 6);
    EXPECT_EQ(effect->numOutputs, 6);
    EXPECT_EQ(effect->flags, 49); // editor, replacing, chunks
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->uniqueID, VstInt32(FourCC("Fxtr")));
    EXPECT_EQ(effect->version, 1);
    EXPECT_EQ(effect->object, host.get());
}

TEST_F(VSTHostTest, DispatcherAnswers)
{
    struct Row {
        VstInt32 opcode, index;
        VstIntPtr expected;
        const char* text; // null: no text expected
    };
    const Row rows[] = {
        {effOpen, 0, 0, nullptr},
        {effGetProgram, 0, 0, nullptr},
        {effGetProgramName, 0, 0, ""},
        {effGetParamLabel, 0, 0, ""},
        {effGetParamName, 0, 0, "Level"},
        {effGetParamName, 1, 0, "Notch co"},
        {effGetParamDisplay, 1, 0, "8"},
        {effGetParamDisplay, 2, 0, "Off"},
        {effGetParamDisplay, 0, 0, "1.000000"},
        {effGetPlugCategory, 0, kPlugCategEffect, nullptr},
        {effGetEffectName, 0, 1, "Fixture Effect"},
        {effGetProductString, 0, 1, "Fixture Effect"},
        {effGetVendorString, 0, 1, "Kestrav"},
        {effGetVendorVersion, 0, 3, nullptr},
        {effGetTailSize, 0, 882000, nullptr},
        {effGetVstVersion, 0, 2400, nullptr},
        {effCanBeAutomated, 0, 1, nullptr},
        {effCanBeAutomated, 2, 0, nullptr}, // a switch that is not automatable
        {effCanBeAutomated, 3, 0, nullptr}, // the private parameter is not the host's
        {effGetSpeakerArrangement, 0, 0, nullptr},
        {effString2Parameter, 0, 0, nullptr},
        {9999, 0, 0, nullptr},
    };
    for (const Row& r : rows) {
        char text[256];
        std::memset(text, 'x', sizeof text);
        text[255] = 0;
        EXPECT_EQ(Dispatch(r.opcode, r.index, 0, text), r.expected) << "opcode " << r.opcode;
        if (r.text) {
            EXPECT_STREQ(text, r.text) << "opcode " << r.opcode;
        }
    }
}

TEST_F(VSTHostTest, ParameterTextsStayWithinThePublishedLimit)
{
    EXPECT_EQ(Text(effGetParamDisplay, 0).size(), 8u); // "1.000000" exactly fits
    host->SetParameter(0, 0.999f);
    EXPECT_LE(Text(effGetParamDisplay, 0).size(), 8u);
    EXPECT_EQ(Text(effGetParamName, 3), std::string(255, 'x')); // beyond numParams: nothing written
}

TEST_F(VSTHostTest, CanDoTable)
{
    const std::pair<const char*, VstIntPtr> rows[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstTimeInfo", 1},
        {"sendVstEvents", 0},
        {"offline", 0},
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"1in1out", 1},
        {"2in2out", 1},
        {"2in1out", 0},
        {"8in8out", 0},
        {"2in2outX", 0},
    };
    for (auto& [text, expected] : rows) {
        std::string copy = text;
        EXPECT_EQ(Dispatch(effCanDo, 0, 0, copy.data()), expected) << text;
    }
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST_F(VSTHostTest, ParameterMappingIsLinearAndReachesBothEnds)
{
    host->SetParameter(0, 1.0f);
    EXPECT_EQ(host->PeekSettings()->GetParamFloat(0), 2.0f);
    EXPECT_FLOAT_EQ(host->GetParameter(0), 1.0f);
    host->SetParameter(0, 0.25f);
    EXPECT_FLOAT_EQ(host->PeekSettings()->GetParamFloat(0), 0.5f); // linear, no centre skew

    host->SetParameter(1, 1.0f);
    EXPECT_EQ(host->PeekSettings()->GetParamLong(1), 24);
    EXPECT_FLOAT_EQ(host->GetParameter(1), 1.0f);
    host->SetParameter(1, 0.0f);
    EXPECT_EQ(host->PeekSettings()->GetParamLong(1), 1);

    host->SetParameter(2, 0.7f); // trunc(0 + 1.5 * 0.7) = 1
    EXPECT_EQ(host->PeekSettings()->GetParamLong(2), 1);
    host->SetParameter(2, 0.6f);
    EXPECT_EQ(host->PeekSettings()->GetParamLong(2), 0);

    host->SetParameter(1, NAN);
    EXPECT_EQ(host->PeekSettings()->GetParamLong(1), 1);
    host->SetParameter(3, 1.0f); // private: unreachable
    EXPECT_EQ(host->PeekSettings()->GetParamLong(3), 0);
    EXPECT_EQ(host->GetParameter(3), 0.0f);
    EXPECT_TRUE(master.automated.empty()); // host changes are not echoed back
}

TEST_F(VSTHostTest, EditorChangesAreAutomatedThenSet)
{
    host->PeekSettings()->Override(0, true);
    host->PeekSettings()->SetParamFloat(0, 1.5f);
    host->PeekSettings()->Override(0, false);
    std::vector<VstInt32> ops;
    for (auto& c : master.calls)
        ops.push_back(c.first);
    EXPECT_EQ(ops, (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate, audioMasterIdle,
                                          audioMasterEndEdit}));
    ASSERT_EQ(master.automated.size(), 1u);
    EXPECT_FLOAT_EQ(master.automated[0], 0.75f);
    EXPECT_EQ(host->PeekSettings()->GetParamFloat(0), 1.5f);
}

// An editor may hand over a value outside the range, or NaN: the host's automation lane gets the value
// as the process reads it ("Level" 0..2 holding 1.0 reads its current value for a refused float; "Notch
// count" 1..24 reads a long at the nearer end), never the raw value.
TEST_F(VSTHostTest, EditorValuesReachTheHostWithinTheRange)
{
    KorrinSettings* settings = host->PeekSettings();
    const struct {
        uint32_t id;
        bool isLong;
        float v;
        float automated;
    } rows[] = {
        {0, false, 1.5f, 0.75f},      {0, false, NAN, 0.5f},
        {0, false, 1e9f, 0.5f},       {0, false, -INFINITY, 0.5f},
        {1, true, 1000.0f, 1.0f},     {1, true, -5.0f, 0.0f},
        {1, true, 12.0f, 11 / 23.0f}, {1, true, float(INT32_MIN), 0.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.id << " " << r.v);
        host->SetParameter(0, 0.5f); // Level 1.0, as the host sets it (not echoed)
        host->SetParameter(1, 0.3f); // Notch count 8 (1 + 23.5 x 0.3, truncated)
        master.automated.clear();
        if (r.isLong)
            settings->SetParamLong(r.id, int32_t(r.v));
        else
            settings->SetParamFloat(r.id, r.v);
        ASSERT_EQ(master.automated.size(), 1u);
        EXPECT_FLOAT_EQ(master.automated[0], r.automated);
    }
}

TEST_F(VSTHostTest, ParameterPropertiesFollowTypeAndNature)
{
    VstParameterProperties p{};
    EXPECT_EQ(Dispatch(effGetParameterProperties, 0, 0, &p), 1);
    EXPECT_EQ(p.flags, 68); // float, continuous: float step + ramp
    EXPECT_FLOAT_EQ(p.stepFloat, 0.02f);
    EXPECT_STREQ(p.label, "Level");
    EXPECT_EQ(Dispatch(effGetParameterProperties, 1, 0, &p), 1);
    EXPECT_EQ(p.flags, 75); // linear integer
    EXPECT_EQ(p.minInteger, 1);
    EXPECT_EQ(p.maxInteger, 24);
    EXPECT_STREQ(p.label, "Notch ");
    std::memset(&p, 0, sizeof p);
    EXPECT_EQ(Dispatch(effGetParameterProperties, 2, 0, &p), 1);
    EXPECT_EQ(p.flags, 11); // switch
    EXPECT_EQ(p.minInteger, 0);
    EXPECT_EQ(p.maxInteger, 1);
    EXPECT_EQ(p.stepInteger, 0);
    EXPECT_EQ(Dispatch(effGetParameterProperties, 3, 0, &p), 0);
    EXPECT_EQ(Dispatch(effGetParameterProperties, 0, 0, nullptr), 0);
}

TEST_F(VSTHostTest, SwitchOnPicksTheVariantFromProductAndArrangement)
{
    constexpr VstInt32 kNone = INT32_MIN; // not arranged
    struct Row {
        const char* product;
        VstInt32 inType, outType;
        int expectedOutputArrangement;
    };
    // Stereo when nothing is arranged; the channels the arranged types stand for; stereo whatever is
    // arranged for "Peak...", "Vbox..." and exactly "vstlord"; the first variant when none matches.
    const Row rows[] = {
        {"Test Host", kNone, kNone, kSpeakerArrStereo},
        {"Test Host", kSpeakerArrMono, kSpeakerArrMono, kSpeakerArrMono},
        {"Test Host", kSpeakerArr51, kSpeakerArr51, kSpeakerArr51},
        {"Test Host", kSpeakerArrUserDefined, kSpeakerArrEmpty, kSpeakerArr51}, // other types: 6
        {"Peak X", kSpeakerArr51, kSpeakerArr51, kSpeakerArrStereo},
        {"Vbox", kSpeakerArrMono, kSpeakerArrMono, kSpeakerArrStereo},
        {"vstlord", kSpeakerArr51, kSpeakerArr51, kSpeakerArrStereo},
        {"vstlordX", kSpeakerArr51, kSpeakerArr51, kSpeakerArr51},
        {"Test Host", kSpeakerArr40Music, kSpeakerArr40Music, kSpeakerArrMono}, // no 4 -> 4 variant
        {"Test Host", kSpeakerArrStereo, kSpeakerArr50, kSpeakerArrMono},       // no 2 -> 5 variant
    };
    for (const Row& r : rows) {
        Reopen();
        master.product = r.product;
        if (r.inType != kNone) Arrange(r.inType, r.outType);
        SwitchOn();
        EXPECT_EQ(ArrangementOfOutputs(), r.expectedOutputArrangement) << r.product << " " << r.inType;
        EXPECT_NE(host->GetProcess(), nullptr) << r.product;
    }
}

// A host arranges speakers of any type with any channel count, then hands processReplacing and process
// exactly the record's number of buffers, with more behind them that it never offered. The variant
// follows the channels each type stands for (not the count the arrangement declares); nothing beyond
// the record's buffers is read or written, nor an input beyond what was arranged.
TEST_F(VSTHostTest, AnyArrangementKeepsTheRenderInsideTheHostsBuffers)
{
    std::vector<VstInt32> types;
    for (VstInt32 t = -2; t <= 41; ++t)
        types.push_back(t);
    for (VstInt32 t : {INT32_MIN, -3, 1000, INT32_MAX})
        types.push_back(t);
    struct Case {
        VstInt32 inType, outType, inChannels, outChannels;
    };
    std::vector<Case> cases;
    for (size_t t = 0; t < types.size(); ++t)
        for (VstInt32 n = 1; n <= 32; ++n)
            cases.push_back({types[t], types[(t * 7 + size_t(n)) % types.size()], n, 33 - n});
    for (VstInt32 inType : {kSpeakerArrMono, kSpeakerArrStereo, kSpeakerArr40Music, kSpeakerArr50,
                            kSpeakerArr51, kSpeakerArrUserDefined})
        for (VstInt32 outType : {kSpeakerArrMono, kSpeakerArrStereo, kSpeakerArr40Music, kSpeakerArr50,
                                 kSpeakerArr51, kSpeakerArrUserDefined})
            for (VstInt32 n : {7, 8, 16})
                cases.push_back({inType, outType, n, n});

    constexpr int kFrames = 64, kBehind = 32;
    constexpr float kUnoffered = 1.0e6f, kUntouched = 9.0f, kCanary = -7.0f;
    const int variantInputs[] = {1, 2, 6}, variantOutputs[] = {1, 2, 6}; // the fixture's variants
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "types " << k.inType << " / " << k.outType << ", declared "
                                        << k.inChannels << " / " << k.outChannels);
        Reopen();
        VstSpeakerArrangement a = Arrangement(k.inType, k.inChannels),
                              b = Arrangement(k.outType, k.outChannels);
        ASSERT_EQ(Dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&a), &b), 1);
        SwitchOn();
        const int in = ChannelsOfType(k.inType), out = ChannelsOfType(k.outType);
        int expected = 0; // no variant has these counts: the first stays
        for (int v = 2; v >= 0; --v)
            if (variantInputs[v] == in && variantOutputs[v] == out) expected = v;
        ASSERT_EQ(host->GetVariant(), expected);

        const int recordIn = effect->numInputs, recordOut = effect->numOutputs;
        const int inBound = std::min(recordIn, in), outBound = std::min(recordOut, out);
        // Inputs the host arranged carry c + 1; those it did not, and every buffer behind its arrays,
        // a value no output may ever show.
        std::vector<std::vector<float>> inBuf(size_t(recordIn + kBehind)),
            outBuf(size_t(recordOut + kBehind));
        std::vector<float*> ip, op;
        for (int c = 0; c < recordIn + kBehind; ++c) {
            inBuf[size_t(c)].assign(kFrames, c < inBound ? float(c + 1) : kUnoffered);
            ip.push_back(inBuf[size_t(c)].data());
        }
        for (int c = 0; c < recordOut + kBehind; ++c) {
            outBuf[size_t(c)].assign(kFrames, c < recordOut ? kUntouched : kCanary);
            op.push_back(outBuf[size_t(c)].data());
        }
        const std::vector<std::vector<float>> inBefore = inBuf;
        effect->processReplacing(effect, ip.data(), op.data(), kFrames);
        for (int c = 0; c < outBound; ++c)
            for (float v : outBuf[size_t(c)])
                ASSERT_TRUE(v == 0.0f || v == float(c + 1)) << "output " << c << ": " << v;
        effect->process(effect, ip.data(), op.data(), kFrames);
        ASSERT_EQ(inBuf, inBefore);
        for (int c = 0; c < recordOut + kBehind; ++c) {
            for (float v : outBuf[size_t(c)]) {
                if (c >= recordOut)
                    ASSERT_EQ(v, kCanary) << "behind the host's outputs: " << c;
                else if (c >= outBound)
                    ASSERT_EQ(v, kUntouched) << "beyond the arranged outputs: " << c;
                else
                    ASSERT_LE(std::fabs(v), 2.0f * 6.0f) << "output " << c; // no unoffered input in it
            }
        }
    }
}

TEST_F(VSTHostTest, SwitchOnPublishesTheProcessLatency)
{
    SwitchOn();
    EXPECT_EQ(effect->initialDelay, 300);
    int ioChanged = 0;
    for (auto& c : master.calls)
        ioChanged += c.first == audioMasterIOChanged;
    EXPECT_EQ(ioChanged, 1);
    Dispatch(effMainsChanged, 0, 0);
    SwitchOn();
    ioChanged = 0;
    for (auto& c : master.calls)
        ioChanged += c.first == audioMasterIOChanged;
    EXPECT_EQ(ioChanged, 1); // unchanged latency: the host is not told again
}

TEST_F(VSTHostTest, TheSampleRateTheHostSetsReachesTheProcess)
{
    Dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    SwitchOn();
    EXPECT_EQ(host->GetProcess()->GetSampleRate(), 96000.0);
    EXPECT_EQ(master.sampleRateAsked, 0);
    Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(host->GetProcess()->GetSampleRate(), 48000.0);
}

TEST_F(VSTHostTest, AHostThatNeverToldTheRateIsAskedOnce)
{
    master.sampleRate = 0;
    SwitchOn();
    EXPECT_EQ(host->GetSampleRate(), 44100.0);
    EXPECT_EQ(master.sampleRateAsked, 1);
}

TEST_F(VSTHostTest, TimeInformationReachesTheContext)
{
    struct Row {
        double ppq, tempo;
        VstInt32 flags;
        double fraction;
        int32_t toNextBeat;
        double contextTempo;
    };
    const VstInt32 valid = kVstPpqPosValid | kVstTempoValid;
    const Row rows[] = {
        {7.25, 120, valid, 0.25, 18000, 120},
        {-0.25, 120, valid, -0.25, 30000, 120},
        {7.25, 0, valid, 0.25, 18000, 120},            // no usable tempo: 120
        {7.25, 90, kVstPpqPosValid, 0.25, 18000, 120}, // tempo not marked valid
        {7.25, 60, kVstTempoValid, 0.0, 48000, 60},    // ppq not marked valid
    };
    Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    SwitchOn();
    std::vector<float> buf(16, 0.0f);
    float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
    for (const Row& r : rows) {
        master.time = VstTimeInfo{};
        master.time.ppqPos = r.ppq;
        master.time.tempo = r.tempo;
        master.time.flags = r.flags;
        master.time.samplePos = 1000.9;
        effect->processReplacing(effect, io, io, 16);
        KorrinContext* context = host->GetProcess()->GetContext();
        EXPECT_DOUBLE_EQ(context->GetQuarterPosFraction(), r.fraction) << r.ppq << " " << r.tempo;
        EXPECT_EQ(context->GetSamplesToNextBeat(), r.toNextBeat) << r.ppq << " " << r.tempo;
        EXPECT_DOUBLE_EQ(context->GetTempo(), r.contextTempo);
        EXPECT_EQ(context->GetSamplePosition(), 1000);
    }
    master.answerTime = false; // a host without time information leaves the context as it was
    effect->processReplacing(effect, io, io, 16);
    EXPECT_EQ(host->GetProcess()->GetContext()->GetSamplesToNextBeat(), 48000);
}

TEST_F(VSTHostTest, TransportChangesAreFlagged)
{
    SwitchOn();
    std::vector<float> buf(8, 0.0f);
    float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
    master.time.flags = kVstTransportChanged | kVstTransportPlaying;
    effect->processReplacing(effect, io, io, 8);
    KorrinContext* context = host->GetProcess()->GetContext();
    EXPECT_EQ(context->GetTransportChanged(), 1);
    EXPECT_EQ(context->GetTransportState(), 1);
    master.time.flags = kVstTransportPlaying;
    effect->processReplacing(effect, io, io, 8);
    EXPECT_EQ(context->GetTransportChanged(), 0);
    EXPECT_EQ(context->GetTransportState(), 1);
}

TEST_F(VSTHostTest, ChunksRoundTripIntoAFreshInstance)
{
    host->SetParameter(0, 0.75f);
    host->SetParameter(1, 1.0f);
    host->SetParameter(2, 1.0f);
    void* block = nullptr;
    VstIntPtr size = Dispatch(effGetChunk, 0, 0, &block);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> saved(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);

    VSTKorrinHost fresh(&AudioMaster);
    AEffect* e = fresh.GetVSTEffect();
    e->dispatcher(e, effSetChunk, 0, VstIntPtr(saved.size()), saved.data(), 0);
    EXPECT_FLOAT_EQ(fresh.PeekSettings()->GetParamFloat(0), 1.5f);
    EXPECT_EQ(fresh.PeekSettings()->GetParamLong(1), 24);
    EXPECT_EQ(fresh.PeekSettings()->GetParamLong(2), 1);

    void* again = nullptr;
    EXPECT_EQ(e->dispatcher(e, effGetChunk, 0, 0, &again, 0), size);
    EXPECT_EQ(std::memcmp(again, saved.data(), saved.size()), 0);
}

TEST_F(VSTHostTest, BrokenChunksLeaveTheStateAlone)
{
    host->SetParameter(1, 1.0f);
    void* block = nullptr;
    VstIntPtr size = Dispatch(effGetChunk, 0, 0, &block);
    std::vector<uint8_t> saved(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    host->SetParameter(1, 0.0f);
    for (VstIntPtr cut = 0; cut < 80; ++cut) { // shorter than the first record: nothing is applied
        std::vector<uint8_t> part(saved.begin(), saved.begin() + cut);
        Dispatch(effSetChunk, 0, cut, part.empty() ? nullptr : part.data());
    }
    EXPECT_EQ(host->PeekSettings()->GetParamLong(1), 1);
    Dispatch(effSetChunk, 0, -5, saved.data());
    Dispatch(effSetChunk, 0, 100, nullptr);
    EXPECT_EQ(host->PeekSettings()->GetParamLong(1), 1);
    EXPECT_EQ(Dispatch(effGetChunk, 0, 0, nullptr), 0);
}

// A chunk may carry a long outside its range: it is stored as it comes (and saved so again), but the
// host reads it as the process does, within the range, in its value and in its text.
TEST_F(VSTHostTest, ALongOutsideItsRangeReadsWithinIt)
{
    void* block = nullptr;
    VstIntPtr size = Dispatch(effGetChunk, 0, 0, &block);
    ASSERT_GT(size, 2 * 80 + 80);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    const struct {
        VstInt32 index; // records in ID order, 80 bytes each, the value at 76
        int32_t stored;
        const char* text;
        float normalised;
    } rows[] = {
        {1, 1000, "24", 1.0f}, {1, -5, "1", 0.0f},   {1, INT32_MIN, "1", 0.0f}, // "Notch count", 1..24
        {2, 7, "On", 1.0f},    {2, -1, "Off", 0.0f},                            // "Invert", a switch
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> chunk = saved;
        std::memcpy(chunk.data() + 80 * r.index + 76, &r.stored, 4);
        Dispatch(effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data());
        EXPECT_EQ(Text(effGetParamDisplay, r.index), r.text) << r.stored;
        EXPECT_EQ(effect->getParameter(effect, r.index), r.normalised) << r.stored;
        void* again = nullptr;
        ASSERT_EQ(Dispatch(effGetChunk, 0, 0, &again), size);
        int32_t kept = 0;
        std::memcpy(&kept, static_cast<uint8_t*>(again) + 80 * r.index + 76, 4);
        EXPECT_EQ(kept, r.stored);
    }
}

TEST_F(VSTHostTest, MidiEventsLoseTheirChannel)
{
    SwitchOn();
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.midiData[0] = char(0x91); // note-on, MIDI channel 2
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    VstEvent* list[1] = {reinterpret_cast<VstEvent*>(&note)};
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[1];
    } events{1, 0, {list[0]}};
    Dispatch(effProcessEvents, 0, 0, &events);
    EXPECT_EQ(host->PeekSettings()->GetParamLong(1), 13);

    events.numEvents = -3; // hostile counts and pointers are ignored
    Dispatch(effProcessEvents, 0, 0, &events);
    events.numEvents = 1;
    events.events[0] = nullptr;
    Dispatch(effProcessEvents, 0, 0, &events);
    Dispatch(effProcessEvents, 0, 0, nullptr);
}

// A list longer than the two pointers the record declares (hosts lay out numEvents of them): every
// event is heard, the last one wins (found by the dispatcher fuzz target under UBSan).
TEST_F(VSTHostTest, EventListsLongerThanTheDeclaredTwoAreRead)
{
    SwitchOn();
    VstMidiEvent notes[5]{};
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[5];
    } events{5, 0, {}};
    for (int i = 0; i < 5; ++i) {
        notes[i].type = kVstMidiType;
        notes[i].byteSize = sizeof notes[i];
        notes[i].midiData[0] = char(0x90);
        notes[i].midiData[1] = char(60 + i);
        notes[i].midiData[2] = 100;
        events.events[i] = reinterpret_cast<VstEvent*>(&notes[i]);
    }
    Dispatch(effProcessEvents, 0, 0, &events);
    EXPECT_EQ(host->PeekSettings()->GetParamLong(1), (64 % 24) + 1);
}

// The host arranged stereo: every frame count renders the two channels, and the outputs beyond them
// (the host's record-sized arrays have six) are never written.
TEST_F(VSTHostTest, RendersEveryFrameCountAndNoOutputBeyondTheArrangement)
{
    Arrange(kSpeakerArrStereo, kSpeakerArrStereo);
    Dispatch(effSetBlockSize, 0, 64);
    SwitchOn();
    host->SetParameter(0, 0.25f); // level 0.5
    std::vector<std::vector<float>> in(6, std::vector<float>(200)), out(6, std::vector<float>(200, 9.0f));
    float* ip[6];
    float* op[6];
    for (int c = 0; c < 6; ++c) {
        for (int i = 0; i < 200; ++i)
            in[c][i] = float(c + 1) * float(i);
        ip[c] = in[c].data();
        op[c] = out[c].data();
    }
    for (VstInt32 frames : {1, 17, 64, 200}) { // partial, full and longer than the block size
        effect->processReplacing(effect, ip, op, frames);
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ(op[c][i], 0.5f * in[c][i]) << frames << " " << c << " " << i;
        }
        for (int c = 2; c < 6; ++c) // beyond what the host arranged: never written
            for (int i = 0; i < frames; ++i)
                ASSERT_EQ(op[c][i], 9.0f) << frames;
    }
    EXPECT_EQ(host->GetSystemLatency(), 0u);
}

// Outputs the variant does not have are zeroed up to the host's bound (the record's six outputs, or
// the arranged ones) and left alone beyond it.
TEST_F(VSTHostTest, OutputsPastTheVariantAreZeroedUpToTheHostsBound)
{
    constexpr VstInt32 kNone = INT32_MIN; // not arranged
    struct Row {
        const char* what;
        VstInt32 inType, outType;
        int rendered, zeroed; // outputs 0..rendered-1 carry the signal, up to zeroed-1 are silent
    };
    const Row rows[] = {
        {"no arrangement: stereo, the rest of the record zeroed", kNone, kNone, 2, 6},
        {"stereo arranged: nothing beyond it written", kSpeakerArrStereo, kSpeakerArrStereo, 2, 2},
        {"4.0 arranged, no such variant: mono, three zeroed", kSpeakerArr40Music, kSpeakerArr40Music, 1, 4},
        {"5.1 arranged: all six rendered", kSpeakerArr51, kSpeakerArr51, 6, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Reopen();
        if (r.inType != kNone) Arrange(r.inType, r.outType);
        SwitchOn();
        std::vector<std::vector<float>> in(6, std::vector<float>(64, 1.0f)),
            out(6, std::vector<float>(64, 9.0f));
        float* ip[6];
        float* op[6];
        for (int c = 0; c < 6; ++c) {
            ip[c] = in[c].data();
            op[c] = out[c].data();
        }
        effect->processReplacing(effect, ip, op, 64);
        for (int c = 0; c < 6; ++c)
            for (float v : out[c])
                ASSERT_EQ(v, c < r.rendered ? 1.0f : c < r.zeroed ? 0.0f : 9.0f) << "output " << c;
    }
}

// An arrangement no variant has keeps the larger variant made before; the render then reads only the
// arranged inputs and writes only the arranged outputs (host arrays of exactly that size), through
// the scratch buffers.
TEST_F(VSTHostTest, ArrangedCountsBoundTheChannelsWhenNoVariantMatches)
{
    Arrange(kSpeakerArr51, kSpeakerArr51);
    Dispatch(effSetBlockSize, 0, 64);
    SwitchOn();
    ASSERT_EQ(host->GetVariant(), 2);
    host->SetParameter(0, 0.25f);                   // level 0.5
    Arrange(kSpeakerArrStereo, kSpeakerArr40Music); // 2 in, 4 out
    SwitchOn();
    ASSERT_EQ(host->GetVariant(), 2);
    auto in = std::make_unique<std::vector<float>[]>(2);
    auto out = std::make_unique<std::vector<float>[]>(4);
    std::unique_ptr<float*[]> ip(new float*[2]), op(new float*[4]);
    for (int c = 0; c < 2; ++c) {
        in[c].assign(150, float(c + 1));
        ip[c] = in[c].data();
    }
    for (int c = 0; c < 4; ++c) {
        out[c].assign(150, 9.0f);
        op[c] = out[c].data();
    }
    effect->processReplacing(effect, ip.get(), op.get(), 150); // longer than the block size
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(out[0][i], 0.5f);
        ASSERT_EQ(out[1][i], 1.0f);
        ASSERT_EQ(out[2][i], 0.0f); // their inputs were not arranged: silence
        ASSERT_EQ(out[3][i], 0.0f);
    }
}

// Rates no audio hardware runs at are refused: the process keeps the rate it has.
TEST_F(VSTHostTest, AbsurdSampleRatesAreRefused)
{
    SwitchOn();
    Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    for (float rate : {0.0f, 50.0f, 99.0f, -44100.0f, NAN, 1e30f}) {
        Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ(host->GetProcess()->GetSampleRate(), 48000.0) << rate;
    }
}

// Absurd tempo and position from the host saturate instead of overflowing a conversion.
TEST_F(VSTHostTest, AbsurdTempoAndPositionSaturate)
{
    SwitchOn();
    std::vector<float> buf(64, 0.0f);
    float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
    master.time.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
    for (double tempo : {1e-300, 1e-9, 1e300}) {
        for (double ppq : {-1e300, 1e300, 0.5}) {
            master.time.tempo = tempo;
            master.time.ppqPos = ppq;
            master.time.samplePos = ppq * 1e6;
            effect->processReplacing(effect, io, io, 64);
            KorrinContext* context = host->GetProcess()->GetContext();
            EXPECT_GE(context->GetSamplesToNextBeat(), 0);
        }
    }
    master.time.tempo = 1e-300;
    master.time.ppqPos = 0.0;
    effect->processReplacing(effect, io, io, 64);
    EXPECT_EQ(host->GetProcess()->GetContext()->GetSamplesToNextBeat(), INT32_MAX);
}

TEST_F(VSTHostTest, AccumulatingRenderAddsOntoTheOutputs)
{
    std::vector<float> in(100, 1.0f), out(100, 2.0f);
    float* ip[6] = {in.data(), in.data(), in.data(), in.data(), in.data(), in.data()};
    float* op[6] = {out.data(), nullptr, nullptr, nullptr, nullptr, nullptr};
    effect->process(effect, ip, op, 100); // before switch-on: nothing harmful, nothing added
    EXPECT_EQ(out[99], 2.0f);
    Arrange(kSpeakerArrMono, kSpeakerArrMono);
    Dispatch(effSetBlockSize, 0, 32);
    SwitchOn();
    effect->process(effect, ip, op, 100);
    for (float v : out)
        ASSERT_EQ(v, 3.0f);
}

TEST_F(VSTHostTest, WithoutAProcessTheOutputsAreSilent)
{
    std::vector<float> in(32, 1.0f), out(32, 5.0f);
    float* ip[6] = {in.data(), in.data(), in.data(), in.data(), in.data(), in.data()};
    float* op[6] = {out.data(), out.data(), out.data(), out.data(), out.data(), out.data()};
    effect->processReplacing(effect, ip, op, 32);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(VSTHostTest, RenderAndEventsAllocateNothing)
{
    SwitchOn();
    std::vector<float> buf(1024, 0.5f);
    float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.midiData[0] = char(0x90);
    note.midiData[1] = 62;
    note.midiData[2] = 1;
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[1];
    } events{1, 0, {reinterpret_cast<VstEvent*>(&note)}};
    gCounting = true;
    solvane_test::CountingScope scope;
    for (int i = 0; i < 10; ++i) {
        Dispatch(effProcessEvents, 0, 0, &events);
        effect->processReplacing(effect, io, io, 512);
        effect->processReplacing(effect, io, io, 100);
        effect->process(effect, io, io, 700);
    }
    scope.Stop();
    gCounting = false;
    EXPECT_TRUE(scope.Clean()) << scope.Describe();
}

// A parameter the process moves itself while rendering (as Verrimond's design moves a cut-off): the
// value is set at once, the render calls nothing in the host, allocates and locks nothing, and the
// host hears of it (gesture, automation, then idle) from the next main-thread call, once.
TEST_F(VSTHostTest, AParameterTheProcessMovesReachesTheHostFromTheMainThread)
{
    SwitchOn();
    std::vector<float> buf(512, 0.5f);
    float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
    VstMidiEvent moves[2]{};
    for (int i = 0; i < 2; ++i) {
        moves[i].type = kVstMidiType;
        moves[i].midiData[0] = char(0xB0);
        moves[i].midiData[1] = char(7 + i); // 7: the level (value / 64), 8: the count, forced
        moves[i].midiData[2] = char(i == 0 ? 96 : 20);
    }
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[2];
    } events{2, 0, {reinterpret_cast<VstEvent*>(&moves[0]), reinterpret_cast<VstEvent*>(&moves[1])}};
    Dispatch(effProcessEvents, 0, 0, &events);
    master.calls.clear();
    const Master before = master;

    gCounting = true;
    solvane_test::CountingScope scope;
    effect->processReplacing(effect, io, io, 512);
    scope.Stop();
    gCounting = false;
    EXPECT_TRUE(scope.Clean()) << scope.Describe();
    for (VstInt32 op : {audioMasterAutomate, audioMasterIdle, audioMasterBeginEdit, audioMasterEndEdit})
        EXPECT_EQ(master.counted[op], before.counted[op]) << "host call " << op << " from the render";
    EXPECT_FLOAT_EQ(host->PeekSettings()->GetParamFloat(0), 1.5f);
    EXPECT_EQ(host->PeekSettings()->GetParamLong(1), 20);
    EXPECT_TRUE(master.automated.empty());

    Dispatch(effEditIdle);
    std::vector<std::pair<VstInt32, VstInt32>> expected{{audioMasterAutomate, 0},
                                                        {audioMasterBeginEdit, 1},
                                                        {audioMasterAutomate, 1},
                                                        {audioMasterEndEdit, 1},
                                                        {audioMasterIdle, 0}};
    EXPECT_EQ(master.calls, expected);
    ASSERT_EQ(master.automated.size(), 2u);
    EXPECT_FLOAT_EQ(master.automated[0], 0.75f);         // 1.5 of 0..2
    EXPECT_FLOAT_EQ(master.automated[1], 19.0f / 23.0f); // 20 of 1..24

    master.calls.clear();
    Dispatch(effEditIdle); // sent once
    host->Idle();
    EXPECT_TRUE(master.calls.empty());
}

// A parameter the process sets directly, past the settings (a MIDI handler in the delivery of
// effProcessEvents, or the render following a controller): the host cannot record it. Neither entry
// calls the host, allocates or locks; from the next main-thread call the host hears one
// audioMasterUpdateDisplay for all such changes (no automation) and reads the new values through
// getParameter; the call after that tells nothing. A parameter the editor is touching is the
// editor's: no display update for it.
TEST_F(VSTHostTest, AParameterTheProcessSetsDirectlyIsAnnouncedAsADisplayChange)
{
    SwitchOn();
    std::vector<float> buf(512, 0.5f);
    float* io[6] = {buf.data(), buf.data(), buf.data(), buf.data(), buf.data(), buf.data()};
    VstMidiEvent midi[2]{};
    struct {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[2];
    } events{0, 0, {}};
    auto event = [&](int k, uint8_t status, uint8_t data1, uint8_t data2) {
        midi[k] = VstMidiEvent{};
        midi[k].type = kVstMidiType;
        midi[k].byteSize = sizeof midi[k];
        midi[k].midiData[0] = char(status);
        midi[k].midiData[1] = char(data1);
        midi[k].midiData[2] = char(data2);
        events.events[k] = reinterpret_cast<VstEvent*>(&midi[k]);
    };
    const struct {
        const char* what;
        bool note, follow; // note 62: count 15 in the MIDI delivery; controller 9: the level in the render
        uint8_t level;     // the controller's value: level = value / 64
    } rows[] = {
        {"a note in the MIDI delivery", true, false, 0},
        {"the render following a controller", false, true, 32},
        {"both, one announcement", true, true, 96},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        host->SetParameter(0, 0.5f); // Level 1.0
        host->SetParameter(1, 0.0f); // Notch count 1
        Dispatch(effEditIdle);
        events.numEvents = 0;
        if (r.note) event(events.numEvents++, 0x90, 62, 100);
        if (r.follow) event(events.numEvents++, 0xB0, 9, r.level);
        master = Master{};
        gCounting = true;
        solvane_test::CountingScope scope;
        Dispatch(effProcessEvents, 0, 0, &events);
        effect->processReplacing(effect, io, io, 512);
        scope.Stop();
        gCounting = false;
        EXPECT_TRUE(scope.Clean()) << scope.Describe();
        for (int op = 0; op < 64; ++op)
            EXPECT_TRUE(op == audioMasterGetTime || master.counted[op] == 0)
                << "host call " << op << " from the render";
        const float level = r.follow ? float(r.level) / 64.0f : 1.0f;
        const int32_t count = r.note ? 15 : 1;
        EXPECT_FLOAT_EQ(host->PeekSettings()->GetParamFloat(0), level);
        EXPECT_EQ(host->PeekSettings()->GetParamLong(1), count);

        Dispatch(effEditIdle);
        EXPECT_EQ(master.calls, (std::vector<std::pair<VstInt32, VstInt32>>{{audioMasterUpdateDisplay, 0}}));
        EXPECT_TRUE(master.automated.empty());
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), level / 2.0f);
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), float(count - 1) / 23.0f);
        master.calls.clear();
        Dispatch(effEditIdle);
        host->Idle();
        EXPECT_TRUE(master.calls.empty());
    }

    // The editor holds the level: the process's change to it is not announced.
    host->PeekSettings()->Override(0, true);
    events.numEvents = 0;
    event(events.numEvents++, 0xB0, 9, 16);
    Dispatch(effProcessEvents, 0, 0, &events);
    effect->processReplacing(effect, io, io, 512);
    master.calls.clear();
    Dispatch(effEditIdle);
    EXPECT_TRUE(master.calls.empty()) << "a display update for a touched parameter";
    EXPECT_FLOAT_EQ(host->PeekSettings()->GetParamFloat(0), 0.25f);
    host->PeekSettings()->Override(0, false);
}

TEST_F(VSTHostTest, BlockSizeChangesAreIgnoredWhenZeroOrUnchanged)
{
    SwitchOn();
    Dispatch(effSetBlockSize, 0, 0);
    EXPECT_EQ(host->GetBufferSize(), 512u);
    Dispatch(effSetBlockSize, 0, 256);
    EXPECT_EQ(host->GetBufferSize(), 256u);
    EXPECT_EQ(host->GetProcess()->GetBufferSize(), 256u);
}

TEST_F(VSTHostTest, EditRectIsHandedOutEvenWithoutAPicture)
{
    ERect* rect = nullptr;
    EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, nullptr), 0);
}

// The bypass takes only what the framework's own bypass takes: 0 and 1.
TEST_F(VSTHostTest, BypassTakesOnlyZeroAndOne)
{
    KorrinSettings* settings = host->PeekSettings();
    ASSERT_NE(settings, nullptr);
    const struct {
        VstIntPtr value;
        int32_t after;
    } cases[] = {{1, 1}, {2, 1}, {-1, 1}, {0, 0}, {256, 0}, {1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Dispatch(effSetBypass, 0, c.value), 1);
        EXPECT_EQ(settings->GetBypass(), c.after) << "after " << c.value;
    }
}

// One extra window per host object, however often it is asked for.
TEST_F(VSTHostTest, TheExtraWindowIsTheSameOnEveryCall)
{
    Rect frame{40, 40, 140, 240};
    unsigned char title[] = {5, 'E', 'x', 't', 'r', 'a'}; // a length byte, then the text
    KorrinWindow* first = host->GetExtraWindow(&frame, title);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host->GetExtraWindow(&frame, title), first);
    EXPECT_EQ(host->GetExtraWindow(nullptr, nullptr), first);
}

TEST_F(VSTHostTest, ThePlugInFolderIsThatOfItsResourceFile)
{
    FSSpec spec;
    std::memset(&spec, 0x5A, sizeof spec);
    host->GetPlugInFolder(&spec); // the fixture has no resource file
    EXPECT_EQ(spec.vRefNum, 0);
    const auto parID = spec.parID; // a packed field: compared by value
    EXPECT_EQ(parID, 0);
    EXPECT_EQ(spec.name[0], 0);
#ifdef QUINTAVEL_BUNDLE_DIR
    // With a bundle that has one: its file.
    SolvaneRegisterBundle("quintavel-vst", QUINTAVEL_BUNDLE_DIR);
    WithShLibRes::UseBundleIdentifier("quintavel-vst");
    host->GetPlugInFolder(&spec);
    WithShLibRes::ForgetMap();
    WithShLibRes::UseBundleIdentifier(nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name) + 1, spec.name[0]), "quintavel-vst.rsrc");
    char path[1024] = "";
    ASSERT_EQ(FSpMakePath(&spec, path, sizeof path), noErr);
    EXPECT_EQ(std::string(path), std::string(QUINTAVEL_BUNDLE_DIR) + "/Resources/quintavel-vst.rsrc");
#endif
}

// ---- the user and the process on one parameter between two idles ----

namespace
{
// "Level" (0..2) of a fresh, switched-on instance. The user acts through the settings as the editor's
// control does (begin edit, automation, end edit); the process moves Level on controller 9 (directly)
// or 7 (through the settings), value / 64. The host knows the value of its last automation of index
// 0, or, after an update of the display or a restore, what getParameter gives.
class VstUserAndProcess : public userandprocess::Leg
{
public:
    VstUserAndProcess()
    {
        gMaster = &fMaster;
        fHost = std::make_unique<VSTKorrinHost>(&AudioMaster);
        fEffect = fHost->GetVSTEffect();
        Dispatch(effMainsChanged, 0, 1);
        fKnown = Reads();
    }
    double ValueOf(uint8_t step) const override { return step / 64.0; }
    double Tolerance() const override { return 1e-6; }
    void Touch(bool on) override { fHost->PeekSettings()->Override(0, on); }
    void UserSets(uint8_t step) override { fHost->PeekSettings()->SetParamFloat(0, float(ValueOf(step))); }
    void ProcessSets(uint8_t step) override { Controller(9, step); }
    void ProcessPushes(uint8_t step) override { Controller(7, step); }
    void HostPlays(uint8_t step) override
    {
        Listen();
        fEffect->setParameter(fEffect, 0, float(ValueOf(step) / 2.0));
        fKnown = ValueOf(step);
    }
    void Render() override
    {
        Listen();
        float buffer[16] = {};
        float* io[6] = {buffer, buffer, buffer, buffer, buffer, buffer};
        fEffect->processReplacing(fEffect, io, io, 16);
        EXPECT_TRUE(fMaster.automated.empty()) << "the host heard of it during the render";
    }
    void Idle() override { Dispatch(effEditIdle); }
    void SaveState() override
    {
        void* block = nullptr;
        const VstIntPtr size = Dispatch(effGetChunk, 0, 0, &block);
        ASSERT_GT(size, 0);
        fState.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    }
    void RestoreState() override
    {
        Listen();
        Dispatch(effSetChunk, 0, VstIntPtr(fState.size()), fState.data());
        fMaster.calls.clear();
        fKnown = Reads();
    }
    double PluginHolds() override { return fHost->PeekSettings()->GetParamFloat(0); }
    double HostKnows() override
    {
        Listen();
        return fKnown;
    }

private:
    VstIntPtr Dispatch(VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        return fEffect->dispatcher(fEffect, op, index, value, ptr, 0);
    }
    double Reads() { return 2.0 * double(fEffect->getParameter(fEffect, 0)); }
    void Controller(uint8_t cc, uint8_t step)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof event;
        event.midiData[0] = char(0xB0);
        event.midiData[1] = char(cc);
        event.midiData[2] = char(step);
        struct {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[2];
        } events{1, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
        Listen();
        Dispatch(effProcessEvents, 0, 0, &events);
        Render();
    }
    // Takes what the host heard since the last call, in order.
    void Listen()
    {
        size_t automation = 0;
        for (const auto& [opcode, index] : fMaster.calls) {
            if (opcode == audioMasterAutomate && automation < fMaster.automated.size()) {
                const float value = fMaster.automated[automation++];
                if (index == 0) fKnown = 2.0 * double(value);
            } else if (opcode == audioMasterUpdateDisplay) {
                fKnown = Reads();
            }
        }
        fMaster.calls.clear();
        fMaster.automated.clear();
    }

    Master fMaster;
    std::unique_ptr<VSTKorrinHost> fHost;
    AEffect* fEffect = nullptr;
    std::vector<uint8_t> fState;
    double fKnown = 0.0;
};
} // namespace

TEST_F(VSTHostTest, WhatTheHostWasLastToldIsWhatThePlugInHolds)
{
    host.reset();
    userandprocess::RunEverySequence([] { return std::make_unique<VstUserAndProcess>(); });
    gMaster = &master;
}
