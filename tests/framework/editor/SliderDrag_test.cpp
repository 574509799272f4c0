// The thumb drag shared by the picture sliders whose offset is their value: the grab a click takes,
// the clamping to the range, and the snap applied after it. Driven by a scripted mouse in a bare
// control that records every offset it is asked to publish.
#include <gtest/gtest.h>

#include <vector>

#include "framework/editor/PellanControl.h"
#include "framework/editor/SliderDrag.h"
#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/Time.h"

namespace
{

// Frame 20..320 across; the mouse is read in the coordinates of an offscreen world at 0,0, so the
// script's points are the control's.
constexpr Rect kFrame{10, 20, 30, 320};

class Probe : public PellanControl
{
public:
    Probe()
    {
        Rect frame = kFrame;
        SetFrame(&frame);
    }
    void MakeValuePublic() override { published.push_back(offset); }

    int16_t offset = 0;
    std::vector<int16_t> published;
};

int16_t Tens(int16_t offset)
{
    return int16_t(offset / 10 * 10);
}

// What the slider hands the drag: the grab of a click off the thumb, the range, the snap.
struct Slider {
    int32_t grab;
    int16_t first, last;
    int16_t (*snap)(int16_t);
    int16_t thumbAt; // the thumb's left edge is frame left + thumbAt + offset
};
constexpr Slider kPlus{7, 1, 286, nullptr, 0}; // as PellanSliderPlus and the grain speed
constexpr Slider kMono{8, 1, 93, nullptr, 1};  // as Drennic's mono-stereo slider
constexpr Slider kStepped{7, 1, 286, Tens, 0}; // snapping to tens

struct Row {
    const char* what;
    const Slider& slider;
    int16_t offset;                 // the thumb's offset at the click
    int16_t click;                  // h of the click
    std::vector<int16_t> path;      // h of each drag, released at the last
    std::vector<int16_t> published; // offsets worked out by hand
};

} // namespace

TEST(SliderDrag, GrabRangeAndSnap)
{
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    GWorldPtr world = nullptr;
    Rect bounds{0, 0, 100, 400};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    // Frame left 20: a thumb at offset 150 spans 170..184, a mono thumb at 50 spans 71..85.
    const Row rows[] = {
        {"off the thumb: its left edge 7 left of the mouse", kPlus, 150, 120, {200}, {93, 173}},
        {"on the thumb: the grab point stays", kPlus, 150, 175, {185, 90}, {150, 160, 65}},
        {"past the left end: 1", kPlus, 150, 175, {0}, {150, 1}},
        {"past the right end: 286", kPlus, 150, 175, {400}, {150, 286}},
        {"mono, off the thumb: grab 8, 1..93", kMono, 50, 40, {30, 25, 200}, {12, 2, 1, 93}},
        {"mono, on the thumb: grab from the frame's edge", kMono, 50, 75, {80}, {50, 55}},
        {"snapped after clamping", kStepped, 150, 120, {64, 0}, {90, 30, 0}},
    };
    SolvaneClock::UseSimulated(0);
    for (const Row& row : rows) {
        SolvaneEvents::Reset();
        SetGWorld(world, nullptr);
        Probe probe;
        probe.offset = row.offset;
        const int16_t thumbLeft = int16_t(kFrame.left + row.slider.thumbAt + row.offset);
        const Rect thumb{int16_t(kFrame.top + 2), thumbLeft, int16_t(kFrame.top + 16),
                         int16_t(thumbLeft + 14)};
        const Point click{20, row.click};
        SolvaneEvents::PostMouse(kEventMouseDown, click);
        UInt32 t = 1;
        for (int16_t h : row.path)
            SolvaneEvents::PostMouse(kEventMouseDragged, Point{20, h}, 0, t++);
        SolvaneEvents::PostMouse(kEventMouseUp, Point{20, row.path.back()}, 0, t);
        EventRef down = nullptr;
        ASSERT_EQ(ReceiveNextEvent(0, nullptr, 0, true, &down), noErr);
        ReleaseEvent(down);
        const Slider& s = row.slider;
        TrackSliderDrag(probe, click, thumb, probe.offset, s.grab, s.first, s.last, s.snap);
        EXPECT_EQ(probe.published, row.published) << row.what;
        EXPECT_EQ(probe.offset, row.published.back()) << row.what;
    }
    SolvaneEvents::Reset();
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
}
