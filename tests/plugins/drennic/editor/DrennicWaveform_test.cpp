// Drennic's waveform display on the panel built from the real layout and pictures: the overview's
// columns and colours by pixel probes, the needle and grain-window drags by scripted mouse, and drops.
#include "DrennicPanelRig.h"

#include "framework/core/KorrinParm.h"
#include "framework/editor/DragAndDrop.h"
#include "platform/toolbox/ui/Drag.h"
#include "plugins/drennic/editor/DrennicWaveform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using dnctest::PanelRig;
using dnctest::Pt;

namespace
{

constexpr int32_t kWaveID = 1300;

struct WaveRig : PanelRig {
    WaveRig()
    {
        wave = dynamic_cast<DrennicWaveform*>(Find(kWaveID));
        SetLong(kDrennicGrainWindowRight, 20);
        if (process) process->SetCursorLeft(400.0f);
    }
    // Points the overview parameter at `values` (472 of them), or at nothing.
    void UseOverview(const float* values)
    {
        if (auto* p = dynamic_cast<PtrParm*>(settings->GetParameter(kDrennicOverviewSnap)))
            p->SetPtrValue(const_cast<float*>(values));
    }
    void Needles(float left, float right)
    {
        Set(kDrennicLeftNeedle, left);
        Set(kDrennicRightNeedle, right);
    }
    // The channels of a pixel.
    static int R(uint32_t c) { return int(c >> 16) & 0xFF; }
    static int G(uint32_t c) { return int(c >> 8) & 0xFF; }
    static int B(uint32_t c) { return int(c) & 0xFF; }
    static bool Near(uint32_t c, int r, int g, int b)
    {
        return std::abs(R(c) - r) <= 2 && std::abs(G(c) - g) <= 2 && std::abs(B(c) - b) <= 2;
    }
    DrennicWaveform* wave = nullptr;
};

// Green, and green at 0.15 (the colours of the columns inside and outside the needles).
bool IsGreen(uint32_t c)
{
    return WaveRig::Near(c, 0x4A, 0xD4, 0x1B);
}
bool IsDarkGreen(uint32_t c)
{
    return WaveRig::Near(c, 0x0B, 0x1F, 0x04);
}

// A mono 16-bit WAV of a 440 Hz sine, `frames` long.
std::string WriteWav(const std::string& name, int frames)
{
    const std::string path = std::string(SOLVANE_BINARY_DIR) + "/snapshots/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "";
    const auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    const auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + uint32_t(frames) * 2);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(uint32_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        u16(uint16_t(int16_t(20000.0 * std::sin(2.0 * M_PI * 440.0 * i / 48000.0))));
    std::fclose(f);
    return path;
}

double RecordingEnergy(DrennicProcess* process)
{
    std::vector<float> snippet(48000 * 5);
    const uint32_t n = process->GetSnippet(snippet.data(), uint32_t(snippet.size()));
    double e = 0;
    for (uint32_t i = 0; i < n; ++i)
        e += double(snippet[i]) * snippet[i];
    return e;
}

// The settings' state chunk, and the offset of the value of the record with the given name (0: none).
std::vector<uint8_t> SavedState(KorrinSettings* settings)
{
    std::vector<uint8_t> chunk(size_t(settings->GetChunkSize()));
    void* at = chunk.data();
    if (settings->WriteChunk(&at, chunk.size()) != int32_t(chunk.size())) chunk.clear();
    return chunk;
}
size_t ValueOffset(const std::vector<uint8_t>& chunk, const char* name)
{
    for (size_t at = 0; at + 80 <= chunk.size();) {
        uint32_t size = 0;
        std::memcpy(&size, chunk.data() + at + 72, 4);
        if (std::strncmp(reinterpret_cast<const char*>(chunk.data() + at), name, 64) == 0) return at + 76;
        at += 76 + size_t(size);
    }
    return 0;
}

} // namespace

TEST(DrennicWaveform, ColumnsAreGreenBetweenTheNeedlesAndDarkOutside)
{
    WaveRig rig;
    ASSERT_TRUE(rig.Ok());
    ASSERT_NE(rig.wave, nullptr);
    static float overview[472];
    for (float& v : overview)
        v = 0.5f;
    rig.UseOverview(overview);
    const Rect w = rig.wave->WaveRect();
    ASSERT_EQ(w.right - w.left, 472);
    ASSERT_EQ(w.bottom - w.top, 68);
    const int L = w.left, y = w.bottom - 10; // inside every column (34 pixels high)
    struct Case {
        float left, right;
        int column;
        bool green;
    };
    const Case cases[] = {
        {0, 0, 0, false},
        {0, 0, 200, false},
        {0, 0, 470, false},
        {20, 270, 19, false},
        {20, 270, 20, true},
        {20, 270, 269, true},
        {20, 270, 270, false},
        {20, 270, 330, false},
        // Both needles at the end: every column lies left of the left needle.
        {472, 472, 0, false},
        {472, 472, 300, false},
        {472, 472, 470, false},
        {0, 472, 0, true},
        {0, 472, 470, true},
    };
    for (const Case& c : cases) {
        rig.Needles(c.left, c.right);
        rig.Draw();
        const uint32_t px = rig.Pixel(L + c.column, y);
        EXPECT_TRUE(c.green ? IsGreen(px) : IsDarkGreen(px))
            << "needles " << c.left << "," << c.right << " column " << c.column << ": " << std::hex << px;
    }
    // Above the column: the black line one pixel higher than the next column's value, then the screen.
    rig.Needles(20, 270);
    overview[100] = 0.25f; // coloured 17 pixels high
    overview[101] = 0.75f; // black under it up to 52 pixels
    rig.Draw();
    EXPECT_TRUE(IsGreen(rig.Pixel(L + 100, w.bottom - 10)));
    EXPECT_EQ(rig.Pixel(L + 100, w.bottom - 30), 0x000000u);
    EXPECT_EQ(rig.Pixel(L + 100, w.bottom - 52), 0x000000u);
    EXPECT_NE(rig.Pixel(L + 100, w.bottom - 54), 0x000000u);
    // The handles: the left one straddles the needle at the top, the right one at the bottom.
    rig.Needles(0, 0);
    rig.Draw();
    const Rect lh = rig.wave->LeftHandle();
    EXPECT_EQ(lh.left, L - 7);
    EXPECT_EQ(lh.right - lh.left, 13);
    rig.Snapshot("drennic-waveform");
}

TEST(DrennicWaveform, ADragOverItBrightensTheGreensAndANullOverviewDrawsOnlyTheScreen)
{
    WaveRig rig;
    ASSERT_TRUE(rig.Ok());
    static float overview[472];
    for (float& v : overview)
        v = 0.5f;
    rig.UseOverview(overview);
    rig.Needles(20, 270);
    const Rect w = rig.wave->WaveRect();
    const int L = w.left, y = w.bottom - 10;
    rig.Draw();
    const uint32_t handle = rig.Pixel(L + 17, rig.wave->LeftHandle().top + 4);
    EXPECT_GT(WaveRig::R(handle), WaveRig::G(handle) + 60) << std::hex << handle; // the red needle

    // A file dragged over the display: green and dark green at 2.5 times (clamped).
    DragRef drag = nullptr;
    ASSERT_EQ(SolvaneDrag::NewFileDrag({std::string(SOLVANE_BINARY_DIR)}, &drag), noErr);
    {
        DragItemList items(drag);
        rig.wave->DragTracker(4, &items);
        ASSERT_TRUE(rig.wave->IsHighlighted());
        rig.Draw();
        EXPECT_TRUE(WaveRig::Near(rig.Pixel(L + 100, y), 0xB9, 0xFF, 0x45))
            << std::hex << rig.Pixel(L + 100, y);
        EXPECT_TRUE(WaveRig::Near(rig.Pixel(L + 10, y), 0x1B, 0x4F, 0x0A))
            << std::hex << rig.Pixel(L + 10, y);
        rig.wave->DragTracker(5, &items);
    }
    DisposeDrag(drag);

    // No overview: the screen only (no columns, no needles, no grain window).
    rig.UseOverview(nullptr);
    rig.Draw();
    const uint32_t screen = rig.Pixel(L + 100, y);
    EXPECT_FALSE(IsGreen(screen) || IsDarkGreen(screen)) << std::hex << screen;
    EXPECT_NE(rig.Pixel(L + 17, rig.wave->LeftHandle().top + 4), handle);
}

TEST(DrennicWaveform, NeedleDragsClampAndPushTheOtherNeedle)
{
    WaveRig rig;
    ASSERT_TRUE(rig.Ok());
    const Rect w = rig.wave->WaveRect();
    const int L = w.left;
    rig.Needles(100, 200);
    rig.Draw();
    Rect frame = rig.FrameOf(kWaveID);
    const int top = frame.top + 7, bottom = frame.bottom - 8;
    // The left needle past the right one pushes it; the left stops at 472 - the window width (20).
    rig.Drag(Pt(L + 100, top), {Pt(L + 250, top), Pt(L + 300, top)});
    EXPECT_FLOAT_EQ(rig.Get(kDrennicLeftNeedle), 300.0f);
    EXPECT_GE(rig.Get(kDrennicRightNeedle), 300.0f);
    rig.Drag(Pt(L + 300, top), {Pt(L + 600, top)});
    EXPECT_FLOAT_EQ(rig.Get(kDrennicLeftNeedle), 452.0f);
    // The right needle back to the start pushes the left one down; it stops at 0.
    rig.Drag(Pt(L + int(rig.Get(kDrennicRightNeedle)), bottom), {Pt(L - 50, bottom)});
    EXPECT_FLOAT_EQ(rig.Get(kDrennicRightNeedle), 0.0f);
    EXPECT_FLOAT_EQ(rig.Get(kDrennicLeftNeedle), 0.0f);
    // The right needle reaches 472.
    rig.Drag(Pt(L, bottom), {Pt(L + 700, bottom)});
    EXPECT_FLOAT_EQ(rig.Get(kDrennicRightNeedle), 472.0f);
}

TEST(DrennicWaveform, AWindowDragHoldsWalkAtZeroAndRestoresANegativeWalk)
{
    WaveRig rig;
    ASSERT_TRUE(rig.Ok());
    const Rect w = rig.wave->WaveRect();
    const int L = w.left, mid = (w.top + w.bottom) / 2;
    rig.Needles(50, 400);
    rig.Set(kDrennicWalk, -2.5f);
    rig.Draw();
    float walkDuring = 99.0f;
    // The walk seen by the host while the mouse is held: read from the recorded calls.
    rig.host->ClearCalls();
    rig.Drag(Pt(L + 100, mid), {Pt(L + 14 + 200, mid), Pt(L + 14 + 10, mid)});
    for (const auto& c : rig.host->calls)
        if (c.kind == TestHost::CallKind::PutFloat && c.id == kDrennicWalk && walkDuring == 99.0f)
            walkDuring = c.floatValue;
    EXPECT_FLOAT_EQ(walkDuring, 0.0f);
    EXPECT_FLOAT_EQ(rig.Get(kDrennicWalk), -2.5f);
    // The last position, below the left needle, is held at the needle.
    EXPECT_FLOAT_EQ(rig.Get(kDrennicGrainGlass), 50.0f);
    EXPECT_EQ(rig.GetLong(kDrennicStilldownFlag), 0);
    EXPECT_EQ(rig.GetLong(kDrennicUpdateWindowLeftFlag), 1);
    // Towards the end the window stops where it still fits: 472 - width - 14.
    rig.Needles(50, 472);
    rig.Drag(Pt(L + 100, mid), {Pt(L + 14 + 460, mid)});
    EXPECT_FLOAT_EQ(rig.Get(kDrennicGrainGlass), float(472 - 20 - 14));
}

TEST(DrennicWaveform, ADroppedFileLoadsAndANonFileOrAFolderChangesNothing)
{
    WaveRig rig;
    ASSERT_TRUE(rig.Ok());
    ASSERT_NE(rig.process, nullptr);
    rig.Draw();
    const Rect w = rig.wave->WaveRect();
    const Point inside{int16_t(w.top + 20 + PanelRig::kTop), int16_t(w.left + 100 + PanelRig::kLeft)};
    const std::vector<float> block(512, 0.0f);
    rig.Render(block); // the recording starts silent
    ASSERT_EQ(RecordingEnergy(rig.process), 0.0);

    // Text, not a file: nothing.
    DragRef text = nullptr;
    ASSERT_EQ(NewDrag(&text), noErr);
    ASSERT_EQ(AddDragItemFlavor(text, 1, FourCC("TEXT"), "hello", 5, 0), noErr);
    SolvaneDrag::RunDrag(text, &inside, 1);
    DisposeDrag(text);
    // A folder: the load fails and the recording stays.
    DragRef folder = nullptr;
    ASSERT_EQ(SolvaneDrag::NewFileDrag({std::string(SOLVANE_BINARY_DIR)}, &folder), noErr);
    SolvaneDrag::RunDrag(folder, &inside, 1);
    DisposeDrag(folder);
    rig.Render(block);
    EXPECT_EQ(RecordingEnergy(rig.process), 0.0);

    // A sound file: loaded into the recording.
    const std::string path = WriteWav("drennic-drop.wav", 24000);
    ASSERT_FALSE(path.empty());
    DragRef file = nullptr;
    ASSERT_EQ(SolvaneDrag::NewFileDrag({path}, &file), noErr);
    EXPECT_EQ(SolvaneDrag::RunDrag(file, &inside, 1), noErr);
    DisposeDrag(file);
    rig.Render(block);
    EXPECT_GT(RecordingEnergy(rig.process), 1000.0);
}

TEST(DrennicWaveform, ARecordedSignalIsDrawnFromTheProcessOverview)
{
    WaveRig rig;
    ASSERT_TRUE(rig.Ok());
    rig.Needles(0, 472);
    rig.SetLong(kDrennicRecord, 1);
    std::vector<float> signal(48000 * 5);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.8f * float(std::sin(2.0 * M_PI * 220.0 * double(i) / 48000.0));
    rig.Render(signal);
    rig.SetLong(kDrennicRecord, 0);
    rig.Render(std::vector<float>(4096, 0.0f));
    rig.Draw();
    const Rect w = rig.wave->WaveRect();
    int green = 0;
    for (int x = w.left; x < w.left + 300; ++x)
        green += IsGreen(rig.Pixel(x, w.bottom - 30)); // 0.8 peaks: columns about 54 pixels high
    EXPECT_GT(green, 200);
    rig.Snapshot("drennic-waveform-recorded");
}

TEST(DrennicWaveform, EndToEndTheGrainsComeFromTheRegionTheNeedlesWereDraggedTo)
{
    WaveRig rig;
    ASSERT_TRUE(rig.Ok());
    // A recording whose older half is silent and whose newer half is a loud tone: the overview's
    // columns run from the oldest (0) to the newest (471).
    rig.Set(kDrennicWalk, 0.0f);
    rig.SetLong(kDrennicRecord, 1);
    std::vector<float> signal(48000 * 5, 0.0f);
    for (size_t i = signal.size() / 2; i < signal.size(); ++i)
        signal[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
    rig.Render(signal);
    rig.SetLong(kDrennicRecord, 0);
    rig.Needles(0, 150);
    rig.Draw();
    const Rect frame = rig.FrameOf(kWaveID);
    const Rect w = rig.wave->WaveRect();
    const int L = w.left;
    // The needles around the silent half, the window in it.
    rig.Drag(Pt(L + 60, (w.top + w.bottom) / 2), {Pt(L + 14 + 40, (w.top + w.bottom) / 2)});
    const std::vector<float> quiet(48000, 0.0f);
    rig.Render(quiet); // let grains of the old region die away
    const double before = rig.Render(quiet);
    // Drag the right needle to the end, then the left one into the loud half (the window follows).
    rig.Drag(Pt(L + 150, frame.bottom - 8), {Pt(L + 472, frame.bottom - 8)});
    rig.Drag(Pt(L, frame.top + 7), {Pt(L + 380, frame.top + 7)});
    rig.Drag(Pt(L + 390, (w.top + w.bottom) / 2), {Pt(L + 14 + 400, (w.top + w.bottom) / 2)});
    rig.Render(quiet);
    const double after = rig.Render(quiet);
    EXPECT_LT(before, 1e-6 * std::max(after, 1.0)) << before << " " << after;
    EXPECT_GT(after, 1.0);
    rig.Draw();
    rig.Snapshot("drennic-waveform-e2e");
}

// A state may carry any float for "Grain Glass Position" (0..472). The value is refused, but the read
// cursor moves before the check: it stays within the overview, so the display's grain window is drawn
// inside it (the conversion of a cursor of 3e9 to an integer was undefined) and the grains read from
// the recording; NaN leaves the cursor where it is.
TEST(DrennicWaveform, AHostileGrainGlassInAStateKeepsTheCursorAndTheGrainWindowInside)
{
    WaveRig rig;
    ASSERT_TRUE(rig.Ok());
    ASSERT_NE(rig.process, nullptr);
    rig.Needles(20, 270);
    rig.SetLong(kDrennicRecord, 1);
    std::vector<float> tone(48000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
    rig.Render(tone);
    rig.SetLong(kDrennicRecord, 0);
    const std::vector<uint8_t> state = SavedState(rig.settings);
    const size_t glass = ValueOffset(state, "Grain Glass Position");
    ASSERT_NE(glass, 0u);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float stored, cursor; // cursor NaN: where it was
    } rows[] = {{1e9f, 472}, {3e9f, 472}, {-1e9f, 0}, {kNaN, kNaN}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        std::vector<uint8_t> chunk = state;
        std::memcpy(chunk.data() + glass, &r.stored, 4);
        const float before = rig.process->GetCursorLeft();
        rig.settings->ReadChunk(chunk.data(), int32_t(chunk.size()));
        const float expected = std::isnan(r.cursor) ? before : r.cursor;
        EXPECT_EQ(rig.process->GetCursorLeft(), expected);
        rig.Draw(); // the grain window's left edge is the cursor, in whole columns
        EXPECT_EQ(rig.wave->WindowLeft(), int32_t(expected));
        EXPECT_TRUE(std::isfinite(rig.Render(std::vector<float>(4096, 0.0f))));
        EXPECT_GE(rig.process->GetCursorLeft(), 20.0f); // the window walks between the needles
        EXPECT_LE(rig.process->GetCursorLeft(), 270.0f);
        rig.Draw();
        EXPECT_FLOAT_EQ(rig.Get(kDrennicGrainGlass), 150.0f); // the value itself is refused
    }
}
