// A restored state reaches the host's own view of the parameters in every format. The phaser's
// deliverables are given a state whose every public parameter differs from where the instance stands,
// longs among them stored outside their ranges; then each host reads every parameter back the way it
// reads it for its controls and automation lanes (RTAS: the control's value and its text; AU:
// GetParameter and the value changes its listeners hear; VST: getParameter; MAS: the ramp's value), and
// each must be the value the process reads (the stored one, clamped) within one control step. The
// parameters are not set again on the way: a save right after the restore gives back the restored
// state, byte for byte (MAS writes a long as the process reads it, so there the out-of-range longs come
// back clamped).
#include "platform/audiounit/sim/AuHost.h"
#include "platform/digidesign/sim/RtasHost.h"
#include "platform/mas/sim/MasHost.h"
#include "platform/vst/sim/VstHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace
{
enum class Kind { Long, LinearLong, Switch, Float };

// The phaser's public parameters (ID = index), their ranges and skew, and what the state stores.
struct Parm {
    uint32_t id;
    const char* name;
    Kind kind;
    double min, max, centre;
    int32_t steps;
    bool ramp;            // automatable: the MAS host keeps a ramp for it
    double stored;        // a long as it comes (perhaps outside the range), or a float
    double reads;         // what the process reads: the stored value clamped
    const char* text;     // the parameter's own text of the stored value (the AU state carries it)
    const char* hostText; // the RTAS control's text of the value read; null: a number near `reads`
};

const Parm kParms[] = {
    {0, "Notch count", Kind::LinearLong, 1, 24, 12.5, 24, true, 1000, 24, "1000", "24"},
    {1, "Feedback", Kind::Float, -0.95, 0.95, 0.0, 100, true, 0.5, 0.5, "0.500000", nullptr},
    {2, "Low", Kind::Float, 0.01, 2000, 200, 100, true, 1234.5, 1234.5, "1234.500000", nullptr},
    {3, "High", Kind::Float, 200, 20000, 2000, 100, true, 7500, 7500, "7500.000000", nullptr},
    {4, "Spread", Kind::Float, 0, 100, 50, 100, true, 62.5, 62.5, "62.500000", nullptr},
    {5, "WetDry", Kind::Float, 0, 1, 0.5, 100, true, 0.3, 0.3, "0.300000", nullptr},
    {6, "LFO Choice", Kind::LinearLong, 1, 5, 3, 5, true, 9, 5, "", "OneShot Triangle"},
    {7, "LFO Speed", Kind::Long, 0, 70, 35, 71, true, 50, 50, "50", "50"},
    {8, "One shot end", Kind::Float, 0, 1, 0.5, 100, false, 0.8, 0.8, "0.800000", nullptr},
    {9, "LFO Direction", Kind::Long, -1, 1, 0, 3, false, 1, 1, "1", "1"},
    {10, "Sync to beats", Kind::Switch, 0, 1, 0.5, 2, true, 7, 1, "On", "On"},
    {11, "Stereo offset", Kind::Long, -180, 180, 0, 361, true, -1000, -180, "-1000", "-180"},
};
constexpr int32_t kStereoVariant = 2;    // 2 in, 2 out
constexpr uint32_t kBypass = 0x62797073; // 'byps'

// The normalised value a host control stands for, worked out from the parameter's range and skew.
double Normalised(const Parm& p, double v)
{
    if (p.kind == Kind::Switch) return v != 0.0 ? 1.0 : 0.0;
    const double base = (v - p.min) / (p.max - p.min);
    if (p.kind == Kind::LinearLong) return base;
    const double k = std::log(0.5) / std::log((p.centre - p.min) / (p.max - p.min));
    return std::pow(base, k);
}
double Step(const Parm& p)
{
    return (p.max - p.min) / p.steps;
}

// The four bytes a state chunk or a settings stream holds for a value.
std::vector<uint8_t> Payload(const Parm& p, double v)
{
    std::vector<uint8_t> bytes(4);
    if (p.kind == Kind::Float) {
        const float f = float(v);
        std::memcpy(bytes.data(), &f, 4);
    } else {
        const int32_t l = int32_t(v);
        std::memcpy(bytes.data(), &l, 4);
    }
    return bytes;
}

// The state chunk (the RTAS 'totl' data and the VST chunk): one 80-byte record per parameter in ID
// order, the value at 76.
void PutRecords(std::vector<uint8_t>& chunk, size_t at)
{
    for (const Parm& p : kParms) {
        const std::vector<uint8_t> bytes = Payload(p, p.stored);
        std::memcpy(chunk.data() + at + 80 * p.id + 76, bytes.data(), 4);
    }
}

std::string Ids(const Parm& p)
{
    return std::string(p.name) + " (" + std::to_string(p.id) + ")";
}

CFStringRef Text(const char* s)
{
    return CFStringCreateWithCString(nullptr, s, kCFStringEncodingMacRoman);
}

// ---- one leg per format: restore, read back, save ----

void RestoreRtas()
{
    RtasHost host;
    std::string error;
    ASSERT_TRUE(host.Load(RTAS_BUNDLE, &error)) << error;
    const uint32_t type = (0x5073437Au & 0xFFFFFF00u) + 0x30 + uint32_t(kStereoVariant); // 'PsCz'
    RtasHost::Instance* instance = host.Instantiate(type, 48000);
    ASSERT_NE(instance, nullptr);
    std::vector<uint8_t> chunk = instance->SaveChunk();
    ASSERT_GT(chunk.size(), 56u + 80u * std::size(kParms));
    PutRecords(chunk, 56);
    ASSERT_EQ(instance->RestoreChunk(chunk), 0);
    for (const Parm& p : kParms) {
        const int32_t index = int32_t(p.id) + 1;
        const int32_t value = instance->Value(index);
        EXPECT_NEAR((double(value) + 2147483648.0) / 4294967295.0, Normalised(p, p.reads), 1.0 / p.steps)
            << Ids(p);
        const std::string text = instance->ValueText(index, value);
        if (p.hostText)
            EXPECT_EQ(text, p.hostText) << Ids(p);
        else
            EXPECT_NEAR(std::strtod(text.c_str(), nullptr), p.reads, Step(p)) << Ids(p) << " " << text;
    }
    EXPECT_EQ(instance->SaveChunk(), chunk);
}

void RestoreAu()
{
    AuHost host;
    std::string error;
    ASSERT_TRUE(host.Open(AU_BUNDLE, &error)) << error;
    OSStatus status = -1;
    const std::vector<uint8_t> fresh = host.SaveStateXML(&status);
    ASSERT_EQ(status, noErr);
    // The fresh state with every parameter's entry given the stored value and its text.
    CFDataRef data = CFDataCreate(nullptr, fresh.data(), CFIndex(fresh.size()));
    auto state = CFMutableDictionaryRef(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainers, nullptr));
    CFRelease(data);
    ASSERT_NE(state, nullptr);
    CFStringRef key = Text("Parameters");
    auto parameters = CFMutableDictionaryRef(const_cast<void*>(CFDictionaryGetValue(state, key)));
    CFRelease(key);
    ASSERT_NE(parameters, nullptr);
    for (const Parm& p : kParms) {
        CFStringRef name = Text(p.name);
        auto entry = CFMutableDictionaryRef(const_cast<void*>(CFDictionaryGetValue(parameters, name)));
        CFRelease(name);
        ASSERT_NE(entry, nullptr) << Ids(p);
        const float f = float(p.stored);
        const int32_t l = int32_t(p.stored);
        CFNumberRef number = p.kind == Kind::Float ? CFNumberCreate(nullptr, kCFNumberFloat32Type, &f)
                                                   : CFNumberCreate(nullptr, kCFNumberSInt32Type, &l);
        CFStringRef valueKey = Text(p.kind == Kind::Float ? "float value" : "long value");
        CFStringRef textKey = Text("value as string");
        CFStringRef text = Text(p.text);
        CFDictionarySetValue(entry, valueKey, number);
        CFDictionarySetValue(entry, textKey, text);
        for (CFTypeRef t : {CFTypeRef(number), CFTypeRef(valueKey), CFTypeRef(textKey), CFTypeRef(text)})
            CFRelease(t);
    }
    CFDataRef xmlData = CFPropertyListCreateXMLData(nullptr, state);
    CFRelease(state);
    ASSERT_NE(xmlData, nullptr);
    const std::vector<uint8_t> xml(CFDataGetBytePtr(xmlData),
                                   CFDataGetBytePtr(xmlData) + CFDataGetLength(xmlData));
    CFRelease(xmlData);

    host.events.clear();
    ASSERT_EQ(host.RestoreStateXML(xml), noErr);
    for (const Parm& p : kParms) {
        EXPECT_NEAR(host.Get(p.id), p.reads, Step(p)) << Ids(p);
        // The host's listeners heard the change, with the value the unit now gives.
        bool heard = false;
        for (const AuHost::LoggedEvent& e : host.events)
            if (e.type == kAudioUnitEvent_ParameterValueChange && e.id == p.id)
                heard = std::fabs(e.value - p.reads) <= Step(p);
        EXPECT_TRUE(heard) << Ids(p);
    }
    EXPECT_EQ(host.SaveStateXML(&status), xml);
}

void RestoreVst()
{
    VstHost host;
    std::string error;
    ASSERT_TRUE(host.Load(VST_MODULE, &error)) << error;
    host.Start(2, 2);
    std::vector<uint8_t> chunk = host.GetChunk();
    ASSERT_GE(chunk.size(), 80u * std::size(kParms));
    PutRecords(chunk, 0);
    host.ClearCalls();
    host.SetChunk(chunk);
    for (const Parm& p : kParms)
        EXPECT_NEAR(host.GetParameter(VstInt32(p.id)), (p.reads - p.min) / (p.max - p.min), 1.0 / p.steps)
            << Ids(p);
    EXPECT_FALSE(host.CallsWith(audioMasterUpdateDisplay).empty()) << "the host is told to read again";
    EXPECT_TRUE(host.CallsWith(audioMasterAutomate).empty()) << "a restore is no edit";
    EXPECT_EQ(host.GetChunk(), chunk);
    host.Unload();
}

void RestoreMas()
{
    MasEngine::SetSampleRate(44100.0);
    MasHost host;
    std::string error;
    ASSERT_TRUE(host.Load(MAS_BUNDLE, &error)) << error;
    {
        MasInstance instance(host, kStereoVariant, 256);
        ASSERT_TRUE(instance.Make(&error)) << error;
        ASSERT_TRUE(instance.MakeProc(&error)) << error;
        // The host bypassed the effect before the stream comes (no slice has run since): the stream's
        // "not bypassed" must win over the ramp's earlier value.
        instance.settings->SetIsBypassed(true);
        MasStream state, expected;
        for (const Parm& p : kParms) {
            state.Put(p.id, Payload(p, p.stored));
            expected.Put(p.id, Payload(p, p.reads));
        }
        const std::vector<uint8_t> off(4, 0);
        state.Put(kBypass, off);
        expected.Put(kBypass, off);
        ASSERT_TRUE(instance.ReadSettings(state, &error)) << error;

        MasEffectRampSet* ramps = instance.settings->GetRampSet();
        ASSERT_NE(ramps, nullptr);
        auto readBack = [&](const char* when) {
            for (const Parm& p : kParms) {
                if (!p.ramp) continue;
                EXPECT_NEAR(MasEffectRampSet_GetCurrentRampValue(ramps, p.id), p.reads, Step(p))
                    << Ids(p) << " " << when;
            }
            EXPECT_EQ(MasEffectRampSet_GetCurrentRampValue(ramps, kBypass), 0.0f) << when;
        };
        readBack("after the stream");
        // A slice applies the ramps: nothing stale comes back over the restored values.
        std::vector<float> in(256, 0.0f), out0(256), out1(256);
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        ASSERT_TRUE(instance.RunSlice(inputs, outputs));
        readBack("after a slice");
        EXPECT_FALSE(instance.effect->GetSettings()->GetIsBypassed());

        MasStream saved;
        ASSERT_TRUE(instance.WriteSettings(&saved, &error)) << error;
        for (const MasStream::Setting& s : expected.Settings()) {
            const MasStream::Setting* got = saved.Find(s.id);
            ASSERT_NE(got, nullptr) << s.id;
            EXPECT_EQ(got->bytes, s.bytes) << s.id;
        }
    }
    host.Unload();
}

struct Format {
    const char* name;
    void (*restore)();
};
const Format kFormats[] = {
    {"rtas", RestoreRtas}, {"au", RestoreAu}, {"vst", RestoreVst}, {"mas", RestoreMas}};

void PrintTo(const Format& format, std::ostream* out)
{
    *out << format.name;
}

class RestoredParameters : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P(RestoredParameters, TheHostReadsEveryParameterAsRestoredAndASaveGivesTheStateBack)
{
    GetParam().restore();
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, RestoredParameters, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });
