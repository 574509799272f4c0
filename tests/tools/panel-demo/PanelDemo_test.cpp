// solvane-panel-demo as the demo script runs it: the toolkit panel written as a PNG, with parameters
// set, a sound rendered first, its menu or its about window open; and its answers to bad arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

const std::string kTool = std::string(SOLVANE_BINARY_DIR) + "/tools/panel-demo/solvane-panel-demo";

int RunDemo(const std::string& args)
{
    const int st = std::system((kTool + " " + args + " > /dev/null 2>&1").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct Said {
    int status = -1;
    std::string err;
};

// The demo's exit status and what it wrote to standard error.
Said RunDemoSaying(const std::string& args, const fs::path& errFile)
{
    const int st = std::system((kTool + " " + args + " > /dev/null 2> " + errFile.string()).c_str());
    Said said;
    said.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(errFile);
    said.err.assign(std::istreambuf_iterator<char>(in), {});
    return said;
}

struct Png {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<char> bytes;
};

Png ReadPng(const fs::path& path)
{
    Png p;
    std::ifstream in(path, std::ios::binary);
    p.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (p.bytes.size() < 24 || std::string(p.bytes.data() + 1, 3) != "PNG") return p;
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(p.bytes[at])) << 24 | uint32_t(uint8_t(p.bytes[at + 1])) << 16 |
               uint32_t(uint8_t(p.bytes[at + 2])) << 8 | uint32_t(uint8_t(p.bytes[at + 3]));
    };
    p.width = be32(16);
    p.height = be32(20);
    p.ok = true;
    return p;
}

class PanelDemo : public ::testing::Test
{
protected:
    fs::path dir = fs::temp_directory_path() / ("panel-demo-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string Out(const char* name) const { return (dir / name).string(); }
};

TEST_F(PanelDemo, WritesTheToolkitPanelItsMenuAndItsAboutWindow)
{
    const std::string wav = Out("signal.wav");
    {
        // A short stereo 16-bit WAV of a square wave.
        std::ofstream f(wav, std::ios::binary);
        const uint32_t frames = 4800, bytes = frames * 4;
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f.write("RIFF", 4);
        u32(36 + bytes);
        f.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(2);
        u32(48000);
        u32(48000 * 4);
        u16(4);
        u16(16);
        f.write("data", 4);
        u32(bytes);
        for (uint32_t i = 0; i < frames * 2; ++i)
            u16((i / 100) % 2 ? 8000 : uint16_t(-8000));
    }
    ASSERT_EQ(RunDemo("toolkit --out " + Out("panel.png") + " --set Drive=6.5 --set Steps=7 --render " + wav),
              0);
    ASSERT_EQ(RunDemo("toolkit --out " + Out("menu.png") + " --menu --set Drive=6.5 --set Steps=7"), 0);
    ASSERT_EQ(RunDemo("toolkit --out " + Out("about.png") + " --about"), 0);
    const Png panel = ReadPng(Out("panel.png")), menu = ReadPng(Out("menu.png")),
              about = ReadPng(Out("about.png"));
    ASSERT_TRUE(panel.ok && menu.ok && about.ok);
    EXPECT_GE(panel.width, 460u + 32u) << "the panel's window with a margin";
    EXPECT_GE(panel.height, 280u + 32u);
    EXPECT_NE(panel.bytes, menu.bytes) << "the open menu shows";
    EXPECT_NE(panel.bytes, about.bytes);
}

TEST_F(PanelDemo, BadArgumentsAreRefused)
{
    struct Row {
        const char* what;
        std::string args;
        int status;
    };
    const Row rows[] = {
        {"no output", "toolkit", 2},
        {"no such panel", "nosuch --out " + Out("x.png"), 2},
        {"a name with a path", "../toolkit --out " + Out("x.png"), 2},
        {"no such parameter", "toolkit --out " + Out("x.png") + " --set Nope=1", 2},
        {"a value that is no number", "toolkit --out " + Out("x.png") + " --set Drive=loud", 2},
        {"an unknown option", "toolkit --out " + Out("x.png") + " --colour red", 2},
        {"a sound file that cannot be read", "toolkit --out " + Out("x.png") + " --render " + Out("none.wav"),
         1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RunDemo(row.args), row.status) << row.what;
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

// A value the parameter would silently ignore is refused with the parameter's range; the ends of the
// range themselves are taken. Drive is a float from 0 to 10, Steps a whole number from 0 to 10, Position
// a float from 1 to 286.
TEST_F(PanelDemo, AValueOutsideTheParametersRangeIsRefusedWithTheRange)
{
    struct Row {
        const char* set;
        const char* said; // null: taken
    };
    const Row rows[] = {
        {"Drive=10.5", "Drive: 10.5 is outside its range 0..10"},
        {"Drive=-0.001", "Drive: -0.001 is outside its range 0..10"},
        {"Drive=1e300", "Drive: 1e300 is outside its range 0..10"},
        {"Drive=nan", "Drive: nan is outside its range 0..10"},
        {"Drive=inf", "Drive: inf is outside its range 0..10"},
        {"Steps=11", "Steps: 11 is outside its range 0..10"},
        {"Steps=-1", "Steps: -1 is outside its range 0..10"},
        {"Steps=4294967296", "Steps: 4294967296 is outside its range 0..10"},
        {"Position=0.5", "Position: 0.5 is outside its range 1..286"},
        {"Drive=6.5x", "Drive: \"6.5x\" is no number"},
        {"Drive=0", nullptr},
        {"Drive=10", nullptr},
        {"Steps=0", nullptr},
        {"Steps=10", nullptr},
        {"Position=286", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.set);
        const fs::path png = dir / "set.png";
        fs::remove(png);
        const Said said =
            RunDemoSaying("toolkit --out " + png.string() + " --set " + row.set, dir / "err.txt");
        if (!row.said) {
            EXPECT_EQ(said.status, 0) << said.err;
            EXPECT_TRUE(fs::exists(png));
            continue;
        }
        EXPECT_EQ(said.status, 2);
        EXPECT_NE(said.err.find(row.said), std::string::npos) << said.err;
        EXPECT_FALSE(fs::exists(png));
    }
}

} // namespace
