// The control factory of a deliverable whose plug-in has no editor of its own yet: only the plain
// control, so the view shows the layout's background and nothing it cannot draw.
#include <cstring>

#include "framework/editor/PellanControl.h"

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    return keyword && std::strcmp(keyword, "KCPellan") == 0 ? new PellanControl : nullptr;
}
