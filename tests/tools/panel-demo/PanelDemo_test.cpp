// solvane-panel-demo as the demo script runs it: the toolkit panel written as a PNG, with parameters
// set, a sound rendered first, its menu or its about window open; its answers to bad arguments; how
// the about window of each plug-in and of the toolkit veils its panel; and the OK of each plug-in's
// about dialog, lettered alike on its card and pressed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/toolbox/ui/PictureImport.h"
#include "platform/toolbox/ui/QuickDraw.h"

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

// A written picture read back whole, for pixel probes.
class Picture
{
public:
    explicit Picture(const std::string& path)
    {
        GraphicsImportComponent importer = nullptr;
        if (GetGraphicsImporterForPath(path.c_str(), &importer) != noErr) return;
        Rect bounds{0, 0, 0, 0};
        GraphicsImportGetNaturalBounds(importer, &bounds);
        if (NewGWorld(&fWorld, 32, &bounds, nullptr, nullptr, 0) == noErr) {
            GraphicsImportSetGWorld(importer, fWorld, nullptr);
            GraphicsImportDraw(importer);
            fWidth = bounds.right;
            fHeight = bounds.bottom;
        }
        CloseComponent(importer);
    }
    ~Picture()
    {
        if (fWorld) DisposeGWorld(fWorld);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool Ok() const { return fWorld != nullptr; }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    uint32_t At(int h, int v) const { return QDGetPixel32(GetPortBitMapForCopyBits(fWorld), h, v); }

private:
    GWorldPtr fWorld = nullptr;
    int fWidth = 0, fHeight = 0;
};

int Channel(uint32_t rgb, int c)
{
    return int((rgb >> (8 * c)) & 0xFF);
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

// With the about window up, the overlay veils the whole panel, a plug-in's or the toolkit's, in black at
// half opacity: outside the about dialog every channel of the picture is half the panel's. Its shape is the
// about picture's dark part less that picture's outermost pixel row, mapped onto the panel, so the panel's
// own outermost pixel ring is left out of the probe. The panel window's title bar is not veiled at all.
TEST_F(PanelDemo, TheAboutWindowVeilsThePanelOutsideTheDialogAtHalfOpacity)
{
    constexpr uint32_t kDesk = 0x30343A; // the demo's desktop
    constexpr int kTitleBar = 22;        // a document window's, above its content
    struct Row {
        const char* name;
        int variant;
        int width, height; // the panel
        Rect dialog;       // the about dialog's content, in panel coordinates ('RECT' 128)
    };
    const Row rows[] = {
        {"drennic", 1, 520, 340, {50, 80, 290, 440}},
        {"quintavel", 1, 660, 354, {57, 150, 297, 510}},
        {"verrimond", 1, 584, 462, {111, 112, 351, 472}},
        {"toolkit", 0, 460, 280, {37, 60, 243, 400}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string demo = std::string(row.name) + " --variant " + std::to_string(row.variant);
        ASSERT_EQ(RunDemo(demo + " --out " + Out("panel.png")), 0);
        ASSERT_EQ(RunDemo(demo + " --about --out " + Out("about.png")), 0);
        const Picture panel(Out("panel.png")), about(Out("about.png"));
        ASSERT_TRUE(panel.Ok() && about.Ok());
        ASSERT_EQ(about.Width(), panel.Width());
        ASSERT_EQ(about.Height(), panel.Height());

        // The panel window is all that is not desktop in the panel's own picture.
        int left = panel.Width(), top = panel.Height(), right = 0, bottom = 0;
        for (int v = 0; v < panel.Height(); ++v)
            for (int h = 0; h < panel.Width(); ++h)
                if (panel.At(h, v) != kDesk) {
                    left = std::min(left, h);
                    top = std::min(top, v);
                    right = std::max(right, h + 1);
                    bottom = std::max(bottom, v + 1);
                }
        const int panelTop = top + kTitleBar;
        ASSERT_EQ(right - left, row.width);
        ASSERT_EQ(bottom - panelTop, row.height);

        int titleChanged = 0;
        for (int v = top; v < panelTop; ++v)
            for (int h = left; h < right; ++h)
                titleChanged += about.At(h, v) != panel.At(h, v);
        EXPECT_EQ(titleChanged, 0);

        // The dialog window: its content and its title bar.
        const int dialogLeft = left + row.dialog.left, dialogRight = left + row.dialog.right,
                  dialogTop = panelTop + row.dialog.top - kTitleBar,
                  dialogBottom = panelTop + row.dialog.bottom;
        int unveiled = 0, firstH = -1, firstV = -1;
        for (int v = panelTop + 1; v < bottom - 1; ++v)
            for (int h = left + 1; h < right - 1; ++h) {
                if (h >= dialogLeft && h < dialogRight && v >= dialogTop && v < dialogBottom) continue;
                const uint32_t under = panel.At(h, v), shown = about.At(h, v);
                bool half = true;
                for (int c = 0; c < 3; ++c)
                    half = half && std::abs(2 * Channel(shown, c) - Channel(under, c)) <= 2;
                if (!half && unveiled++ == 0) {
                    firstH = h - left;
                    firstV = v - panelTop;
                }
            }
        EXPECT_EQ(unveiled, 0) << "first at panel " << firstH << ", " << firstV;
    }
}

// The about dialog's card shows its OK button up where item 1 lies (282, 204, 64 x 22); a press on it
// draws picture 130 there. The word keeps its size and place: its ink (the pixels at least half way
// from the button's face to the word's colour, row by row) is the same shape in both, the pressed one
// a pixel lower.
TEST_F(PanelDemo, TheAboutDialogsOKKeepsItsLetteringWhenPressed)
{
    constexpr int kItemLeft = 282, kItemTop = 204, kWidth = 64, kHeight = 22;
    struct Row {
        const char* bundle;
        int card; // the picture item of the about dialog
    };
    const Row rows[] = {{"drennic-rtas", 5001}, {"quintavel-vst", 5002}, {"verrimond-rtas", 5001}};
    // The word's pixels in a button whose top-left is (left, top): the face is the button's own colour
    // in that row at x = 8, left of the word; the word's colour is the reddest pixel around the word.
    auto ink = [](const Picture& p, int left, int top) {
        auto red = [&](int h, int v) { return Channel(p.At(left + h, top + v), 2); };
        int word = 0;
        for (int v = 2; v < kHeight - 2; ++v)
            for (int h = 10; h < kWidth - 10; ++h)
                word = std::max(word, red(h, v));
        std::vector<std::pair<int, int>> pixels;
        for (int v = 2; v < kHeight - 2; ++v) {
            const int face = red(8, v);
            for (int h = 10; h < kWidth - 10; ++h)
                if (word > face && 2 * (red(h, v) - face) >= word - face) pixels.emplace_back(h, v);
        }
        return pixels;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bundle);
        const std::string folder = std::string(SOLVANE_BINARY_DIR) + "/bundles/" + row.bundle + "/Resources/";
        const Picture card(folder + std::to_string(row.card) + ".png"), pressed(folder + "130.png");
        ASSERT_TRUE(card.Ok() && pressed.Ok());
        ASSERT_EQ(pressed.Width(), kWidth);
        ASSERT_EQ(pressed.Height(), kHeight);
        auto up = ink(card, kItemLeft, kItemTop);
        const auto down = ink(pressed, 0, 0);
        ASSERT_GT(up.size(), 40u); // both letters, whole
        for (auto& px : up)
            ++px.second;
        EXPECT_EQ(up, down);
    }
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
