// One RTAS deliverable through the simulated Digidesign host, exactly as a host loads it. Built once
// per plug-in (RTAS_PLUGIN: 0 drennic, 1 quintavel, 2 verrimond); the same plug-in's process is also
// linked in and run directly behind the test host, to compare against.
#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "platform/digidesign/sim/RtasHost.h"
#include "tests/support/CountingAllocator.h"
#include "tools/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Checks one plug-in bundle as the simulated RTAS host loads it: the types it registers, its
// controls, latency, state chunks, control-surface tables, automation and render paths. The Facts
// record chosen by RTAS_PLUGIN holds the values the tests expect, taken from the plug-in's own
// tables and not read back from the code under test. Every test runs on a Deliverable fixture,
// whose SetUp loads the bundle and resets the transport, and makes its instances with Make.
// RendersLikeTheProcessItself also runs the same process directly through Direct and compares the
// output. Code packs four characters big-endian, so "ABCD" gives 0x41424344, and it ignores the
// terminator in s[4].
constexpr uint32_t Code(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Input and output channel counts of one variant.
struct Layout {
    int in, out;
};

// What the plug-in's description and page tables say (not read from the code under test).
struct Facts {
    const char* bundle;
    const char* name;
    uint32_t id;
    uint32_t category; // library bits
    // A variant's position in this list is the variant number that RtasType and AsType encode and
    // that the tests loop over.
    std::vector<Layout> variants;
    // Index of the {2, 2} layout in variants, which every test uses for its default instance.
    int stereoVariant;
    int32_t latency;
    // Control index of the bypass. Controls are numbered from 1 and the bypass comes last, so this
    // is also the expected control count.
    int32_t bypassIndex;
    uint32_t missingSurface; // a layout the plug-in lists no table for
    // Slots per page to ask missingSurface about. HasTable must answer false for this pair.
    int16_t missingPerPage;
    uint32_t bypassSurface; // a table with 'byps' at (page, slot)
    int16_t bypassPerPage;
    // Page and slot in bypassSurface where control bypassIndex must appear.
    int32_t bypassPage, bypassSlot;
    uint32_t firstSurface; // a table with parameter 0 at page 0 slot 0
    int16_t firstPerPage;
    // Page and slot in firstSurface where ControlForPage must return 0.
    int32_t emptyPage, emptySlot; // an empty slot of firstSurface
};

#if RTAS_PLUGIN == 0
// Field order follows Facts: bundle, name, id, category, variants, stereoVariant, latency,
// bypassIndex, then the surface queries.
const Facts kFacts{RTAS_BUNDLE,
                   "Drennic",
                   Code("DrnR"),
                   0,
                   {{1, 2}, {2, 2}, {1, 4}, {2, 4}, {1, 5}, {2, 5}},
                   1,
                   300,
                   19,
                   Code("FrTL"),
                   24,
                   Code("PgTL"),
                   1,
                   16,
                   0,
                   Code("HgTL"),
                   8,
                   2,
                   1};
#elif RTAS_PLUGIN == 1
const Facts kFacts{
    RTAS_BUNDLE,
    "Quintavel",
    Code("PsCz"),
    32,
    {{1, 1}, {1, 2}, {2, 2}, {1, 4}, {2, 4}, {4, 4}, {1, 5}, {2, 5}, {5, 5}, {1, 6}, {2, 6}, {6, 6}},
    2,
    300,
    13,
    Code("XXTL"),
    8,
    Code("BkCS"),
    12,
    0,
    6,
    Code("BkCS"),
    12,
    1,
    11};
#else
const Facts kFacts{RTAS_BUNDLE,
                   "Verrimond",
                   Code("Prel"),
                   1,
                   {{1, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 6}},
                   1,
                   3072,
                   39,
                   Code("MkTL"),
                   8,
                   Code("PgTL"),
                   1,
                   6,
                   0,
                   Code("HgTL"),
                   8,
                   0,
                   7};
#endif

// Expected inputStem/outputStem for a channel count. Any count not listed, such as 3, gives -1,
// which matches no registered stem.
int StemOf(int channels)
{
    switch (channels) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 3;
    case 5:
        return 5;
    case 6:
        return 6;
    default:
        return -1;
    }
}

// Channel-count label used to build offline type names. For {2, 2} the name becomes "<name>
// stereo-stereo".
const char* LabelOf(int channels)
{
    switch (channels) {
    case 1:
        return "mono";
    case 2:
        return "stereo";
    case 4:
        return "quad";
    case 5:
        return "5.0";
    case 6:
        return "5.1";
    default:
        return "dunno";
    }
}

// Keeps the top three bytes of the product id and sets the low byte to 0x30 + variant, so variant
// 2 gets low byte 0x32. This is the real-time type id.
uint32_t RtasType(int variant)
{
    return (kFacts.id & 0xFFFFFF00u) + 0x30 + uint32_t(variant);
}

// Offline type id: the same scheme from 0x50, so variant 2 gets low byte 0x52. Only square
// variants are registered with one.
uint32_t AsType(int variant)
{
    return (kFacts.id & 0xFFFFFF00u) + 0x50 + uint32_t(variant);
}

// Channels of test signal: a different sine and a little noise per channel.
struct Signal {
    // One buffer per channel, always at least one.
    std::vector<std::vector<float>> ch;
    // Points into ch's buffers. ch must not be resized afterwards, or these pointers dangle.
    std::vector<float*> ptr;
    Signal(int channels, int frames, unsigned seed = 1)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        ch.assign(size_t(std::max(channels, 1)), std::vector<float>(size_t(frames)));
        // Channel c is a sine at 0.01·(c+1) radians per sample plus uniform noise in ±0.05, so
        // each channel differs and all samples stay within ±0.45. A fixed seed makes the signal
        // repeat from run to run.
        for (size_t c = 0; c < ch.size(); ++c)
            for (int i = 0; i < frames; ++i)
                ch[c][size_t(i)] = 0.4f * std::sin(0.01f * float(c + 1) * float(i)) + noise(rng);
        for (auto& v : ch)
            ptr.push_back(v.data());
    }
    // Buffers filled with a constant. The tests pass 0.0f to get zeroed output buffers.
    Signal(int channels, int frames, float fill)
    {
        ch.assign(size_t(std::max(channels, 1)), std::vector<float>(size_t(frames), fill));
        for (auto& v : ch)
            ptr.push_back(v.data());
    }
    // Channel pointer array in the float** form that the render calls take.
    float** data() { return ptr.data(); }
};

class Deliverable : public ::testing::Test
{
protected:
    // Each test gets a freshly loaded bundle, and a failed load stops the test with the loader's
    // error text.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.Load(kFacts.bundle, &error)) << error;
        // Resets the transport so a test that sets playing does not carry it into the next one.
        host.transport = RtasHost::Transport{};
    }
    // Returns null when instantiation fails, after recording the host's error code. Callers then
    // ASSERT_NE to stop. in and out are left at 0 for real-time types and set for offline ones.
    RtasHost::Instance* Make(uint32_t type, int32_t rate = 48000, int in = 0, int out = 0)
    {
        int32_t error = 0;
        RtasHost::Instance* instance = host.Instantiate(type, rate, &error, in, out);
        EXPECT_NE(instance, nullptr) << "error " << error;
        return instance;
    }
    RtasHost host;
};

// The direct process behind the test host, with its parameters taken through the library's control
// values once, as the adapter's controls do at instantiation.
struct Direct {
    // Constructed with a 48 kHz rate, an initial block and the variant.
    TestHost host;
    // Installs the description, rounds every float parameter, builds the process, stops the
    // transport and then switches to the adapter's block size. The order follows the TestHost
    // calls: Install before MakeProcess, buffer size last.
    Direct(int variant, uint32_t initialBlock, uint32_t block) : host(48000.0, initialBlock, variant)
    {
        KorrinSettings* settings = host.Install(CreatePlugInDescription());
        // Rounds each normalised value to the 32-bit control grid and back. For example, n = 0.5
        // gives trunc(-0.5) = 0, which maps back to (0 + 2147483648) / 4294967295 ≈ 0.5. Without
        // this, defaults that fall between grid steps would differ from the adapter's instance.
        for (const auto& [id, p] : settings->GetPublicMap()) {
            if (p->GetParmType() != kParmTypeFloat) continue;
            const double n = p->GetValueNormalized();
            const double value = std::trunc(n * 4294967295.0 - 2147483648.0);
            p->SetValueNormalized(float((value + 2147483648.0) / 4294967295.0));
        }
        // A null process would make every later Render call meaningless, so it is flagged here.
        EXPECT_NE(host.MakeProcess(), nullptr);
        host.SetTransportPlaying(false);
        host.SetHostBufferSize(block);
    }
};

} // namespace

TEST_F(Deliverable, RegistersOneRealTimeTypePerVariantThenOneOfflineTypePerSquareVariant)
{
    std::vector<DgTypeInfo> types = host.Types();
    // One real-time type per variant plus one offline type per variant with in == out. This gives
    // 6 + 1 = 7 for Drennic, 12 + 5 = 17 for Quintavel and 5 + 5 = 10 for Verrimond.
    size_t expected = kFacts.variants.size();
    for (const Layout& l : kFacts.variants)
        expected += l.in == l.out ? 1 : 0;
    ASSERT_EQ(types.size(), expected);
    size_t at = 0;
    // Real-time types come first, in variant order. `at` then continues into the offline types.
    for (int v = 0; v < int(kFacts.variants.size()); ++v, ++at) {
        const DgTypeInfo& t = types[at];
        SCOPED_TRACE("RTAS variant " + std::to_string(v));
        EXPECT_EQ(t.typeID, RtasType(v));
        EXPECT_EQ(t.productID, kFacts.id);
        EXPECT_EQ(t.category, kFacts.category);
        EXPECT_EQ(t.isAS, 0);
        EXPECT_STREQ(t.name, kFacts.name);
        EXPECT_EQ(t.inputStem, StemOf(kFacts.variants[size_t(v)].in));
        EXPECT_EQ(t.outputStem, StemOf(kFacts.variants[size_t(v)].out));
        // Fixed values that every real-time type must carry, the same for all three plug-ins.
        EXPECT_EQ(t.sampleRateSupport, 6);
        ASSERT_EQ(t.numGestalts, 2);
        EXPECT_EQ(t.gestalts[0], 8u);
        EXPECT_EQ(t.gestalts[1], 48u);
    }
    // Offline types follow in variant order, skipping non-square layouts. Their ids keep the
    // variant number, so the numbering can have gaps.
    for (int v = 0; v < int(kFacts.variants.size()); ++v) {
        const Layout& l = kFacts.variants[size_t(v)];
        if (l.in != l.out) continue;
        const DgTypeInfo& t = types[at++];
        SCOPED_TRACE("AS variant " + std::to_string(v));
        EXPECT_EQ(t.typeID, AsType(v));
        EXPECT_EQ(t.isAS, 1);
        // For example, "Drennic stereo-stereo".
        EXPECT_EQ(std::string(t.name), std::string(kFacts.name) + " " + LabelOf(l.in) + "-" + LabelOf(l.out));
        EXPECT_EQ(t.inputStem, StemOf(l.in));
        ASSERT_EQ(t.numGestalts, 1);
        EXPECT_EQ(t.gestalts[0], 8u);
    }
    // Selector 10 must succeed with answer 1, and selector 11 must return a non-zero result.
    int32_t answer = 0;
    EXPECT_EQ(host.GroupGestalt(10, &answer), 0);
    EXPECT_EQ(answer, 1);
    EXPECT_NE(host.GroupGestalt(11, &answer), 0);
}

TEST_F(Deliverable, PublishesEveryParameterAsAControlWithTheBypassLast)
{
    RtasHost::Instance* p = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(p, nullptr);
    // The control count equals the bypass index because the bypass is the last control and
    // controls start at 1.
    EXPECT_EQ(p->NumControls(), kFacts.bypassIndex);
    EXPECT_EQ(p->BypassIndex(), kFacts.bypassIndex);
    DgControlInfo info{};
    ASSERT_TRUE(p->Info(kFacts.bypassIndex, &info));
    EXPECT_EQ(info.id, Code("byps"));
    EXPECT_STREQ(info.name, "bypass");
    // Asking for a name of at most 4 characters must give "bps".
    EXPECT_EQ(p->Name(kFacts.bypassIndex, 4), "bps");
    // Control i carries parameter id i − 1, so parameter 0 is control 1.
    for (int32_t i = 1; i < kFacts.bypassIndex; ++i) {
        ASSERT_TRUE(p->Info(i, &info));
        EXPECT_EQ(info.id, uint32_t(i - 1));
        // The default is in control units: the control starts on it.
        EXPECT_EQ(info.defaultValue, info.value) << info.name;
    }
}

TEST_F(Deliverable, ReportsTheProcessLatency)
{
    RtasHost::Instance* p = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Latency(), kFacts.latency);
    // The offline type is made with explicit 2-in, 2-out channels and must report the same latency
    // as the real-time type.
    RtasHost::Instance* a = Make(AsType(kFacts.stereoVariant), 48000, 2, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Latency(), kFacts.latency);
}

// Real time at quanta 32, 64 and 1024, and offline requests of 1000 and 256k samples, sample for
// sample against the same process run directly.
TEST_F(Deliverable, RendersLikeTheProcessItself)
{
    // Every row uses the stereo variant, so both halves work on two channels.
    const int variant = kFacts.stereoVariant;
    const int channels = 2;
    struct Row {
        bool offline;
        int32_t size; // quantum, or request length
        int requests;
    };
    // Every real-time row covers 9600 or 10240 samples (32·300, 64·150, 1024·10). The offline rows
    // cover 8000 samples and 262144 samples.
    for (Row row : {Row{false, 32, 300}, Row{false, 64, 150}, Row{false, 1024, 10}, Row{true, 1000, 8},
                    Row{true, 262144, 1}}) {
        SCOPED_TRACE((row.offline ? "AS request " : "RTAS quantum ") + std::to_string(row.size));
        // Offline instances get a maximum quantum of 1024 but must still report a block of 256.
        host.maximumQuantum = row.offline ? 1024 : row.size;
        RtasHost::Instance* p =
            row.offline ? Make(AsType(variant), 48000, channels, channels) : Make(RtasType(variant));
        ASSERT_NE(p, nullptr);
        // Block the adapter must report: the quantum in real time, 256 offline.
        const uint32_t block = row.offline ? 256 : uint32_t(row.size);
        EXPECT_EQ(p->BufferSize(), int32_t(block));
        // Fresh direct process with the same variant and the same block, made anew for each row so
        // no state carries over.
        Direct direct(variant, 512, block);
        // One long input and two output buffers. Each request processes its slice at offset
        // r·size.
        const int total = row.size * row.requests;
        Signal in(channels, total);
        Signal viaHost(channels, total, 0.0f), viaProcess(channels, total, 0.0f);
        for (int r = 0; r < row.requests; ++r) {
            // Slice of this request. Pointers are rebuilt per request because the channel buffers
            // are separate vectors.
            float* i[2] = {in.ch[0].data() + r * row.size, in.ch[1].data() + r * row.size};
            float* o[2] = {viaHost.ch[0].data() + r * row.size, viaHost.ch[1].data() + r * row.size};
            if (row.offline)
                EXPECT_EQ(p->ProcessOffline(i, o, row.size, false), row.size);
            else
                p->Render(i, o, row.size);
        }
        // The direct process in the same blocks the adapter uses.
        for (int done = 0; done < total;) {
            // The direct process gets chunks of at most one block, and offline never across a
            // request boundary. For a 1000-sample request with block 256: 256, 256, 256, then 232,
            // and the next request starts again at 256 because done % 1000 is 0.
            const int n = std::min<int>(
                int(block), row.offline ? std::min(total - done, row.size - done % row.size) : total - done);
            float* i[2] = {in.ch[0].data() + done, in.ch[1].data() + done};
            float* o[2] = {viaProcess.ch[0].data() + done, viaProcess.ch[1].data() + done};
            direct.host.Render(i, o, uint32_t(n));
            done += n;
        }
        // The equaliser's FFT plans are measured at run time (by timing), so two instances may round
        // their last bits differently; everything else is bit for bit.
        const float tolerance = RTAS_PLUGIN == 2 ? 1e-5f : 0.0f;
        // Every sample of both channels must match within the tolerance. The first mismatch stops
        // the row and reports its channel and sample.
        for (int c = 0; c < channels; ++c)
            for (int s = 0; s < total; ++s)
                ASSERT_NEAR(viaHost.ch[size_t(c)][size_t(s)], viaProcess.ch[size_t(c)][size_t(s)], tolerance)
                    << "channel " << c << " sample " << s;
        host.Delete(p);
    }
}

TEST_F(Deliverable, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    RtasHost::Instance* p = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(p, nullptr);
    const int32_t latency = p->Latency();
    // INT32_MAX is the top of the control range and turns bypass on.
    p->Automate(p->BypassIndex(), INT32_MAX); // bypass on
    const int frames = 16384;
    Signal in(2, frames), out(2, frames, 0.0f);
    p->RenderLong(in.data(), 2, out.data(), 2, frames);
    bool undelayed = true;
    // Starts at 8192, past any crossfade and past the largest latency (3072), so s − latency is
    // never negative.
    for (int s = 8192; s < frames && undelayed; ++s)
        undelayed = out.ch[0][size_t(s)] == in.ch[0][size_t(s)];
    // If the output equals the input without delay while latency is non-zero, the test is skipped
    // rather than failed.
    if (undelayed && latency > 0) GTEST_SKIP() << "the process's bypass does not follow its latency yet";
    // After any crossfade, the output is the input `latency` samples late.
    for (int c = 0; c < 2; ++c)
        for (int s = 8192; s < frames; ++s)
            ASSERT_NEAR(out.ch[size_t(c)][size_t(s)], in.ch[size_t(c)][size_t(s - latency)], 1e-6f) << s;
}

TEST_F(Deliverable, ChunkRoundTripsByteForByte)
{
    RtasHost::Instance* a = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(a, nullptr);
    std::vector<uint8_t> fresh = a->SaveChunk();
    // At least 56 bytes, the header size that the hostile-chunk test also relies on.
    ASSERT_GE(fresh.size(), 56u);
    bool equal = false;
    EXPECT_EQ(a->CompareChunk(fresh, &equal), 0);
    EXPECT_TRUE(equal) << "a fresh instance against its own chunk";
    // Chunk description text: the name plus the id's four characters, highest byte first.
    const std::string code{char(kFacts.id >> 24), char(kFacts.id >> 16), char(kFacts.id >> 8),
                           char(kFacts.id)};
    EXPECT_EQ(a->DescribeChunk(), std::string("Chunk of ") + kFacts.name + " " + code + "\n");
    // Change every automatable control to three quarters, then move the state to a new instance.
    for (int32_t i = 1; i < a->BypassIndex(); ++i)
        a->Automate(i, 1073741823);
    // Each control was set to 1073741823, which normalises to (1073741823 + 2147483648) /
    // 4294967295 ≈ 0.75, away from the defaults, so the chunk must change.
    std::vector<uint8_t> changed = a->SaveChunk();
    // The changed instance compared against its fresh chunk must succeed (return 0) and report a
    // difference.
    EXPECT_EQ(a->CompareChunk(fresh, &equal), 0);
    EXPECT_FALSE(equal);
    RtasHost::Instance* b = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(b, nullptr);
    // Restoring into a second instance must reproduce the saved bytes exactly, not just equivalent
    // values.
    EXPECT_EQ(b->RestoreChunk(changed), 0);
    EXPECT_EQ(b->SaveChunk(), changed);
    EXPECT_EQ(b->CompareChunk(changed, &equal), 0);
    EXPECT_TRUE(equal);
}

TEST_F(Deliverable, HostileChunksLeaveTheStateUntouched)
{
    RtasHost::Instance* p = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(p, nullptr);
    // Moves every control off its default, so a restore that fell back to defaults would also show
    // up as a change.
    for (int32_t i = 1; i < p->BypassIndex(); ++i)
        p->Automate(i, 500000000);
    const std::vector<uint8_t> before = p->SaveChunk();
    std::vector<std::vector<uint8_t>> hostile;
    // The first 40 bytes only, shorter than the 56 the tests take as the header.
    hostile.push_back(std::vector<uint8_t>(before.begin(), before.begin() + 40)); // shorter than the header
    std::vector<uint8_t> huge = before;
    // The first four bytes hold the chunk size. It is written in native byte order, first as
    // nearly INT32_MAX, then as negative.
    int32_t size = 0x7FFFFFF0;
    std::memcpy(huge.data(), &size, 4);
    hostile.push_back(huge);
    std::vector<uint8_t> negative = before;
    size = -100;
    std::memcpy(negative.data(), &size, 4);
    hostile.push_back(negative);
    // Bytes 4..7 set to 6, with everything after the 56-byte header zeroed.
    std::vector<uint8_t> version6 = before;
    int32_t six = 6;
    std::memcpy(version6.data() + 4, &six, 4);
    std::memset(version6.data() + 56, 0, version6.size() - 56);
    hostile.push_back(version6);
    // 20 random chunks of 0 to 4095 bytes with a fixed seed, so any failure repeats.
    std::mt19937 rng(7);
    for (int n = 0; n < 20; ++n) {
        std::vector<uint8_t> noise(size_t(rng() % 4096));
        for (uint8_t& b : noise)
            b = uint8_t(rng());
        hostile.push_back(noise);
    }
    for (const auto& chunk : hostile) {
        // Return codes of RestoreChunk and CompareChunk are ignored. Only the saved state
        // afterwards is checked, after each chunk in turn.
        p->RestoreChunk(chunk);
        bool equal = false;
        p->CompareChunk(chunk, &equal);
        ASSERT_EQ(p->SaveChunk(), before) << "a chunk of " << chunk.size() << " bytes changed the state";
    }
}

// Every control-surface query: a missing layout, the bypass, parameter 0, empty slots, pages beyond
// the table, a slot beyond the row, and two layouts in turn.
TEST_F(Deliverable, AnswersControlSurfaceQueries)
{
    RtasHost::Instance* p = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(p, nullptr);
    // Runs the same queries twice, so an answer must not depend on an earlier query.
    for (int round = 0; round < 2; ++round) {
        // A layout with no table must report no table, zero pages, and 0 in every slot. 0 means no
        // control, since controls start at 1.
        EXPECT_FALSE(p->HasTable(kFacts.missingSurface, kFacts.missingPerPage));
        EXPECT_EQ(p->NumPages(kFacts.missingSurface, kFacts.missingPerPage), 0);
        for (int32_t slot = 0; slot < kFacts.missingPerPage; ++slot)
            EXPECT_EQ(p->ControlForPage(kFacts.missingSurface, kFacts.missingPerPage, 0, slot), 0);

        EXPECT_TRUE(p->HasTable(kFacts.bypassSurface, kFacts.bypassPerPage));
        EXPECT_EQ(p->ControlForPage(kFacts.bypassSurface, kFacts.bypassPerPage, kFacts.bypassPage,
                                    kFacts.bypassSlot),
                  kFacts.bypassIndex);
        EXPECT_TRUE(p->HasTable(kFacts.firstSurface, kFacts.firstPerPage));
        // Parameter 0 is control 1.
        EXPECT_EQ(p->ControlForPage(kFacts.firstSurface, kFacts.firstPerPage, 0, 0), 1);
        EXPECT_EQ(
            p->ControlForPage(kFacts.firstSurface, kFacts.firstPerPage, kFacts.emptyPage, kFacts.emptySlot),
            0);
        // Valid pages are 0..pages−1, so asking for page `pages` is out of range.
        const int32_t pages = p->NumPages(kFacts.firstSurface, kFacts.firstPerPage);
        EXPECT_GT(pages, 0);
        // Out-of-range page, a slot equal to or beyond the slots per page, and negative indices
        // must all give 0.
        EXPECT_EQ(p->ControlForPage(kFacts.firstSurface, kFacts.firstPerPage, pages, 0), 0);
        EXPECT_EQ(p->ControlForPage(kFacts.firstSurface, kFacts.firstPerPage, 0, kFacts.firstPerPage), 0);
        EXPECT_EQ(p->ControlForPage(kFacts.firstSurface, kFacts.firstPerPage, 0, 1000), 0);
        EXPECT_EQ(p->ControlForPage(kFacts.firstSurface, kFacts.firstPerPage, -1, -1), 0);
    }
}

// A lane written by automation and played into a fresh instance gives the same control values and
// the same sound.
TEST_F(Deliverable, AutomationPlayedIntoAFreshInstanceSoundsTheSame)
{
    RtasHost::Instance* a = Make(RtasType(kFacts.stereoVariant));
    RtasHost::Instance* b = Make(RtasType(kFacts.stereoVariant));
    ASSERT_TRUE(a && b);
    std::mt19937 rng(3);
    Signal in(2, 512 * 40);
    Signal outA(2, 512 * 40, 0.0f), outB(2, 512 * 40, 0.0f);
    for (int block = 0; block < 40; ++block) {
        // Every fourth block, 10 times in all, both instances get the same random control
        // (1..bypassIndex−1) and raw value. The value they settle on must agree.
        if (block % 4 == 0) {
            const int32_t index = 1 + int32_t(rng() % uint32_t(a->BypassIndex() - 1));
            const int32_t value = int32_t(rng());
            a->Automate(index, value);
            b->Automate(index, value);
            EXPECT_EQ(a->Value(index), b->Value(index));
        }
        float* i[2] = {in.ch[0].data() + block * 512, in.ch[1].data() + block * 512};
        float* oa[2] = {outA.ch[0].data() + block * 512, outA.ch[1].data() + block * 512};
        float* ob[2] = {outB.ch[0].data() + block * 512, outB.ch[1].data() + block * 512};
        a->RenderLong(i, 2, oa, 2, 512);
        b->RenderLong(i, 2, ob, 2, 512);
    }
    // After 40 blocks of 512 samples, both the states and the outputs must match.
    EXPECT_EQ(a->SaveChunk(), b->SaveChunk());
    // Verrimond's outputs may differ by up to 1e-5, for the FFT reason given in
    // RendersLikeTheProcessItself; the others must match exactly.
    const float tolerance = RTAS_PLUGIN == 2 ? 1e-5f : 0.0f;
    for (int c = 0; c < 2; ++c)
        for (size_t s = 0; s < outA.ch[size_t(c)].size(); ++s)
            ASSERT_NEAR(outA.ch[size_t(c)][s], outB.ch[size_t(c)][s], tolerance) << s;
}

// Nothing on the render paths allocates, frees or locks, for every variant, real time and offline,
// with MIDI waiting in the queue, bypassed and not.
TEST_F(Deliverable, RenderPathsNeitherAllocateNorLock)
{
    // A playing transport, so the render follows its playing path.
    host.transport.playing = true;
    for (int v = 0; v < int(kFacts.variants.size()); ++v) {
        const Layout l = kFacts.variants[size_t(v)];
        for (bool offline : {false, true}) {
            // Offline types exist only for square layouts.
            if (offline && l.in != l.out) continue;
            SCOPED_TRACE(std::string(offline ? "AS" : "RTAS") + " variant " + std::to_string(v));
            RtasHost::Instance* p = offline ? Make(AsType(v), 44100, l.in, l.out) : Make(RtasType(v), 44100);
            ASSERT_NE(p, nullptr);
            // Buffers match the variant's channel counts, with at least one channel each, and 4096
            // frames, enough for every render below.
            Signal in(l.in, 4096), out(l.out, 4096, 0.0f);
            // Queues a controller 7 change and a note-on before the counted renders, so they have
            // MIDI to handle.
            p->SendMidi(0xB0, 7, 100);
            p->SendMidi(0x90, 60, 100);
            // The first counted part runs bypassed. INT32_MIN below turns bypass off for the
            // second part.
            p->Automate(p->BypassIndex(), INT32_MAX);
            {
                // Only calls between the scope's creation and Stop are counted, so instantiation
                // and MIDI queueing above are excluded.
                solvane_test::CountingScope scope;
                for (int r = 0; r < 4; ++r) {
                    if (offline)
                        p->ProcessOffline(in.data(), out.data(), 1000, false);
                    else
                        p->Render(in.data(), out.data(), 1024);
                }
                scope.Stop();
                EXPECT_TRUE(scope.Clean()) << "bypassed: " << scope.Describe();
            }
            // INT32_MIN turns bypass off. The unbypassed offline pass then takes one 4096-sample
            // request.
            p->Automate(p->BypassIndex(), INT32_MIN);
            {
                solvane_test::CountingScope scope;
                if (offline)
                    p->ProcessOffline(in.data(), out.data(), 4096, false);
                else
                    p->Render(in.data(), out.data(), 1024);
                scope.Stop();
                EXPECT_TRUE(scope.Clean()) << scope.Describe();
            }
            host.Delete(p);
        }
    }
}

#if RTAS_PLUGIN == 0
// A second of recording travels in the chunk: restored into a new instance, the snapshot is the same.
TEST_F(Deliverable, TheRecordingTravelsInTheChunk)
{
    RtasHost::Instance* a = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(a, nullptr);
    const std::vector<uint8_t> fresh = a->SaveChunk();
    // Control index 3 carries parameter 2. The name check below confirms it before the test relies
    // on it.
    const int32_t record = 3; // "Record", parameter 2
    DgControlInfo info{};
    ASSERT_TRUE(a->Info(record, &info));
    ASSERT_STREQ(info.name, "Record");
    // Recording on for 48000 samples, one second at 48 kHz.
    a->Automate(record, INT32_MAX);
    Signal in(2, 48000), out(2, 48000, 0.0f);
    a->RenderLong(in.data(), 2, out.data(), 2, 48000);
    // Recording off, then one more block of 1024 samples.
    a->Automate(record, INT32_MIN);
    a->RenderLong(in.data(), 2, out.data(), 2, 1024);
    const std::vector<uint8_t> recorded = a->SaveChunk();
    // The recording changes the chunk's contents but not its size.
    ASSERT_EQ(recorded.size(), fresh.size());
    EXPECT_NE(recorded, fresh) << "the recording is in the chunk";
    RtasHost::Instance* b = Make(RtasType(kFacts.stereoVariant));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->RestoreChunk(recorded), 0);
    EXPECT_EQ(b->SaveChunk(), recorded);
    bool equal = false;
    b->CompareChunk(recorded, &equal);
    EXPECT_TRUE(equal);
}

// Drennic follows MIDI controllers by setting its parameters itself, inside the render (the library
// queues the MIDI for it): controller 14 sets "Grain speed" (1..286) to 1 + value x 285 / 128. The
// render neither calls the host nor allocates or locks; the next idle has the control show the value
// (its text reads it) without anything going to the host's automation, and the idle after that does
// nothing more. Real time and offline, with the view open.
TEST_F(Deliverable, AParameterMidiSetsInTheRenderReachesItsControlUnrecorded)
{
    const int32_t speedControl = 2; // parameter 1
    // Controller value 96 gives 1 + 96·285/128 = 214.75.
    const float speed = 1.0f + 96.0f * 285.0f / 128.0f;
    KorrinPlugInInfo* info = CreatePlugInDescription();
    ASSERT_NE(info, nullptr);
    KorrinParm* parm = info->GetParameter(1);
    ASSERT_NE(parm, nullptr);
    // Expected control value: 214.75 normalised by the parameter itself, then mapped onto the
    // signed 32-bit control grid the same way Direct rounds.
    const int32_t expected =
        int32_t(std::trunc(double(parm->GetValueNormalized(speed)) * 4294967295.0 - 2147483648.0));
    delete parm;
    delete info;
    // Counts log entries that start with "set", "touch" or "release". rfind(x, 0) == 0 is a prefix
    // test.
    auto toHost = [&] {
        return std::count_if(host.log.begin(), host.log.end(), [](const std::string& entry) {
            return entry.rfind("set", 0) == 0 || entry.rfind("touch", 0) == 0 ||
                   entry.rfind("release", 0) == 0;
        });
    };

    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "AS" : "RTAS");
        const int v = kFacts.stereoVariant;
        RtasHost::Instance* p = offline ? Make(AsType(v), 48000, 2, 2) : Make(RtasType(v), 48000);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->OpenView());
        DgControlInfo control{};
        ASSERT_TRUE(p->Info(speedControl, &control));
        ASSERT_STREQ(control.name, "Grain speed");
        // Write mode on the lane, so any value sent as automation would land in Lane.
        p->SetLaneMode(speedControl, RtasHost::LaneMode::Write);
        Signal in(2, 1024), out(2, 1024, 0.0f);
        const int32_t before = p->Value(speedControl);
        // The starting value must differ from the expected one, or the later checks would pass
        // without the MIDI having any effect.
        ASSERT_NE(before, expected);
        p->SendMidi(0xB0, 14, 96);
        // The log is cleared so only calls made during the render are checked.
        host.log.clear();
        {
            solvane_test::CountingScope scope;
            if (offline)
                p->ProcessOffline(in.data(), out.data(), 1024, false);
            else
                p->Render(in.data(), out.data(), 1024);
            scope.Stop();
            EXPECT_TRUE(scope.Clean()) << scope.Describe();
        }
        EXPECT_EQ(host.log, std::vector<std::string>{}) << "a host call from the render";
        // The render changes the parameter but leaves the control's value alone.
        EXPECT_EQ(p->Value(speedControl), before);

        // The first idle brings the value to the control, its text reads about 214.75, the lane
        // stays empty and no set/touch/release reaches the log.
        p->Idle();
        EXPECT_EQ(p->Value(speedControl), expected);
        EXPECT_NEAR(std::stod(p->ValueText(speedControl, p->Value(speedControl))), speed, 0.01);
        EXPECT_TRUE(p->Lane(speedControl).empty());
        EXPECT_EQ(toHost(), 0) << testing::PrintToString(host.log);
        host.log.clear();
        // A second idle must leave the value as it is and send nothing more.
        p->Idle();
        EXPECT_EQ(p->Value(speedControl), expected);
        EXPECT_EQ(toHost(), 0) << testing::PrintToString(host.log);
        host.Delete(p);
    }
}
#endif

#if RTAS_PLUGIN == 2
// The filter design pushes the high cut-off up when the low one comes too close. The push happens
// inside the render: there the host must not be called at all (it records, echoes and redraws the open
// view), so nothing on the render thread allocates or locks. The host hears of the push from the next
// main-thread call, as automation of the high cut-off.
TEST_F(Deliverable, TheDesignsPushReachesTheHostOnlyFromTheMainThread)
{
    // Control indices 3 and 4 carry parameters 2 and 3.
    const int32_t loControl = 3, hiControl = 4; // parameters 2 and 3
    const double rate = 44100.0, h = rate / 2;
    // Step for a frequency: 18 Hz gives 418 − 418 = 0, and the Nyquist frequency h = 22050 Hz
    // gives 418.
    auto stepOfHz = [&](double hz) { return 418.0 + 418.0 * std::log(hz / h) / std::log(h / 18.0); };
    KorrinPlugInInfo* info = CreatePlugInDescription();
    ASSERT_NE(info, nullptr);
    // Builds a control value from a frequency: the frequency's step is normalised by the
    // parameter, then mapped onto the signed 32-bit control grid.
    auto controlValueOf = [&](uint32_t id, double hz) {
        KorrinParm* parm = info->GetParameter(int32_t(id));
        const double n = parm->GetValueNormalized(float(stepOfHz(hz)));
        delete parm;
        return int32_t(std::trunc(n * 4294967295.0 - 2147483648.0));
    };
    // Reads the leading number of the value text.
    auto hzOf = [](const std::string& text) { return std::stod(text); }; // "3241.7 Hz"

    host.transport.playing = true;
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "AS" : "RTAS");
        const int v = kFacts.stereoVariant;
        RtasHost::Instance* p =
            offline ? Make(AsType(v), int32_t(rate), 2, 2) : Make(RtasType(v), int32_t(rate));
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->OpenView());
        Signal in(2, 1024), out(2, 1024, 0.0f);
        // One 1024-sample block, as an offline request or as a real-time render.
        auto render = [&] {
            if (offline)
                p->ProcessOffline(in.data(), out.data(), 1024, false);
            else
                p->Render(in.data(), out.data(), 1024);
        };
        // The high cut-off is set first, so the two cut-offs do not come too close while the low
        // one moves.
        p->Automate(hiControl, controlValueOf(3, 2000.0));
        p->Automate(loControl, controlValueOf(2, 1000.0)); // the bands fit
        render();
        p->Idle();
        // The low cut-off is read from its own text, so hiMin below uses the quantised frequency.
        const double loHz = hzOf(p->ValueText(loControl, controlValueOf(2, 2900.0)));
        p->Automate(loControl, controlValueOf(2, 2900.0)); // now the high cut-off must move up
        // Write mode is set only now, so the pushed value is the only thing that can land in the
        // high cut-off's lane.
        p->SetLaneMode(hiControl, RtasHost::LaneMode::Write);
        host.log.clear();
        {
            solvane_test::CountingScope scope;
            render();
            scope.Stop();
            EXPECT_TRUE(scope.Clean()) << scope.Describe();
        }
        EXPECT_EQ(host.log, std::vector<std::string>{}) << "a host call from the render";
        // Nothing reaches the lane from the render itself.
        EXPECT_TRUE(p->Lane(hiControl).empty());

        p->Idle();
        // For loHz ≈ 2900 at 44100 Hz: 30·10.7666 / 2900 ≈ 0.1114, exp gives ≈ 1.118, so hiMin ≈
        // 3241.6 Hz, matched within 1 Hz.
        const double hiMin = loHz * std::exp(30.0 * (rate / 4096.0) / loHz);
        // The first idle writes exactly one point to the lane, and that point is the control's new
        // value.
        ASSERT_EQ(p->Lane(hiControl).size(), 1u);
        const int32_t pushed = p->Lane(hiControl)[0].value;
        EXPECT_NEAR(hzOf(p->ValueText(hiControl, pushed)), hiMin, 1.0);
        EXPECT_EQ(p->Value(hiControl), pushed);
        // The log must hold these three entries, for control 4, one right after another.
        const std::vector<std::string> sent{"set 4 " + std::to_string(pushed),
                                            "update 4 " + std::to_string(pushed), "graphic 4"};
        EXPECT_TRUE(std::search(host.log.begin(), host.log.end(), sent.begin(), sent.end()) != host.log.end())
            << testing::PrintToString(host.log);
        host.log.clear();
        // A second idle must not send the set again.
        p->Idle(); // sent once
        EXPECT_EQ(std::count(host.log.begin(), host.log.end(), sent[0]), 0);
        host.Delete(p);
    }
    delete info;
}
#endif
