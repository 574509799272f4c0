/*
 * Tests the settings' state chunk: WriteChunk's byte layout and how ReadChunk parses it. Each
 * record has a 64-byte name, then the id at 64, the type at 68 and the size at 72, followed by the
 * payload from 76. Helpers build instances through a TestHost, set and check one value of each
 * parameter kind from AllKindsInfo, and split, byte-swap, reorder, join or hand-build records.
 * Tests cover sizes and padding, the bypass record, restoring by name and in the other byte order,
 * truncation at every length, and hostile sizes. ReadChunk's return value is checked as the count
 * of applied records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/KorrinPlugInInfo.h"
#include "framework/core/KorrinSettings.h"
#include "tests/support/AllKindsPlugIn.h"
#include "tools/support/TestHost.h"

namespace
{

using solvane_test::AllKindsInfo;
using solvane_test::BlobParm;

// Three floats, for the size example.
struct ThreeFloats : KorrinPlugInInfo {
    int32_t GetNumParameters(int32_t) override { return 3; }
    KorrinParm* GetParameter(int32_t i) override
    {
        // Any index outside 0..2 yields no parameter.
        if (i < 0 || i > 2) return nullptr;
        auto* p = new FloatParm(uint32_t(i), 0.5f, 0, 1);
        const char* names[] = {"A", "B", "C"};
        p->SetParmName(names[i]);
        return p;
    }
};

// Three declared parameters whose factory makes none at index 1: the store holds A, C and the
// bypass, so the bypass is the third entry and falls inside the declared count.
struct GapAtOne : KorrinPlugInInfo {
    int32_t GetNumParameters(int32_t) override { return 3; }
    KorrinParm* GetParameter(int32_t i) override
    {
        // Only indices 0 and 2 make a parameter, leaving index 1 empty.
        if (i != 0 && i != 2) return nullptr;
        auto* p = new FloatParm(uint32_t(i), 0.5f, 0, 1);
        p->SetParmName(i == 0 ? "A" : "C");
        return p;
    }
};

struct Instance {
    TestHost host;
    KorrinSettings* s;
    // Install returns the settings store that the host built from the description.
    explicit Instance(KorrinPlugInInfo* info) { s = host.Install(info); }
    std::vector<unsigned char> Chunk()
    {
        // Filled with 0xAA, so any byte WriteChunk leaves unwritten shows up, as in the zero-tail
        // checks; WriteChunk must report the full buffer as written.
        std::vector<unsigned char> out(size_t(s->GetChunkSize()), 0xAA);
        void* p = out.data();
        EXPECT_EQ(s->WriteChunk(&p, out.size()), int32_t(out.size()));
        return out;
    }
    // In AllKindsInfo, parameter 5 is the custom-data parameter and is treated as a BlobParm.
    BlobParm* Blob() { return static_cast<BlobParm*>(s->GetParameter(5)); }
};

void SetEveryKind(KorrinSettings* s)
{
    s->GetParameter(0)->SetFloatValue(0.125f);
    s->GetParameter(1)->SetLongValue(-7);
    s->GetParameter(2)->SetLongValue(1);
    s->SetParamCStr(3, "restored text");
    FSSpec spec{};
    spec.vRefNum = -2;
    spec.parID = 0x01020304;
    // The FSSpec name is length-prefixed: first a count byte of 3, then "abc".
    spec.name[0] = 3;
    std::memcpy(spec.name + 1, "abc", 3);
    s->SetParamFSSpec(4, &spec);
    auto* blob = static_cast<BlobParm*>(s->GetParameter(5));
    for (size_t i = 0; i < blob->bytes.size(); ++i)
        blob->bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    s->GetParameter(6)->SetFloatValue(440.0f);
}

void ExpectEveryKind(KorrinSettings* s, BlobParm* blob)
{
    EXPECT_EQ(s->GetParamFloat(0), 0.125f);
    EXPECT_EQ(s->GetParamLong(1), -7);
    EXPECT_EQ(s->GetParamLong(2), 1);
    char text[kKorrinTextSize];
    s->GetParamCStr(3, text);
    EXPECT_STREQ(text, "restored text");
    FSSpec spec{};
    s->GetParamFSSpec(4, &spec);
    EXPECT_EQ(spec.vRefNum, -2);
    EXPECT_EQ(int32_t{spec.parID}, 0x01020304);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "abc");
    for (size_t i = 0; i < blob->bytes.size(); ++i)
        ASSERT_EQ(blob->bytes[i], static_cast<unsigned char>(i * 7 + 1)) << i;
    EXPECT_EQ(s->GetParamFloat(6), 440.0f);
}

uint32_t Swap(uint32_t v)
{
    // Reverses the byte order of a 32-bit word, turning a native header word into the other order.
    return __builtin_bswap32(v);
}

uint32_t Get32(const std::vector<unsigned char>& c, size_t at)
{
    uint32_t v;
    std::memcpy(&v, c.data() + at, 4);
    return v;
}

void Put32(std::vector<unsigned char>& c, size_t at, uint32_t v)
{
    std::memcpy(c.data() + at, &v, 4);
}

// Splits a written chunk into its records (native order).
std::vector<std::vector<unsigned char>> Records(const std::vector<unsigned char>& c, int n)
{
    std::vector<std::vector<unsigned char>> out;
    size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        const uint32_t type = Get32(c, pos + 68), size = Get32(c, pos + 72);
        // Types 1, 2 and 3 take 80 bytes (76 header + 4), type 128 takes 146 (76 + 70), and any
        // other type takes 76 plus its stored size, e.g. 76 + 256 for the text record.
        const size_t len = (type == 1 || type == 2 || type == 3) ? 80 : type == 128 ? 146 : 76 + size;
        out.emplace_back(c.begin() + long(pos), c.begin() + long(pos + len));
        pos += len;
    }
    return out;
}

// The same record as a machine of the other byte order writes it.
std::vector<unsigned char> Foreign(std::vector<unsigned char> r)
{
    const uint32_t type = Get32(r, 68);
    // Only the id, type and size words are swapped; the name is bytes and stays as it is.
    for (size_t at : {64, 68, 72})
        Put32(r, at, Swap(Get32(r, at)));
    // For the three 4-byte value types the payload word is swapped too; other payloads are copied
    // unchanged.
    if (type == 1 || type == 2 || type == 3) Put32(r, 76, Swap(Get32(r, 76)));
    return r;
}

std::vector<unsigned char> Join(const std::vector<std::vector<unsigned char>>& parts)
{
    std::vector<unsigned char> out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds a native-order record whose name is cut to 64 bytes and zero-padded; size is stored as
// given even when it disagrees with the payload, so hostile records can be made.
std::vector<unsigned char> Record(const char* name, uint32_t id, uint32_t type, uint32_t size,
                                  const std::vector<unsigned char>& payload)
{
    std::vector<unsigned char> r(76, 0);
    std::memcpy(r.data(), name, std::min<size_t>(std::strlen(name), 64));
    Put32(r, 64, id);
    Put32(r, 68, type);
    Put32(r, 72, size);
    r.insert(r.end(), payload.begin(), payload.end());
    return r;
}

std::vector<unsigned char> FloatPayload(float v)
{
    std::vector<unsigned char> p(4);
    std::memcpy(p.data(), &v, 4);
    return p;
}

} // namespace

TEST(StateChunk, ThreeFloatsAndTheBypass)
{
    Instance a(new ThreeFloats);
    // 320 = 4*80: three 80-byte float records plus 80 bytes for the bypass.
    EXPECT_EQ(a.s->GetChunkSize(), 320);
    std::vector<unsigned char> out = a.Chunk();
    // 240 bytes of records; the bypass-sized tail is zero, not what the buffer held.
    EXPECT_EQ(Get32(out, 160 + 68), 2u);
    // Only the three records (240 bytes) are written; the bypass-sized tail is zeroed even though
    // the buffer was filled with 0xAA.
    EXPECT_TRUE(std::all_of(out.begin() + 240, out.end(), [](unsigned char b) { return b == 0; }));
    // The second record's name is "B", and the rest of its 64-byte field, bytes 81 to 143, is
    // zero.
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + 80), "B");
    EXPECT_TRUE(std::all_of(out.begin() + 81, out.begin() + 144, [](unsigned char b) { return b == 0; }));
}

TEST(StateChunk, AFactoryGapBringsTheBypassIntoTheChunk)
{
    Instance a(new GapAtOne);
    a.s->GetParameter(0)->SetFloatValue(0.25f);
    a.s->GetParameter(2)->SetFloatValue(0.75f);
    a.s->SetBypass(1);
    // 240 is three 80-byte records, one for each stored entry: A, C and the bypass.
    ASSERT_EQ(a.s->GetChunkSize(), 240);
    std::vector<unsigned char> out = a.Chunk();
    // A, C, then the bypass as a long record filling the chunk exactly.
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + 160), "Bypass");
    EXPECT_EQ(Get32(out, 160 + 64), kBypassParmID);
    EXPECT_EQ(Get32(out, 160 + 68), uint32_t(kParmTypeLong));
    // The long payload at offset 76 of the third record holds the bypass value 1.
    EXPECT_EQ(Get32(out, 160 + 76), 1u);

    Instance b(new GapAtOne);
    // All three records apply, including the bypass.
    EXPECT_EQ(b.s->ReadChunk(out.data(), int32_t(out.size())), 3);
    EXPECT_EQ(b.s->GetParamFloat(0), 0.25f);
    EXPECT_EQ(b.s->GetParamFloat(2), 0.75f);
    EXPECT_EQ(b.s->GetBypass(), 1);

    // A chunk saved before the bypass was written (its tail left zero) restores the values and
    // leaves the bypass as it is.
    std::vector<unsigned char> older(out.begin(), out.begin() + 160);
    // The bypass record is replaced by zeros; ReadChunk then counts only the two values, and the
    // bypass keeps the 1 set beforehand.
    older.resize(240, 0);
    Instance c(new GapAtOne);
    c.s->SetBypass(1);
    EXPECT_EQ(c.s->ReadChunk(older.data(), int32_t(older.size())), 2);
    EXPECT_EQ(c.s->GetParamFloat(0), 0.25f);
    EXPECT_EQ(c.s->GetParamFloat(2), 0.75f);
    EXPECT_EQ(c.s->GetBypass(), 1);
}

TEST(StateChunk, WriteRefusesMissingOrSmallBuffers)
{
    Instance a(new ThreeFloats);
    std::vector<unsigned char> out(319);
    void* p = out.data();
    // A buffer one byte short, a null pointer-to-pointer and a null buffer each write nothing and
    // return 0.
    EXPECT_EQ(a.s->WriteChunk(&p, out.size()), 0);
    EXPECT_EQ(a.s->WriteChunk(nullptr, 1000), 0);
    void* none = nullptr;
    EXPECT_EQ(a.s->WriteChunk(&none, 1000), 0);
}

TEST(StateChunk, EveryKindRoundTripsIntoAFreshInstance)
{
    Instance a(new AllKindsInfo);
    SetEveryKind(a.s);
    std::vector<unsigned char> chunk = a.Chunk();
    // Seven 76-byte headers, plus the payloads (three of 4 bytes, 256 text, 70, 0x10203 custom,
    // 4), plus an 80-byte bypass record.
    EXPECT_EQ(chunk.size(), size_t(7 * 76 + 4 + 4 + 4 + 256 + 70 + 0x10203 + 4 + 80));
    Instance b(new AllKindsInfo);
    EXPECT_EQ(b.s->ReadChunk(chunk.data(), int32_t(chunk.size())), 7);
    ExpectEveryKind(b.s, b.Blob());
    // Reading marks the restored parameters invalid.
    EXPECT_EQ(b.s->IsInvalidParam(0), 1); // restored values are marked for redraw
    // The unused tail of the text slot is zero.
    const size_t textPayload = 80 * 3 + 76;
    // The text payload starts after three 80-byte records and its own 76-byte header. "restored
    // text" and its NUL fill 14 bytes, so bytes 14 to 255 must be zero.
    EXPECT_TRUE(std::all_of(chunk.begin() + long(textPayload + 14), chunk.begin() + long(textPayload + 256),
                            [](unsigned char c) { return c == 0; }));
}

TEST(StateChunk, RecordsInAnotherOrderRestoreByName)
{
    Instance a(new AllKindsInfo);
    SetEveryKind(a.s);
    auto records = Records(a.Chunk(), 7);
    // Reversed order means each record must be matched by its name, not by its position.
    std::reverse(records.begin(), records.end());
    std::vector<unsigned char> shuffled = Join(records);
    Instance b(new AllKindsInfo);
    b.s->ReadChunk(shuffled.data(), int32_t(shuffled.size()));
    ExpectEveryKind(b.s, b.Blob());
}

TEST(StateChunk, OtherByteOrderIsRecognisedAndStaysForeign)
{
    Instance a(new AllKindsInfo);
    SetEveryKind(a.s);
    auto records = Records(a.Chunk(), 7);
    std::vector<std::vector<unsigned char>> foreign;
    // An unknown record first, skipped by its reversed size; then every record reversed. The custom
    // record's size (0x10203) has non-zero low bits: it is read right only because the mark sticks.
    foreign.push_back(Foreign(Record("Unknown", 99, 2, 4, FloatPayload(1.0f))));
    // The unknown record comes first, so the description's count is raised to 8 so that ReadChunk
    // visits all seven real records after it.
    for (auto& r : records)
        foreign.push_back(Foreign(r));
    std::vector<unsigned char> chunk = Join(foreign);
    Instance b(new AllKindsInfo);
    static_cast<AllKindsInfo*>(b.host.GetInfo())->count = 8; // visit 8 records
    b.s->ReadChunk(chunk.data(), int32_t(chunk.size()));
    ExpectEveryKind(b.s, b.Blob());
}

TEST(StateChunk, EveryTruncationAppliesOnlyCompleteRecords)
{
    Instance a(new AllKindsInfo);
    SetEveryKind(a.s);
    std::vector<unsigned char> chunk = a.Chunk();
    auto records = Records(chunk, 7);
    std::vector<size_t> ends;
    size_t end = 0;
    for (auto& r : records)
        ends.push_back(end += r.size());
    Instance b(new AllKindsInfo);
    // Steps by 1 through the first and last 1000 lengths and by 997 in between, crossing most of
    // the large custom payload quickly.
    for (size_t length = 0; length <= chunk.size();
         length += (length < 1000 || length > chunk.size() - 1000) ? 1 : 997) {
        // Exactly-sized heap copy so ASan catches any read past the end.
        std::vector<unsigned char> cut(chunk.begin(), chunk.begin() + long(length));
        // Only records that end within the length may apply, e.g. a length of 80 covers the first
        // record alone, so 1 is expected.
        const int expected =
            int(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= length; }));
        ASSERT_EQ(b.s->ReadChunk(cut.data(), int32_t(length)), expected) << length;
    }
}

TEST(StateChunk, StopsAfterTheDescriptionsCount)
{
    Instance a(new AllKindsInfo);
    SetEveryKind(a.s);
    std::vector<unsigned char> chunk = a.Chunk();
    auto* info = new AllKindsInfo;
    // With a count of 2, only Gain and Steps exist and ReadChunk stops after two records.
    info->count = 2;
    Instance b(info);
    // Only Gain and Steps exist and only two records are visited.
    EXPECT_EQ(b.s->ReadChunk(chunk.data(), int32_t(chunk.size())), 2);
    EXPECT_EQ(b.s->GetParamFloat(0), 0.125f);
    EXPECT_EQ(b.s->GetParamLong(1), -7);
}

TEST(StateChunk, ChunkOfAnOlderVersionRestoresWhatItHolds)
{
    auto* older = new AllKindsInfo;
    // This description has only three parameters, so its chunk has no record for parameter 6.
    older->count = 3;
    Instance a(older);
    a.s->GetParameter(0)->SetFloatValue(0.75f);
    std::vector<unsigned char> chunk = a.Chunk();
    Instance b(new AllKindsInfo);
    b.s->GetParameter(6)->SetFloatValue(1000.0f);
    b.s->ReadChunk(chunk.data(), int32_t(chunk.size()));
    EXPECT_EQ(b.s->GetParamFloat(0), 0.75f);
    // Parameter 6 had no record in the chunk, so it keeps the 1000 set before reading.
    EXPECT_EQ(b.s->GetParamFloat(6), 1000.0f);
}

TEST(StateChunk, HostileInputsTable)
{
    std::vector<unsigned char> noNulName = Record("Gain", 0, 2, 4, FloatPayload(0.25f));
    // Fills the whole 64-byte name field with 'G' and no terminator.
    std::memset(noNulName.data(), 'G', 64); // 64 bytes of name, no NUL
    std::vector<unsigned char> textNoNul = Record("Text", 3, 5, 256, std::vector<unsigned char>(256, 'x'));
    // The declared size runs past the data; its row expects nothing applied, not even the good
    // record after it.
    std::vector<unsigned char> hugeSize = Record("Blob", 5, 127, 0xFFFFFFF0u, {1, 2, 3, 4});
    std::vector<unsigned char> hugeText = Record("Text", 3, 5, 0x7FFFFFFFu, {'a', 0});
    // A zero-size custom record counts as applied, and so does the good record after it, giving 2.
    std::vector<unsigned char> zeroSizeBlob = Record("Blob", 5, 127, 0, {});
    std::vector<unsigned char> good = Record("Gain", 0, 2, 4, FloatPayload(0.25f));
    struct Row {
        const char* what;
        std::vector<unsigned char> data;
        int applied;
    } rows[] = {
        {"name without NUL", Join({noNulName, good}), 1},
        {"text without NUL", textNoNul, 1},
        {"custom size past the end", Join({hugeSize, good}), 0},
        {"text size past the end", hugeText, 0},
        {"zero-size custom data then a good record", Join({zeroSizeBlob, good}), 2},
        {"header cut short", std::vector<unsigned char>(good.begin(), good.begin() + 75), 0},
    };
    // Each row reads into a fresh instance, so one row's values cannot mask another's.
    for (Row& r : rows) {
        Instance b(new AllKindsInfo);
        EXPECT_EQ(b.s->ReadChunk(r.data.data(), int32_t(r.data.size())), r.applied) << r.what;
    }
    Instance b(new AllKindsInfo);
    b.s->ReadChunk(textNoNul.data(), int32_t(textNoNul.size()));
    char text[kKorrinTextSize];
    b.s->GetParamCStr(3, text);
    // 256 'x' bytes with no terminator read back as a 255-character string.
    EXPECT_EQ(std::strlen(text), 255u);
    // Zero length, negative length and null data each return 0; parameter 0 keeps its 0.5 default
    // though good would set 0.25.
    EXPECT_EQ(b.s->ReadChunk(good.data(), 0), 0);
    EXPECT_EQ(b.s->ReadChunk(good.data(), -80), 0);
    EXPECT_EQ(b.s->ReadChunk(nullptr, 80), 0);
    EXPECT_EQ(b.s->GetParamFloat(0), 0.5f);
}

TEST(StateChunk, CustomDataIsCutOrPaddedToItsSize)
{
    // Whatever the custom parameter delivers (nothing, 3 bytes, exactly 0x10203 or 0xFFFFFFFF),
    // all 7 records still read back. Parameter 6, stored after it, still reads 440.
    for (uint32_t deliver : {0u, 3u, 0x10203u, 0xFFFFFFFFu}) {
        Instance a(new AllKindsInfo);
        SetEveryKind(a.s);
        a.Blob()->deliver = deliver;
        std::vector<unsigned char> chunk = a.Chunk();
        Instance b(new AllKindsInfo);
        EXPECT_EQ(b.s->ReadChunk(chunk.data(), int32_t(chunk.size())), 7) << deliver;
        EXPECT_EQ(b.s->GetParamFloat(6), 440.0f) << deliver;
    }
}
