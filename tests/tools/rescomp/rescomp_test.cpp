/*
 * Runs the rescomp tool as a child process on resource source text and checks the results in two
 * ways. A successful build is opened with the resource manager, and its resources are read back
 * byte by byte at fixed offsets. A faulty source must make the tool exit with status 1, name the
 * offending line in its merged output, and leave no output file. Each test works in a temporary
 * directory named after the process ID. SetUp creates it, and TearDown removes it after closing
 * every resource file still open.
 */
#include "platform/toolbox/Memory.h"
#include "platform/toolbox/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace
{

// Both paths come from directories the build defines, so the tool must already be built before
// these tests run.
const std::string kTool = std::string(SOLVANE_BINARY_DIR) + "/tools/rescomp/rescomp";
const std::string kHere = std::string(SOLVANE_SOURCE_DIR) + "/tests/tools/rescomp";

struct ToolRun {
    int status;
    std::string output;
};

ToolRun Rescomp(const std::string& args)
{
    // Appending 2>&1 folds standard error into the captured text, so error messages can be
    // searched for in output.
    std::string cmd = kTool + " " + args + " 2>&1";
    ToolRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    // fgets takes at most 511 characters per call, so a longer line arrives in several pieces that
    // are appended in order.
    while (fgets(buf, sizeof buf, p))
        r.output += buf;
    int st = pclose(p);
    // The status stays -1 when popen fails or when the child does not end through a normal exit.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Reads two bytes at an offset in the host's byte order; memcpy lets the offset be odd or
// unaligned.
int16_t I16(Handle h, size_t at)
{
    int16_t v;
    std::memcpy(&v, *h + at, 2);
    return v;
}

class RescompTest : public ::testing::Test
{
protected:
    // The process ID in the name keeps concurrent runs of the test binary from sharing one
    // directory.
    fs::path dir = fs::temp_directory_path() / ("solvane-rescomp-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override
    {
        // Closing from the top of the chain until none is left covers tests that stopped early on
        // a failed ASSERT.
        while (GetTopResourceFile())
            CloseResFile(GetTopResourceFile());
        fs::remove_all(dir);
    }
    std::string Source(const std::string& text)
    {
        std::string p = (dir / "in.restext").string();
        // The temporary stream is flushed and closed at the end of this statement, before the tool
        // reads the file; every call overwrites the same in.restext.
        std::ofstream(p) << text;
        return p;
    }
};

} // namespace

TEST_F(RescompTest, EveryLayoutFormReadsBackAsTheEditorsExpect)
{
    std::string out = (dir / "layout.rsrc").string();
    ToolRun r = Rescomp("-o " + out + " " + kHere + "/layout.restext");
    ASSERT_EQ(r.status, 0) << r.output;
    ResFileRefNum ref = OpenResFileAtPath(out.c_str(), fsRdPerm);
    ASSERT_GT(ref, 0);

    Handle dlog = Get1Resource(FourCC("DLOG"), 1000);
    ASSERT_NE(dlog, nullptr);
    // The DLOG starts with its bounds rect (8 bytes), then holds procID at 8, the visible byte at
    // 10, refCon at 14, the item list ID at 18 and the title as a length byte plus characters at
    // 20.
    const Rect* bounds = reinterpret_cast<const Rect*>(*dlog);
    EXPECT_EQ(bounds->top, 40);
    EXPECT_EQ(bounds->right, 460);
    EXPECT_EQ(I16(dlog, 8), 4) << "procID";
    EXPECT_EQ((*dlog)[10], 1) << "visible";
    int32_t refCon;
    std::memcpy(&refCon, *dlog + 14, 4);
    EXPECT_EQ(refCon, -2);
    EXPECT_EQ(I16(dlog, 18), 1000) << "the item list defaults to the DLOG's own ID";
    EXPECT_EQ(std::string(*dlog + 21, size_t((*dlog)[20])), "Drennic");
    Str255 name;
    GetResInfo(dlog, nullptr, nullptr, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Main");

    // Walk the DITL the way the panel does: count - 1, then items of 14 + n bytes rounded up to even.
    Handle ditl = Get1Resource(FourCC("DITL"), 1000);
    ASSERT_NE(ditl, nullptr);
    // The count is stored minus one, so 5 here means six items and the loop below runs while i <=
    // count.
    EXPECT_EQ(I16(ditl, 0), 5);
    struct Item {
        int type;
        Rect rect;
        std::string data;
    };
    std::vector<Item> items;
    size_t at = 2;
    for (int i = 0; i <= I16(ditl, 0); ++i) {
        ASSERT_LE(at + 14, size_t(GetHandleSize(ditl)));
        Item it;
        std::memcpy(&it.rect, *ditl + at + 4, 8);
        it.type = uint8_t((*ditl)[at + 12]);
        size_t n = uint8_t((*ditl)[at + 13]);
        it.data.assign(*ditl + at + 14, n);
        items.push_back(it);
        // Worked case: "KCOdd" has n = 5, so an item starting at an even offset advances by 19 to
        // an odd offset, and the next line adds 1; "OK" advances by 16 and stays even.
        at += 14 + n;
        at += at & 1;
    }
    EXPECT_EQ(at, size_t(GetHandleSize(ditl))) << "the walk ends exactly at the end";
    EXPECT_EQ(items[0].type, 8);
    EXPECT_EQ(items[0].data, "KCPellan,12,6001,3,4");
    EXPECT_EQ(items[0].rect.bottom, 30);
    EXPECT_EQ(items[1].data, "KCOdd");
    EXPECT_EQ(items[2].type, 4);
    EXPECT_EQ(items[2].data, "OK");
    EXPECT_EQ(items[3].type, 64);
    int16_t pict;
    // The picture item's data holds a two-byte ID, copied out because the string's bytes need not
    // be aligned.
    std::memcpy(&pict, items[3].data.data(), 2);
    EXPECT_EQ(pict, 5000);
    EXPECT_EQ(items[4].type, 128) << "a disabled user item";
    EXPECT_EQ(items[4].rect.right, 420);
    EXPECT_EQ(items[5].type, 16);
    EXPECT_EQ(items[5].data, "Caf\x8e \x8e") << "text is stored in Mac Roman";

    Handle empty = Get1Resource(FourCC("DITL"), 1001);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(I16(empty, 0), -1) << "an empty list counts 0xFFFF";

    Handle menu = Get1Resource(FourCC("MENU"), 5110);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(I16(menu, 0), 5110);
    uint32_t enable;
    // The enable flags at offset 10 give bit 0 to the menu and bit n to item n, so 0x13 leaves
    // items 2 and 3 disabled.
    std::memcpy(&enable, *menu + 10, 4);
    EXPECT_EQ(enable, 0x1u | 0x2u | 0x10u) << "menu, item 1 and item 4 enabled";
    // The title follows at 14; each item after it is a length-prefixed name followed by four
    // bytes.
    const char* m = *menu + 14;
    EXPECT_EQ(std::string(m + 1, size_t(m[0])), "Pitch grid");
    m += 1 + m[0];
    EXPECT_EQ(std::string(m + 1, size_t(m[0])), "Chromatic");
    m += 1 + m[0];
    EXPECT_EQ(m[1], 'C');
    EXPECT_EQ(m[2], 0x12);
    // Skips Chromatic's four bytes; the next line then steps over a whole item (name plus four
    // bytes) without checking it.
    m += 4;
    m += 1 + m[0] + 4;
    EXPECT_EQ(std::string(m + 1, size_t(m[0])), "-");
    m += 1 + m[0] + 4;
    EXPECT_EQ(std::string(m + 1, size_t(m[0])), "Minor");
    // The style is the last of the four bytes that follow Minor's name.
    EXPECT_EQ(m[1 + m[0] + 3], 1) << "style of Minor";
    m += 1 + m[0] + 4;
    EXPECT_EQ(*m, 0) << "the item list ends with a zero byte";

    Handle rect = Get1Resource(FourCC("RECT"), 128);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(reinterpret_cast<const Rect*>(*rect)->left, 20);
    Handle str = Get1Resource(FourCC("STR "), 1001);
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(std::string(*str + 1, size_t((*str)[0])), "48000.000000");
    Handle named = Get1Resource(FourCC("STR "), 1002);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(*named + 1, size_t((*named)[0])), "2");
    Handle list = Get1Resource(FourCC("STR#"), 300);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(I16(list, 0), 3);
    Handle snd = Get1Resource(FourCC("snd "), 128);
    ASSERT_NE(snd, nullptr);
    EXPECT_EQ(GetHandleSize(snd), 5);
    EXPECT_EQ(uint8_t((*snd)[3]), 0xFF) << "raw data is not flipped";
    Handle file = Get1Resource(FourCC("TEXT"), 1);
    ASSERT_NE(file, nullptr);
    // Giving the length as 9 keeps the embedded zero byte in the expected string.
    EXPECT_EQ(std::string(*file, size_t(GetHandleSize(file))), std::string("raw\0bytes", 9));
}

TEST_F(RescompTest, MistakesAreReportedWithTheirLineAndNothingIsWritten)
{
    struct Row {
        const char* what;
        const char* text;
        const char* message;
    } rows[] = {
        {"unknown kind", "RECX 1 0 0 0 0\n", ":1: unknown resource kind"},
        {"missing end", "DITL 1\n text 0 0 1 1 \"a\"\n", ":1: no \"end\""},
        {"number too big", "RECT 1 0 0 0 70000\n", ":1: rectangle out of range"},
        {"duplicate", "STR 1 \"a\"\n\nSTR 1 \"b\"\n", ":3: the same type and ID"},
        {"unknown item", "DITL 1\n  slider 0 0 1 1\nend\n", ":2: unknown item kind"},
        {"not Mac Roman", "STR 1 \"\xe6\x97\xa5\"\n", ":1: a character Mac Roman lacks"},
        {"bad escape", "STR 1 \"\\q\"\n", ":1: unknown escape"},
        {"unterminated", "STR 1 \"abc\n", ":1: unterminated string"},
        {"DLOG without bounds", "DLOG 1\n title \"x\"\nend\n", ":1: a DLOG needs bounds"},
        {"menu without title", "MENU 1\n item \"a\"\nend\n", ":1: a MENU starts with its title"},
        {"odd hex", "data 'abcd' 1\n 0a0\nend\n", ":2: an odd number"},
        {"bad type", "data 'ab' 1\nend\n", ":1: a type is four characters"},
        {"trailing", "RECT 1 0 0 0 0 5\n", ":1: unexpected text"},
        {"text too long",
         "STR 1 \""
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "0123456789012345678901234567890123456789012345678901234567890123456789\"\n",
         ":1: text longer than 255"},
        {"missing file", "file 'TEXT' 1 \"nope.bin\"\n", ":1: cannot read nope.bin"},
    };
    // All rows share out.rsrc and it is never deleted between them, so one row that leaves a file
    // behind makes every later row fail its exists check too.
    for (auto& r : rows) {
        std::string in = Source(r.text);
        std::string out = (dir / "out.rsrc").string();
        ToolRun run = Rescomp("-o " + out + " " + in);
        EXPECT_EQ(run.status, 1) << r.what;
        EXPECT_NE(run.output.find(r.message), std::string::npos) << r.what << ": " << run.output;
        EXPECT_FALSE(fs::exists(out)) << r.what;
    }
    // Running with no arguments must exit with 2, which keeps usage errors apart from the status 1
    // for source mistakes.
    EXPECT_EQ(Rescomp("").status, 2);
}

TEST_F(RescompTest, AResourceOfABaseFileGivesWayToALaterOneOfTheSameTypeAndID)
{
    const std::string base = (dir / "base.restext").string();
    std::ofstream(base) << "STR 1 \"shared\"\nSTR 2 \"kept\"\n";
    const std::string own = Source("STR 1 \"own\"\n");
    const std::string out = (dir / "merged.rsrc").string();
    // The base holds STR 1 and STR 2 and the input holds only STR 1, so the merge should take STR
    // 1 from the input and STR 2 from the base.
    ToolRun r = Rescomp("-o " + out + " --base " + base + " " + own);
    ASSERT_EQ(r.status, 0) << r.output;
    ResFileRefNum ref = OpenResFileAtPath(out.c_str(), fsRdPerm);
    ASSERT_GT(ref, 0);
    Handle one = Get1Resource(FourCC("STR "), 1);
    Handle two = Get1Resource(FourCC("STR "), 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::string(*one + 1, size_t((*one)[0])), "own");
    EXPECT_EQ(std::string(*two + 1, size_t((*two)[0])), "kept");
    CloseResFile(ref);
    // Two base files, or a base after the input, still may not name the same resource twice.
    EXPECT_EQ(Rescomp("-o " + out + " --base " + base + " --base " + base).status, 1);
    EXPECT_EQ(Rescomp("-o " + out + " " + own + " --base " + base).status, 1);
}
