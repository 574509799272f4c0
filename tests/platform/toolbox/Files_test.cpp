/*
 * Exercises the file layer that maps host paths onto Mac-style specs. An FSSpec holds a volume
 * number, a parent directory ID and a length-prefixed name, while an FSRef holds a host path.
 * Paths convert to specs and back, and one folder reached by two spellings of its path gets the
 * same directory ID. Bad paths, names and specs fail with a specific OSErr instead of being cut
 * short. Each test works in a fresh folder under the system temp directory, which the fixture
 * deletes afterwards.
 */
#include "platform/toolbox/Files.h"

#include "platform/toolbox/Memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{

class FilesTest : public ::testing::Test
{
protected:
    fs::path dir;
    void SetUp() override
    {
        // The process ID in the name keeps concurrent test processes apart; remove_all first
        // clears whatever an earlier run with the same ID left behind.
        dir = fs::temp_directory_path() / ("solvane-files-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

// Copies a spec's name out as a std::string: name[0] is the length and the bytes follow it, so no
// terminator is read.
std::string Name(const FSSpec& s)
{
    return std::string(reinterpret_cast<const char*>(s.name + 1), s.name[0]);
}

} // namespace

TEST_F(FilesTest, PathsAndSpecsConvertBothWays)
{
    std::string file = (dir / "take one.aif").string();
    std::ofstream(file) << "x";
    FSSpec spec;
    ASSERT_EQ(FSPathMakeFSSpec(file.c_str(), &spec), noErr);
    EXPECT_EQ(spec.vRefNum, kSolvaneVolume);
    EXPECT_EQ(Name(spec), "take one.aif");
    char path[kSolvanePathMax];
    ASSERT_EQ(FSpMakePath(&spec, path, sizeof path), noErr);
    EXPECT_EQ(std::string(path), file);

    FSSpec again;
    // The dot segments are folded away before the lookup, so this spelling yields a byte-identical
    // spec.
    ASSERT_EQ(FSPathMakeFSSpec((dir.string() + "/./sub/../take one.aif").c_str(), &again), noErr);
    EXPECT_EQ(std::memcmp(&again, &spec, sizeof spec), 0) << "the same folder keeps its directory ID";

    ASSERT_EQ(GetDirectoryPath(spec.parID, path, sizeof path), noErr);
    EXPECT_EQ(std::string(path), dir.string());
    FSSpec viaDir;
    // The leading \x0c is the Pascal length byte, 12, which is the length of "take one.aif".
    ASSERT_EQ(FSMakeFSSpec(kSolvaneVolume, spec.parID, (const unsigned char*)"\x0ctake one.aif", &viaDir),
              noErr);
    EXPECT_EQ(std::memcmp(&viaDir, &spec, sizeof spec), 0);
    EXPECT_EQ(FSMakeFSSpec(kSolvaneVolume, spec.parID, (const unsigned char*)"\x07new.aif", &viaDir), fnfErr);
    EXPECT_EQ(Name(viaDir), "new.aif") << "a missing file in an existing folder still gets its spec";

    FSSpec folder;
    ASSERT_EQ(FSMakeFSSpec(kSolvaneVolume, spec.parID, (const unsigned char*)"", &folder), noErr);
    EXPECT_EQ(Name(folder), dir.filename().string()) << "an empty name names the folder itself";
    FSSpec root;
    ASSERT_EQ(FSPathMakeFSSpec("/", &root), noErr);
    ASSERT_EQ(FSpMakePath(&root, path, sizeof path), noErr);
    EXPECT_STREQ(path, "/");
}

TEST_F(FilesTest, BadSpecsAndPathsFailAndNothingIsCut)
{
    struct Row {
        const char* what;
        std::string path;
        OSErr err;
    } rows[] = {
        {"relative", "take.aif", paramErr},
        {"empty", "", paramErr},
        {"missing folder", dir.string() + "/nope/take.aif", dirNFErr},
        {"leaf over 63 bytes", dir.string() + "/" + std::string(64, 'a'), bdNamErr},
        {"path of 1024 bytes", "/" + std::string(1023, 'a'), paramErr},
        {"not Mac Roman", dir.string() + "/\xe6\x97\xa5.aif", bdNamErr},
        {"broken UTF-8", dir.string() + "/\xff.aif", bdNamErr},
    };
    // Each row must fail with its own error code, so the test checks the kind of failure and not
    // just that one happened.
    for (auto& r : rows) {
        FSSpec spec;
        EXPECT_EQ(FSPathMakeFSSpec(r.path.c_str(), &spec), r.err) << r.what;
    }

    FSSpec spec;
    // fnfErr is expected because a.aif is never created, yet the spec is still filled in and
    // usable for the conversion below.
    ASSERT_EQ(FSPathMakeFSSpec((dir / "a.aif").c_str(), &spec), fnfErr);
    char small[8];
    EXPECT_EQ(FSpMakePath(&spec, small, sizeof small), bdNamErr)
        << "a path that does not fit is refused, not cut";

    // A folder path near the limit plus a name that takes it over.
    fs::path deep = dir;
    // Appends 40-character folders until the path reaches 1000 bytes, so a slash and the 63-byte
    // name below bring it to at least 1064 bytes, past the 1024-byte path the table above refuses.
    while (deep.string().size() < 1000)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    FSSpec near;
    ASSERT_EQ(FSPathMakeFSSpec(deep.c_str(), &near), noErr);
    SInt32 deepID = 0;
    ASSERT_EQ(GetDirectoryID(deep.c_str(), &deepID), noErr);
    std::string longName(63, 'n');
    Str255 pname;
    // 63 is the longest leaf the table accepts, so only the total path length can cause this
    // failure.
    pname[0] = 63;
    std::memcpy(pname + 1, longName.data(), 63);
    FSSpec over;
    EXPECT_EQ(FSMakeFSSpec(kSolvaneVolume, deepID, pname, &over), bdNamErr);

    FSSpec hostile{};
    hostile.vRefNum = kSolvaneVolume;
    hostile.parID = spec.parID;
    // Length 2 followed by "..": only the name is at fault here, since parID is a real folder.
    std::memcpy(hostile.name, "\x02..", 3);
    char path[kSolvanePathMax];
    EXPECT_EQ(FSpMakePath(&hostile, path, sizeof path), bdNamErr)
        << "a stored name cannot climb out of its folder";
    // A name with an embedded NUL byte, which would end a host path early.
    std::memcpy(hostile.name,
                "\x03"
                "a\0b",
                4);
    EXPECT_EQ(FSpMakePath(&hostile, path, sizeof path), bdNamErr);
    hostile.parID = 99999;
    std::memcpy(hostile.name,
                "\x01"
                "a",
                2);
    // 99999 is a directory ID that no lookup in this test produced, so the folder cannot be found.
    EXPECT_EQ(FSpMakePath(&hostile, path, sizeof path), dirNFErr);
    hostile.vRefNum = 7;
    // With both the volume and the folder bad the result is nsvErr, so the volume is checked
    // before the directory ID.
    EXPECT_EQ(FSpMakePath(&hostile, path, sizeof path), nsvErr);
}

TEST_F(FilesTest, NamesAreMacRomanWithColonAndSlashSwapped)
{
    std::string file = (dir / "Caf\xc3\xa9 a:b").string(); // "Café a:b"
    std::ofstream(file) << "x";
    FSSpec spec;
    ASSERT_EQ(FSPathMakeFSSpec(file.c_str(), &spec), noErr);
    EXPECT_EQ(Name(spec), "Caf\x8e a/b");
    char path[kSolvanePathMax];
    ASSERT_EQ(FSpMakePath(&spec, path, sizeof path), noErr);
    EXPECT_EQ(std::string(path), file);
}

TEST_F(FilesTest, CatalogInformationAndRefs)
{
    fs::create_directories(dir / "folder");
    std::string file = (dir / "folder" / "f.bin").string();
    std::ofstream(file) << "12345";
    FSRef ref;
    // Starts true so the check below proves the call wrote false.
    Boolean isDir = true;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, &isDir), noErr);
    EXPECT_FALSE(isDir);
    FSCatalogInfo info;
    FSSpec spec;
    FSRef parent;
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoDataSizes | kFSCatInfoParentDirID, &info,
                               nullptr, &spec, &parent),
              noErr);
    EXPECT_EQ(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_EQ(info.dataLogicalSize, 5u);
    // The catalog parent ID and the spec's parID agree for the same file.
    EXPECT_EQ(info.parentDirID, SInt32(spec.parID));
    EXPECT_EQ(std::string(parent.path), (dir / "folder").string());
    ASSERT_EQ(
        FSGetCatalogInfo(&parent, kFSCatInfoNodeFlags | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr),
        noErr);
    EXPECT_NE(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_EQ(info.nodeID, SInt32(spec.parID)) << "a folder's node ID is its directory ID";

    FSRef viaSpec;
    ASSERT_EQ(FSpMakeFSRef(&spec, &viaSpec), noErr);
    EXPECT_STREQ(viaSpec.path, file.c_str());
    UInt8 out[6];
    // Six bytes cannot hold the full path and its terminator, so the call refuses instead of
    // truncating.
    EXPECT_EQ(FSRefMakePath(&viaSpec, out, sizeof out), bdNamErr);
    // The isDir out-parameter may be null.
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((dir / "none").c_str()), &ref, nullptr), fnfErr);

    FInfo finfo;
    ASSERT_EQ(FSpGetFInfo(&spec, &finfo), noErr);
    // A plain file written by the test reports fdType 0.
    EXPECT_EQ(finfo.fdType, 0u);

    AliasHandle alias = nullptr;
    ASSERT_EQ(NewAlias(nullptr, &spec, &alias), noErr);
    // The alias handle is exactly one FSSpec in size.
    EXPECT_EQ(GetHandleSize(alias), Size(sizeof(FSSpec)));
    DisposeHandle(alias);
    // -1 names no open fork, so rfNumErr comes back.
    EXPECT_EQ(FSSpecFromRefNum(-1, &spec), rfNumErr);
}
