/*
 * Exercises CFile, a wrapper that holds a path, against real files built in a TempDir; its Open,
 * CreateFile, ReadBytes and WriteBytes return OSErr codes. The tests cover extension parsing,
 * CreateFile's refusal to overwrite, the error Open picks for each kind of bad path, offset-based
 * transfers that report short counts, and the static and member existence checks. Transfers return
 * fnOpnErr before a successful Open and again after Close.
 */
#include "plugins/drennic/files/CFile.h"

#include "SoundFileFixtures.h"

#include <gtest/gtest.h>

using fixtures::TempDir;

TEST(CFile, ExtensionIsTheTextAfterTheLastDotOfTheLastComponent)
{
    // Each row pairs a path with its expected extension. A dot in a folder name, a trailing dot,
    // no dot and an empty path all give an empty string. Only the text after the final dot counts,
    // so "take.aif.AIFF" yields "AIFF" with its case kept.
    const struct {
        const char* path;
        const char* extension;
    } rows[] = {
        {"/tmp/take.wav", "wav"},    {"/tmp/take.aif.AIFF", "AIFF"},
        {"/tmp/my.folder/take", ""}, {"take", ""},
        {"/tmp/take.", ""},          {"", ""},
    };
    for (const auto& row : rows) {
        CFile f(row.path);
        EXPECT_EQ(f.GetExtension(), row.extension) << row.path;
    }
}

TEST(CFile, CreateOnAnExistingFileReportsDuplicateAndLeavesItUntouched)
{
    TempDir dir;
    std::string path = dir / "keep.aif";
    fixtures::WriteFile(path, {1, 2, 3, 4, 5});
    CFile f(path);
    // Comparing the five bytes afterwards proves CreateFile neither truncated nor rewrote the
    // existing file.
    EXPECT_EQ(f.CreateFile(511), dupFNErr);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(fixtures::ReadFile(path), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(CFile, OpenReturnsTheRealError)
{
    TempDir dir;
    EXPECT_EQ(CFile("").Open(), fnfErr);
    EXPECT_EQ(CFile(dir / "missing.wav").Open(), fnfErr);
    EXPECT_EQ(CFile(dir.path()).Open(), fnfErr); // a folder is no file
    EXPECT_EQ(CFile(dir / "no-folder/x.wav").Open(), fnfErr);
    // Paths beyond 1024 bytes fail; they are never cut.
    std::string longPath = dir.path() + "/" + std::string(1100, 'a');
    EXPECT_EQ(CFile(longPath).Open(), bdNamErr);
    // Passing the length 8 keeps the embedded NUL inside the string, so Open sees a zero byte in
    // the middle of the path instead of a path cut short at it.
    EXPECT_EQ(CFile(std::string("/tmp/a\0b", 8)).Open(), bdNamErr);
    // Root ignores permission bits, so the permErr case runs only for other users.
    if (::geteuid() != 0) {
        std::string locked = dir / "locked.wav";
        fixtures::WriteFile(locked, {0});
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        EXPECT_EQ(CFile(locked).Open(), permErr);
    }
}

TEST(CFile, TransfersReportShortCountsAndClosedFiles)
{
    TempDir dir;
    std::string path = dir / "data.bin";
    {
        CFile w(path);
        ASSERT_EQ(w.CreateFile(511), noErr);
        uint8_t bytes[6] = {10, 11, 12, 13, 14, 15};
        // The second write at offset 2 replaces 12 and 13 without growing the file. That is why
        // Length reports 6 and a read from offset 1 sees 11, 20, 21.
        EXPECT_EQ(w.WriteBytes(6, 0, bytes), noErr);
        uint8_t two[2] = {20, 21};
        EXPECT_EQ(w.WriteBytes(2, 2, two), noErr);
    }
    CFile r(path);
    uint8_t buffer[8] = {};
    UInt32 count = 4;
    EXPECT_EQ(r.ReadBytes(count, 0, buffer), fnOpnErr);
    EXPECT_EQ(r.WriteBytes(1, 0, buffer), fnOpnErr);
    ASSERT_EQ(r.Open(), noErr);
    EXPECT_EQ(r.Length(), 6);
    count = 4;
    EXPECT_EQ(r.ReadBytes(count, 1, buffer), noErr);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer[0], 11);
    EXPECT_EQ(buffer[1], 20);
    EXPECT_EQ(buffer[2], 21);
    count = 8;
    // Reading 8 bytes from offset 4 of a 6-byte file delivers the 2 remaining bytes, lowers count
    // to 2 and returns eofErr.
    EXPECT_EQ(r.ReadBytes(count, 4, buffer), eofErr);
    EXPECT_EQ(count, 2u);
    count = 4;
    // An offset of 2^40, far past the end, gives eofErr with a count of 0.
    EXPECT_EQ(r.ReadBytes(count, UInt64(1) << 40, buffer), eofErr);
    EXPECT_EQ(count, 0u);
    r.Close();
    EXPECT_FALSE(r.IsOpen());
    count = 1;
    // This overload takes no offset; after Close it still reports fnOpnErr.
    EXPECT_EQ(r.ReadBytes(count, buffer), fnOpnErr);
}

TEST(CFile, ExistsAndNames)
{
    TempDir dir;
    std::string path = dir / "x.wav";
    EXPECT_FALSE(CFile::Exists(path));
    fixtures::WriteFile(path, {0});
    EXPECT_TRUE(CFile::Exists(path));
    CFile f(path);
    EXPECT_TRUE(f.Exists());
    std::string s;
    EXPECT_EQ(f.GetName(s), noErr);
    EXPECT_EQ(s, path);
    EXPECT_EQ(f.GetPath(s), noErr);
    // A default-constructed CFile has no path, so GetPath answers fnfErr.
    EXPECT_EQ(CFile().GetPath(s), fnfErr);
}
