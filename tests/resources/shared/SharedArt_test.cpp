// The shared pictures as the controls load them: every one at the size its control expects, the knob
// strip's 33 frames where the knob reads them with a mask that takes each knob and keeps the panel
// around it, and pressed and lit states that differ from their resting ones.
#include "framework/editor/PixMapUtils.h"
#include "platform/toolbox/Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Copies the built shared-art files into a directory of this process's own, makes and opens
// Shared.rsrc there read-only, and afterwards restores the resource file that was current before.
class SharedArt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID in the name keeps test processes that run at once from sharing or
        // deleting each other's copy.
        dir = fs::temp_directory_path() / ("shared_art_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& entry : fs::directory_iterator(fs::path(SOLVANE_BINARY_DIR) / "shared-art"))
            fs::copy_file(entry.path(), dir / entry.path().filename());
        const std::string res = (dir / "Shared.rsrc").string();
        ASSERT_EQ(CreateResFileAtPath(res.c_str()), noErr);
        // Saved before opening, because opening makes the new file current; TearDown hands the
        // saved one back to UseResFile.
        savedRes = CurResFile();
        refNum = OpenResFileAtPath(res.c_str(), fsRdPerm);
        ASSERT_GT(refNum, 0);
    }
    void TearDown() override
    {
        CloseResFile(refNum);
        UseResFile(savedRes);
        fs::remove_all(dir);
    }
    fs::path dir;
    int16_t savedRes = 0, refNum = -1;
};

struct Picture {
    PixMapHandle pm;
    explicit Picture(int16_t id) : pm(PictToPixMap(id, 32)) {}
    ~Picture() { DisposePixMapAndBits(pm); }
    uint32_t At(int h, int v) const { return QDGetPixel32(QDBits(pm), h, v); }
    int Width() const { return (**pm).bounds.right - (**pm).bounds.left; }
    int Height() const { return (**pm).bounds.bottom - (**pm).bounds.top; }
};

int Luma(uint32_t rgb)
{
    // Weights red 3, green 6 and blue 1, so the result runs from 0 to 2550: white 0xFFFFFF gives
    // 255*10 = 2550, and the tests below read above 1500 as light and below 1000 as dark.
    return int((rgb >> 16) & 0xFF) * 3 + int((rgb >> 8) & 0xFF) * 6 + int(rgb & 0xFF);
}

} // namespace

TEST_F(SharedArt, EveryPictureHasItsControlsGeometry)
{
    struct Row {
        int16_t id;
        int width, height;
    };
    // Each row is the picture's ID, width and height; the strip and its mask, 2002 and 2003, are
    // 70 by 2178, which holds the 33 frames of 66 rows.
    const Row rows[] = {
        {2002, 70, 2178}, {2003, 70, 2178}, {2004, 60, 60}, {5005, 408, 18}, {5006, 301, 18}, {5007, 14, 14},
        {5008, 14, 14},   {6075, 118, 18},  {6089, 18, 14}, {6035, 40, 18},  {6036, 40, 18},  {7060, 16, 16},
        {7061, 16, 16},   {700, 120, 32},   {701, 120, 32}, {129, 64, 22},   {130, 64, 22},
    };
    for (const Row& row : rows) {
        Picture p(row.id);
        ASSERT_NE(p.pm, nullptr) << row.id;
        EXPECT_EQ(p.Width(), row.width) << row.id;
        EXPECT_EQ(p.Height(), row.height) << row.id;
    }
}

TEST_F(SharedArt, TheKnobMaskTakesEachFrameAndKeepsThePanelAroundIt)
{
    Picture strip(2002), mask(2003);
    ASSERT_NE(strip.pm, nullptr);
    ASSERT_NE(mask.pm, nullptr);
    for (int i = 0; i < 33; ++i) {
        // Frame i begins two rows down plus 66 per frame, so frame 32 starts at row 2114 and its
        // gap row 2177 is the last of 2178.
        const int top = 2 + 66 * i;
        // Black in the mask marks the knob to draw, and white marks the panel to keep.
        EXPECT_EQ(mask.At(35, top + 30), 0x000000u) << "the knob's centre, frame " << i;
        EXPECT_EQ(mask.At(5, top), 0xFFFFFFu) << "the frame's corner, frame " << i;
        EXPECT_EQ(mask.At(64, top + 59), 0xFFFFFFu) << "the opposite corner, frame " << i;
        EXPECT_EQ(mask.At(35, top + 63), 0xFFFFFFu) << "the gap between frames, frame " << i;
    }
    // The pointer turns: at frame 0 it points down-left, at 16 up, at 32 down-right (light pixels).
    struct Row {
        int frame, h, v;
    };
    for (Row row : {Row{0, 27, 38}, Row{16, 35, 18}, Row{32, 43, 38}})
        EXPECT_GT(Luma(strip.At(row.h, 2 + 66 * row.frame + row.v)), 1500) << "frame " << row.frame;
    EXPECT_LT(Luma(strip.At(35, 2 + 66 * 0 + 18)), 1000) << "frame 0 does not point up";
}

TEST_F(SharedArt, PressedAndLitStatesDifferFromTheirRestingOnes)
{
    for (auto [a, b] : {std::pair<int16_t, int16_t>{129, 130}, {6035, 6036}, {7060, 7061}}) {
        Picture up(a), down(b);
        ASSERT_NE(up.pm, nullptr);
        ASSERT_NE(down.pm, nullptr);
        int differing = 0;
        // Only up's size is walked, so each pair must share one size, which the geometry test
        // checks for both.
        for (int v = 0; v < up.Height(); ++v)
            for (int h = 0; h < up.Width(); ++h)
                differing += up.At(h, v) != down.At(h, v);
        // More than a tenth of the pixels must change: for the 64 by 22 pictures, 1408 / 10 = 140,
        // so at least 141 must differ.
        EXPECT_GT(differing, up.Width() * up.Height() / 10) << a << " and " << b;
    }
}
