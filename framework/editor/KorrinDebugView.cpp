/*
 * Draws the inspector's three lines of text for one control. PrintfAt formats into a stack buffer
 * and hands the text to DrawCStringAt. ReceiveMessage keeps the control sent with 'insp' and
 * redraws on 'drwX', and DoWindowEvent redraws on the window's update and draw-content events.
 * Draw writes at baselines 15, 35 and 55 of the current port.
 */
#include "framework/editor/KorrinDebugView.h"

#include "framework/core/KorrinParm.h"
#include "framework/core/KorrinSettings.h"
#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "framework/editor/ToolboxUtils.h"

#include <cstdarg>
#include <cstdio>

void PrintfAt(int16_t h, int16_t v, const RGBColor& color, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // vsnprintf stops at 255 characters plus the terminator, so longer output is cut rather than
    // overflowing text.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DrawCStringAt(text, h, v, color);
}

void KorrinInspector::ReceiveMessage(Transceiver*, FourCharCode code, void* data)
{
    if (code == FourCC("insp"))
        fControl = static_cast<PellanControl*>(data);
    else if (code == FourCC("drwX"))
        Draw();
}

void KorrinInspector::DoWindowEvent(EventRef event)
{
    const UInt32 kind = GetEventKind(event);
    if (GetEventClass(event) == kEventClassWindow &&
        (kind == kEventWindowUpdate || kind == kEventWindowDrawContent))
        Draw();
}

void KorrinInspector::Draw()
{
    // Before any 'insp' arrives, draw events draw nothing.
    if (!fControl) return;
    const RGBColor black{0, 0, 0};
    Rect f;
    fControl->GetFrame(&f);
    const uint32_t id = fControl->GetPublicParamID();
    // The name stays empty when the control has no panel, the panel has no settings, or the ID has
    // no parameter.
    const char* name = "";
    if (KorrinControl* panel = fControl->GetPanel())
        if (KorrinSettings* settings = panel->GetSettings())
            if (KorrinParm* parm = settings->GetParameter(id)) name = parm->ParmName();
    PrintfAt(15, 15, black, "Pellan ID %ld", long(fControl->GetPellanID()));
    PrintfAt(15, 35, black, "   frame l %d, t %d, r %d, b %d (w %d x h %d)", f.left, f.top, f.right, f.bottom,
             f.right - f.left, f.bottom - f.top);
    PrintfAt(15, 55, black, "   parm %s (%ld)", name, long(int32_t(id)));
}
