/*
 * Tests the resource-file reader and writer through the toolbox-style calls. The tests use a file
 * built byte by byte (HandMade) and opened from memory, files that are created, written, closed
 * and reopened on disk, and edited copies of both the hand-made bytes and an AppleDouble sidecar
 * that must be refused. The resource chain is shared global state: opening a file makes it
 * current, and the tests check CurResFile and GetTopResourceFile after each step. Each test gets
 * its own temporary directory from SetUp. TearDown closes whatever is still on the chain, so a
 * test may leave files open.
 */
#include "platform/toolbox/Resources.h"

#include "platform/toolbox/Memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace
{

// Stores the low 16 bits of v big-endian at at and at+1, and drops higher bits: 0x12345 becomes
// 0x23 0x45. operator[] does not grow the vector, so it must already hold at+2 bytes.
void Put16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
// Writes the high half first, so 0x53545220 lands as 53 54 52 20, the on-disk order of a
// four-character type.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v);
}

// A resource file laid out by hand, independently of the writer: header at 0, data at 16, map after.
// Resources: 'STR ' 128 "hello" named "greet", 'STR ' 129 "x", 'RECT' 5 (1,2,3,4).
struct HandMade {
    // The complete file: a 16-byte header, the data area, then the map.
    Bytes bytes;
    // Absolute offsets into bytes, kept so the hostile cases can edit a chosen field. dataOff is
    // fixed at 16, right after the header.
    size_t dataOff = 16, mapOff = 0, typeList = 0, refLists = 0, names = 0;
    HandMade()
    {
        Bytes data;
        // Each data entry is a 4-byte big-endian length followed by the bytes. The returned offset
        // is relative to the start of the data area, which is what a reference entry stores.
        auto add = [&](const Bytes& d) {
            size_t at = data.size();
            data.resize(at + 4 + d.size());
            Put32(data, at, uint32_t(d.size()));
            std::memcpy(data.data() + at + 4, d.data(), d.size());
            return at;
        };
        size_t s128 = add({5, 'h', 'e', 'l', 'l', 'o'});
        // s128 is 0, so this entry starts at 4+6 = 10; the RECT entry then starts at 10+4+2 = 16,
        // and the data area totals 16+12 = 28 bytes.
        size_t s129 = add({1, 'x'});
        size_t rect = add({0, 1, 0, 2, 0, 3, 0, 4});
        // The map follows the data directly: 16+28 = 44.
        mapOff = dataOff + data.size();
        // 88 bytes: a 28-byte map header (its first 24 bytes stay zero), the type count, two
        // 8-byte type entries, three 12-byte reference entries and the 6-byte name list.
        Bytes map(28 + 2 + 2 * 8 + 3 * 12 + 6, 0);
        // Type-list offset from the map start; the name list follows at 28+2+16+36 = 82.
        Put16(map, 24, 28);
        Put16(map, 26, 28 + 2 + 16 + 36);
        // Counts are stored minus one, so 1 means two types.
        Put16(map, 28, 1); // two types
        Put32(map, 30, 0x53545220);
        Put16(map, 34, 1);      // two refs
        // Reference-list offsets are measured from the start of the type list, past its count and
        // both type entries: 2+16 = 18.
        Put16(map, 36, 2 + 16); // from the type list
        Put32(map, 38, 0x52454354);
        Put16(map, 42, 0);
        // The RECT list follows the two 12-byte STR references: 18+24 = 42.
        Put16(map, 44, 2 + 16 + 24);
        // Absolute position of the first reference entry inside map: 46.
        size_t r = 28 + 2 + 16;
        Put16(map, r, 128);
        Put16(map, r + 2, 0);
        // The top byte of this word holds the attributes and the low three bytes the data offset.
        // The offsets here are small, so Put32 leaves the attributes 0.
        Put32(map, r + 4, uint32_t(s128)); // attrs 0, then 3-byte offset
        Put16(map, r + 12, 129);
        // 0xFFFF in the name-offset field means the resource has no name.
        Put16(map, r + 14, 0xFFFF);
        Put32(map, r + 16, uint32_t(s129));
        Put16(map, r + 24, 5);
        Put16(map, r + 26, 0xFFFF);
        Put32(map, r + 28, uint32_t(rect));
        // The name list holds one Pascal string, length byte 5 then the text, at name-list offset
        // 0, which 128 refers to.
        std::memcpy(map.data() + map.size() - 6, "\x05greet", 6);
        bytes.resize(16);
        Put32(bytes, 0, uint32_t(dataOff));
        Put32(bytes, 4, uint32_t(mapOff));
        Put32(bytes, 8, uint32_t(data.size()));
        Put32(bytes, 12, uint32_t(map.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        bytes.insert(bytes.end(), map.begin(), map.end());
        // Absolute offsets: typeList = 44+28 = 72, refLists = 72+18 = 90, names = 44+82 = 126. The
        // whole file is 16+28+88 = 132 bytes.
        typeList = mapOff + 28;
        refLists = typeList + 2 + 16;
        names = mapOff + 28 + 2 + 16 + 36;
    }
};

// Reads a Pascal string: the length comes from p[0], and size only guards the empty case, where p
// is not read.
std::string PStr(const uint8_t* p, size_t size)
{
    return size ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : "";
}

class ResourcesTest : public ::testing::Test
{
protected:
    fs::path dir;
    void SetUp() override
    {
        // The process ID and test name keep concurrent runs and separate tests from sharing files.
        dir = fs::temp_directory_path() / ("solvane-res-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same name before the directory is
        // recreated.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Closes the top file until the chain reports 0. The loop ends only because each
        // CloseResFile takes that file off the chain.
        while (GetTopResourceFile() != 0)
            CloseResFile(GetTopResourceFile());
        fs::remove_all(dir);
    }
    // Overwrites name in the test directory. The temporary ofstream is closed at the end of the
    // statement, so the file is complete before the path is returned.
    std::string Write(const std::string& name, const Bytes& b)
    {
        std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return p;
    }
};

} // namespace

TEST_F(ResourcesTest, AHandMadeFileReadsBack)
{
    HandMade m;
    ResFileRefNum r = OpenResFileFromMemory(m.bytes.data(), m.bytes.size());
    ASSERT_GT(r, 0) << ResError();
    EXPECT_EQ(CurResFile(), r);
    Handle h = Get1Resource(FourCC("STR "), 128);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PStr(reinterpret_cast<uint8_t*>(*h), GetHandleSize(h)), "hello");
    // A second lookup returns the same handle, not a new copy.
    EXPECT_EQ(Get1Resource(FourCC("STR "), 128), h) << "the same handle until released";
    ResID id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(h, &id, &type, name);
    EXPECT_EQ(id, 128);
    EXPECT_EQ(type, FourCC("STR "));
    // The 1 only makes PStr read name; the length comes from name[0].
    EXPECT_EQ(PStr(name, 1), "greet");
    EXPECT_EQ(HomeResFile(h), r);

    Handle rect = Get1Resource(FourCC("RECT"), 5);
    ASSERT_NE(rect, nullptr);
    const Rect* rc = reinterpret_cast<const Rect*>(*rect);
    // On disk the RECT is 0,1,0,2,0,3,0,4 big-endian, so top reading 1 shows the bytes were
    // converted. Rect's order is top, left, bottom, right, so right is 4.
    EXPECT_EQ(rc->top, 1) << "structured types arrive in native order";
    EXPECT_EQ(rc->right, 4);

    EXPECT_EQ(Count1Types(), 2);
    EXPECT_EQ(Count1Resources(FourCC("STR ")), 2);
    ResType t2 = 0;
    // Indices start at 1 and follow map order, so the second type is RECT.
    Get1IndType(&t2, 2);
    EXPECT_EQ(t2, FourCC("RECT"));
    Handle second = Get1IndResource(FourCC("STR "), 2);
    ASSERT_NE(second, nullptr);
    GetResInfo(second, &id, nullptr, name);
    EXPECT_EQ(id, 129);
    // 129's name offset is 0xFFFF, so the name comes back empty.
    EXPECT_EQ(name[0], 0);

    EXPECT_EQ(Get1Resource(FourCC("STR "), 130), nullptr);
    EXPECT_EQ(ResError(), resNotFound);

    ReleaseResource(h);
    EXPECT_EQ(HomeResFile(h), -1) << "a released handle is no longer a resource";
    Handle again = Get1Resource(FourCC("STR "), 128);
    ASSERT_NE(again, nullptr);
    // After detaching, the handle belongs to the caller; it must outlive CloseResFile and be
    // disposed by hand.
    DetachResource(again);
    EXPECT_EQ(HomeResFile(again), -1);
    CloseResFile(r);
    EXPECT_EQ(PStr(reinterpret_cast<uint8_t*>(*again), 6), "hello") << "a detached handle outlives its file";
    DisposeHandle(again);
    // Closing the only open file leaves no current file.
    EXPECT_EQ(CurResFile(), 0);
}

TEST_F(ResourcesTest, WrittenFilesReadBackWithNamesAttributesAndNativeFields)
{
    std::string path = (dir / "out.rsrc").string();
    ASSERT_EQ(CreateResFileAtPath(path.c_str()), noErr);
    // Creating over an existing file fails instead of truncating it.
    EXPECT_EQ(CreateResFileAtPath(path.c_str()), dupFNErr);
    ResFileRefNum w = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
    ASSERT_GT(w, 0);

    Handle text = nullptr;
    // The literal is split because "\x03abc" would be read as one hex escape; the handle holds
    // length byte 3 then "abc".
    PtrToHand("\x03"
              "abc",
              &text, 4);
    AddResource(text, FourCC("STR "), 1000, (const unsigned char*)"\x04name");
    ASSERT_EQ(ResError(), noErr);
    Handle rect = NewHandle(8);
    Rect r{10, 20, 30, 40};
    std::memcpy(*rect, &r, 8);
    AddResource(rect, FourCC("RECT"), 128, nullptr);
    // 70000 bytes needs more than 16 bits of length.
    std::vector<char> big(70000, 'z');
    Handle blob = nullptr;
    PtrToHand(big.data(), &blob, Size(big.size()));
    // Negative IDs are accepted.
    AddResource(blob, FourCC("BLOB"), -3, nullptr);
    // Closing the read-write file is what writes it to disk.
    CloseResFile(w);
    ASSERT_EQ(ResError(), noErr);

    // The file's own header agrees with its size, and the RECT is big-endian on disk.
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), {});
    auto be32 = [&](size_t at) {
        return uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    };
    // The map ends at the end of the file: map offset plus map length equals the size.
    EXPECT_EQ(be32(4) + be32(12), file.size());
    // The data area ends exactly where the map begins.
    EXPECT_EQ(be32(0) + be32(8), be32(4));
    // Rect{10,20,30,40} as four big-endian 16-bit fields.
    const uint8_t rectOnDisk[8] = {0, 10, 0, 20, 0, 30, 0, 40};
    EXPECT_NE(std::search(file.begin(), file.end(), rectOnDisk, rectOnDisk + 8), file.end());

    ResFileRefNum rd = OpenResFileAtPath(path.c_str(), fsRdPerm);
    ASSERT_GT(rd, 0);
    Handle h = Get1Resource(FourCC("STR "), 1000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(*h, 4), "\x03"
                                  "abc");
    Str255 name;
    GetResInfo(h, nullptr, nullptr, name);
    EXPECT_EQ(PStr(name, 1), "name");
    Handle hr = Get1Resource(FourCC("RECT"), 128);
    ASSERT_NE(hr, nullptr);
    EXPECT_EQ(std::memcmp(*hr, &r, 8), 0);
    Handle hb = Get1Resource(FourCC("BLOB"), -3);
    ASSERT_NE(hb, nullptr);
    EXPECT_EQ(GetHandleSize(hb), 70000);
    EXPECT_EQ((*hb)[69999], 'z');
    // A resource just read from disk carries no changed flag.
    EXPECT_EQ(GetResAttrs(hb) & resChanged, 0);

    Handle refused = NewHandle(1);
    AddResource(refused, FourCC("NOPE"), 1, nullptr);
    EXPECT_EQ(ResError(), wPrErr) << "a read-only file takes no resources";
    // The failed AddResource left ownership with the caller, hence the explicit dispose.
    DisposeHandle(refused); // a refused handle stays the caller's
}

TEST_F(ResourcesTest, ChangedResourcesAreRewrittenOnUpdate)
{
    std::string path = (dir / "edit.rsrc").string();
    ASSERT_EQ(CreateResFileAtPath(path.c_str()), noErr);
    ResFileRefNum w = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
    Handle a = nullptr;
    PtrToHand("one", &a, 3);
    AddResource(a, FourCC("TEXT"), 1, nullptr);
    // Writes "one" while the file stays open.
    UpdateResFile(w);
    ASSERT_EQ(ResError(), noErr);
    SetHandleSize(a, 5);
    std::memcpy(*a, "three", 5);
    // Marks the resized handle so the close writes its new 5 bytes.
    ChangedResource(a);
    CloseResFile(w);
    ResFileRefNum rd = OpenResFileAtPath(path.c_str(), fsRdPerm);
    Handle h = Get1Resource(FourCC("TEXT"), 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "three");
    CloseResFile(rd);
}

TEST_F(ResourcesTest, TheChainSearchesFromTheCurrentFileDownward)
{
    HandMade m;
    ResFileRefNum a = OpenResFileFromMemory(m.bytes.data(), m.bytes.size());
    std::string path = (dir / "b.rsrc").string();
    ASSERT_EQ(CreateResFileAtPath(path.c_str()), noErr);
    ResFileRefNum b = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
    ASSERT_GT(b, 0);
    ASSERT_NE(a, b);
    Handle own = nullptr;
    PtrToHand("\x01y", &own, 2);
    // b was opened last, so it is current and on top of a.
    AddResource(own, FourCC("STR "), 128, nullptr); // shadows a's 128

    EXPECT_EQ(CurResFile(), b);
    EXPECT_EQ(Get1Resource(FourCC("STR "), 129), nullptr) << "Get1Resource looks at the current file only";
    Handle below = GetResource(FourCC("STR "), 129);
    ASSERT_NE(below, nullptr) << "GetResource goes on down the chain";
    EXPECT_EQ(HomeResFile(below), a);
    EXPECT_EQ(GetResource(FourCC("STR "), 128), own) << "the current file comes first";

    UseResFile(a);
    EXPECT_EQ(CurResFile(), a);
    EXPECT_EQ(GetResource(FourCC("STR "), 999), nullptr);
    // With a current, the search starts at a, so b's 128 is skipped and a's own 128 comes back.
    EXPECT_NE(GetResource(FourCC("STR "), 128), own) << "files opened later are not searched";

    UseResFile(-1);
    EXPECT_EQ(ResError(), resFNotFound);
    EXPECT_EQ(CurResFile(), a) << "an invalid reference changes nothing";
    UseResFile(12345);
    EXPECT_EQ(CurResFile(), a);
    // 0 means no current file, so no search finds anything.
    UseResFile(0);
    EXPECT_EQ(CurResFile(), 0);
    EXPECT_EQ(GetResource(FourCC("STR "), 128), nullptr);

    UseResFile(b);
    CloseResFile(b);
    // Closing a file that was closed earlier fails with resFNotFound.
    EXPECT_EQ(CurResFile(), a) << "closing the current file makes the one below current";
    CloseResFile(a);
    EXPECT_EQ(CurResFile(), 0);
    CloseResFile(a);
    EXPECT_EQ(ResError(), resFNotFound);
}

TEST_F(ResourcesTest, StructuredTypesFlipBothWays)
{
    // DITL: two items (count 1): a static text of odd length and a picture item with its ID.
    Bytes ditl = {0, 1,                                                             // count - 1
                  0, 0, 0, 0, 0, 10, 0, 20, 0, 30, 0, 40, 8,  3, 'a',  'b', 'c', 0, // pad to even
                  0, 0, 0, 0, 0, 1,  0, 2,  0, 3,  0, 4,  64, 2, 0x13, 0x88};
    Bytes copy = ditl;
    // Converted in a copy so the original can check the round trip.
    ASSERT_TRUE(ResourceBigEndianToNative(FourCC("DITL"), copy.data(), copy.size()));
    int16_t v;
    std::memcpy(&v, copy.data(), 2);
    EXPECT_EQ(v, 1);
    // The first item starts at 2 with four placeholder bytes, so its rect's first field is at 6.
    std::memcpy(&v, copy.data() + 6, 2);
    EXPECT_EQ(v, 10);
    // The first item takes 4+8+1+1+3+1 = 18 bytes (the text length 3 is padded to even), so the
    // second starts at 20 and its data at 20+14. Bytes 0x13 0x88 are 5000.
    std::memcpy(&v, copy.data() + 20 + 14, 2);
    EXPECT_EQ(v, 5000) << "a picture item's resource ID is a field too";
    ASSERT_TRUE(ResourceNativeToBigEndian(FourCC("DITL"), copy.data(), copy.size()));
    EXPECT_EQ(copy, ditl);

    Bytes empty = {0xFF, 0xFF};
    EXPECT_TRUE(ResourceBigEndianToNative(FourCC("DITL"), empty.data(), empty.size())) << "0xFFFF: no items";

    // Dropping the last byte cuts the second item's data short.
    Bytes cut(ditl.begin(), ditl.end() - 1);
    Bytes before = cut;
    EXPECT_FALSE(ResourceBigEndianToNative(FourCC("DITL"), cut.data(), cut.size()));
    EXPECT_EQ(cut, before) << "a refused resource is left as it was";
    // 0x7FFF asks for 32768 items in a 4-byte resource.
    Bytes manyItems = {0x7F, 0xFF, 0, 0};
    EXPECT_FALSE(ResourceBigEndianToNative(FourCC("DITL"), manyItems.data(), manyItems.size()));

    Bytes dlog = {0, 1, 0, 2, 0, 3,    0,    4, 0,   5,   1, 0,    0,
                  0, 0, 0, 0, 9, 0x03, 0xE8, 2, 'h', 'i', 0, 0x28, 0x0A};
    ASSERT_TRUE(ResourceBigEndianToNative(FourCC("DLOG"), dlog.data(), dlog.size()));
    // 0x03E8 at offset 18 reads as 1000.
    std::memcpy(&v, dlog.data() + 18, 2);
    EXPECT_EQ(v, 1000);
    // The title starts at 20 with length 2 and ends at 22; a pad byte at 23 puts the next word at
    // 24.
    std::memcpy(&v, dlog.data() + 24, 2);
    EXPECT_EQ(v, 0x280A) << "the positioning word after the padded title";
    Bytes str = {3, 'a', 'b', 'c'};
    EXPECT_TRUE(ResourceBigEndianToNative(FourCC("STR "), str.data(), str.size()));
    EXPECT_EQ(str, (Bytes{3, 'a', 'b', 'c'})) << "unstructured types pass unchanged";
}

TEST_F(ResourcesTest, AMalformedStructuredResourceIsRefusedNotDelivered)
{
    std::string path = (dir / "bad.rsrc").string();
    ASSERT_EQ(CreateResFileAtPath(path.c_str()), noErr);
    ResFileRefNum w = OpenResFileAtPath(path.c_str(), fsRdWrPerm);
    Handle good = NewHandleClear(8);
    AddResource(good, FourCC("RECT"), 1, nullptr);
    CloseResFile(w);
    // Cut the RECT's stored length to 6 bytes by editing the file.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Assumes the writer places the data area at offset 256. Byte 3 of the first entry's
    // big-endian length is its low byte, so the stored 8 becomes 6, too short for a RECT.
    f.seekp(256 + 3);
    f.put(6);
    f.close();
    ResFileRefNum r = OpenResFileAtPath(path.c_str(), fsRdPerm);
    ASSERT_GT(r, 0);
    EXPECT_EQ(Get1Resource(FourCC("RECT"), 1), nullptr);
    EXPECT_EQ(ResError(), mapReadErr);
}

// Hostile files: every case must be refused with mapReadErr, without a read outside the buffer, and
// leave the chain and the current file as they were.
TEST_F(ResourcesTest, HostileFilesAreRefusedAndChangeNothing)
{
    HandMade base;
    struct Case {
        const char* what;
        std::function<void(Bytes&, const HandMade&)> edit;
    };
    std::vector<Case> cases = {
        {"too short for a header", [](Bytes& b, const HandMade&) { b.resize(10); }},
        {"map offset past the end", [](Bytes& b, const HandMade&) { Put32(b, 4, 0x7FFFFFF0); }},
        {"map length past the end", [](Bytes& b, const HandMade&) { Put32(b, 12, uint32_t(b.size())); }},
        {"data length past the end", [](Bytes& b, const HandMade&) { Put32(b, 8, 0xFFFFFFFF); }},
        {"offset + length wraps 32 bits",
         [](Bytes& b, const HandMade&) {
             // 0xFFFFFFF0 + 0x20 overflows 32 bits to 0x10, which would pass a check done in
             // 32-bit arithmetic.
             Put32(b, 0, 0xFFFFFFF0);
             Put32(b, 8, 0x20);
         }},
        {"map too small", [](Bytes& b, const HandMade&) { Put32(b, 12, 20); }},
        {"data and map overlap",
         [](Bytes& b, const HandMade& m) { Put32(b, 8, uint32_t(m.mapOff - m.dataOff + 4)); }},
        {"map inside the header", [](Bytes& b, const HandMade&) { Put32(b, 4, 0); }},
        {"type list past the map", [](Bytes& b, const HandMade& m) { Put16(b, m.mapOff + 24, 0xFFF0); }},
        {"name list past the map", [](Bytes& b, const HandMade& m) { Put16(b, m.mapOff + 26, 0xFFF0); }},
        {"huge type count", [](Bytes& b, const HandMade& m) { Put16(b, m.typeList, 0x7FFE); }},
        {"huge reference count", [](Bytes& b, const HandMade& m) { Put16(b, m.typeList + 2 + 4, 0xFFFE); }},
        {"reference list past the map",
         [](Bytes& b, const HandMade& m) { Put16(b, m.typeList + 2 + 6, 0xFFF0); }},
        {"two types share one reference list",
         [](Bytes& b, const HandMade& m) { Put16(b, m.typeList + 2 + 8 + 6, 2 + 16); }},
        {"reference lists overlap by one entry",
         [](Bytes& b, const HandMade& m) { Put16(b, m.typeList + 2 + 8 + 6, 2 + 16 + 12); }},
        {"data offset past the data", [](Bytes& b, const HandMade& m) { b[m.refLists + 5] = 0x7F; }},
        {"data length past the data", [](Bytes& b, const HandMade& m) { Put32(b, m.dataOff, 0x10000); }},
        {"data length wraps 32 bits", [](Bytes& b, const HandMade& m) { Put32(b, m.dataOff, 0xFFFFFFFE); }},
        {"name offset past the map", [](Bytes& b, const HandMade& m) { Put16(b, m.refLists + 2, 0x4000); }},
        {"name longer than the map", [](Bytes& b, const HandMade& m) { b[m.names] = 200; }},
    };
    // A good file opened first lets each refusal be checked against an unchanged current and top
    // file.
    ResFileRefNum host = OpenResFileFromMemory(base.bytes.data(), base.bytes.size());
    ASSERT_GT(host, 0);
    for (auto& c : cases) {
        Bytes b = base.bytes;
        c.edit(b, base);
        Bytes exact(b); // no slack: ASan sees any read past the end
        ResFileRefNum r = OpenResFileFromMemory(exact.data(), exact.size());
        EXPECT_EQ(r, -1) << c.what;
        EXPECT_EQ(ResError(), mapReadErr) << c.what;
        EXPECT_EQ(CurResFile(), host) << c.what;
        EXPECT_EQ(GetTopResourceFile(), host) << c.what;
        // The same bytes must also be refused when opened from disk.
        std::string p = Write("hostile.rsrc", exact);
        EXPECT_EQ(OpenResFileAtPath(p.c_str(), fsRdPerm), -1) << c.what;
        EXPECT_EQ(CurResFile(), host) << c.what;
    }
    // Every truncation of a good file is refused or read safely.
    for (size_t n = 0; n < base.bytes.size(); ++n) {
        Bytes cut(base.bytes.begin(), base.bytes.begin() + long(n));
        ResFileRefNum r = OpenResFileFromMemory(cut.data(), cut.size());
        EXPECT_EQ(r, -1) << "length " << n;
    }
    EXPECT_EQ(OpenResFileAtPath((dir / "missing").c_str(), fsRdPerm), -1);
    EXPECT_EQ(ResError(), fnfErr);
    // A directory path must not open as a resource file.
    EXPECT_EQ(OpenResFileAtPath(dir.c_str(), fsRdPerm), -1) << "a folder is not a resource file";
    EXPECT_EQ(CurResFile(), host);
}

TEST_F(ResourcesTest, AnEmptyResourceFileOpensWithNothingInIt)
{
    std::string path = (dir / "empty.rsrc").string();
    ASSERT_EQ(CreateResFileAtPath(path.c_str()), noErr);
    ResFileRefNum r = OpenResFileAtPath(path.c_str(), fsRdPerm);
    ASSERT_GT(r, 0);
    // A newly created file holds a valid map with no types.
    EXPECT_EQ(Count1Types(), 0);
    EXPECT_EQ(Get1Resource(FourCC("DITL"), 128), nullptr);
}

namespace
{
// An AppleDouble sidecar with Finder information and a resource fork.
Bytes AppleDouble(const Bytes& fork, const char type[5], const char creator[5])
{
    // A 26-byte header (magic, version, filler, 2-byte entry count) followed by two 12-byte
    // descriptors, each holding entry ID, offset and length.
    Bytes b(26 + 24, 0);
    Put32(b, 0, 0x00051607);
    Put32(b, 4, 0x00020000);
    Put16(b, 24, 2);
    size_t finder = b.size();
    // Entry 9 is Finder info, 32 bytes, with file type at +0 and creator at +4.
    Put32(b, 26, 9);
    Put32(b, 30, uint32_t(finder));
    Put32(b, 34, 32);
    b.resize(finder + 32, 0);
    std::memcpy(b.data() + finder, type, 4);
    std::memcpy(b.data() + finder + 4, creator, 4);
    size_t forkAt = b.size();
    // Entry 2 is the resource fork, appended after the Finder info at offset 82.
    Put32(b, 38, 2);
    Put32(b, 42, uint32_t(forkAt));
    Put32(b, 46, uint32_t(fork.size()));
    b.insert(b.end(), fork.begin(), fork.end());
    return b;
}
} // namespace

TEST_F(ResourcesTest, TheResourceForkOfAnAppleDoubleFileOpensThroughItsSidecar)
{
    HandMade m;
    std::string data = Write("take.sd2", Bytes(100, 0x55));
    // The sidecar is "._" plus the data file's name, in the same directory. The data file's own
    // bytes play no part.
    Write("._take.sd2", AppleDouble(m.bytes, "Sd2f", "Sd2a"));
    OSType type = 0, creator = 0;
    ASSERT_EQ(GetFinderTypeOfPath(data.c_str(), &type, &creator), noErr);
    EXPECT_EQ(type, FourCC("Sd2f"));
    EXPECT_EQ(creator, FourCC("Sd2a"));

    ResFileRefNum r = OpenAppleDoubleResFile(data.c_str());
    ASSERT_GT(r, 0) << ResError();
    EXPECT_NE(Get1Resource(FourCC("STR "), 128), nullptr);
    char path[kSolvanePathMax];
    ASSERT_EQ(GetResFilePath(r, path, sizeof path), noErr);
    // The reported path is the data file, not the sidecar.
    EXPECT_STREQ(path, data.c_str()) << "the file control block names the data file";
    CloseResFile(r);

    FSSpec spec;
    ASSERT_EQ(FSPathMakeFSSpec(data.c_str(), &spec), noErr);
    ResFileRefNum viaSpec = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_GT(viaSpec, 0) << "FSpOpenResFile takes the fork from the sidecar";
    FSSpec back;
    ASSERT_EQ(FSSpecFromRefNum(viaSpec, &back), noErr);
    EXPECT_EQ(std::memcmp(&back, &spec, sizeof spec), 0);
    CloseResFile(viaSpec);
    // Write permission is refused for a fork read from a sidecar.
    EXPECT_EQ(FSpOpenResFile(&spec, fsRdWrPerm), -1) << "forks in sidecars are read-only";

    std::string plain = Write("plain.wav", Bytes(100, 1));
    EXPECT_EQ(OpenAppleDoubleResFile(plain.c_str()), -1);
    EXPECT_EQ(ResError(), fnfErr);
    ASSERT_EQ(GetFinderTypeOfPath(plain.c_str(), &type, nullptr), noErr);
    // With no sidecar the call still succeeds and reports type 0. Only a missing data file gives
    // fnfErr.
    EXPECT_EQ(type, 0u) << "no sidecar: no Finder type";
    EXPECT_EQ(GetFinderTypeOfPath((dir / "nothing").c_str(), &type, nullptr), fnfErr);
}

TEST_F(ResourcesTest, HostileSidecarsAreRefused)
{
    HandMade m;
    Bytes good = AppleDouble(m.bytes, "Sd2f", "Sd2a");
    struct Case {
        const char* what;
        std::function<void(Bytes&)> edit;
        OSErr err;
    } cases[] = {
        {"bad magic", [](Bytes& b) { b[3] = 0; }, mapReadErr},
        {"entry count past the end", [](Bytes& b) { Put16(b, 24, 0xFFFF); }, mapReadErr},
        {"fork offset past the end", [](Bytes& b) { Put32(b, 42, 0xFFFFFF00); }, mapReadErr},
        {"fork length wraps", [](Bytes& b) { Put32(b, 46, 0xFFFFFFFF); }, mapReadErr},
        {"no fork entry", [](Bytes& b) { Put32(b, 38, 7); }, eofErr},
        {"empty fork", [](Bytes& b) { Put32(b, 46, 0); }, eofErr},
        {"fork shorter than its map", [](Bytes& b) { Put32(b, 46, 40); }, mapReadErr},
        {"truncated header", [](Bytes& b) { b.resize(20); }, mapReadErr},
    };
    // A 4-byte data file; each case rewrites only its sidecar.
    std::string data = Write("t.sd2", Bytes(4, 0));
    for (auto& c : cases) {
        Bytes b = good;
        c.edit(b);
        Write("._t.sd2", b);
        EXPECT_EQ(OpenAppleDoubleResFile(data.c_str()), -1) << c.what;
        EXPECT_EQ(ResError(), c.err) << c.what;
        // Nothing is open in this test, so a refusal must leave no current file.
        EXPECT_EQ(CurResFile(), 0) << c.what;
        OSType type = 1;
        // Finder-type lookup still reports noErr for every sidecar in this table, even those the
        // fork open refuses.
        EXPECT_EQ(GetFinderTypeOfPath(data.c_str(), &type, nullptr), noErr);
    }
}
