// The control factory of a plug-in that has no editor yet: the panel's layout items make plain
// controls ("KCPellan") and nothing else, so the view shows the panel's background. A plug-in with an
// editor library brings its own factory instead (this library is linked only without one).
#include "framework/editor/PellanControl.h"

#include <cstring>

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    return keyword && std::strcmp(keyword, "KCPellan") == 0 ? new PellanControl : nullptr;
}
