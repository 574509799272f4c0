/*
 * Moves a slider's thumb offset with the mouse, keeping the grab point of the thumb, and publishes
 * the value at every step until release.
 */
#include "framework/editor/SliderDrag.h"

#include "framework/editor/PellanControl.h"

#include <algorithm>

void TrackSliderDrag(PellanControl& control, Point where, const Rect& thumb, int16_t& offset, int32_t grab,
                     int16_t first, int16_t last, int16_t (*snap)(int16_t))
{
    Rect frame;
    control.GetFrame(&frame);
    // For example, with frame left 10, offset 30 and a click at h 50, grab becomes 10, so the
    // mouse at h 70 gives offset 50.
    if (PtInRect(where, &thumb)) grab = where.h - frame.left - offset;
    Point p = where;
    for (;;) {
        offset = int16_t(std::clamp(p.h - frame.left - grab, int32_t(first), int32_t(last)));
        if (snap) offset = snap(offset);
        control.MakeValuePublic();
        if (!control.StillDown()) break;
        control.GetMouse(&p);
    }
}
