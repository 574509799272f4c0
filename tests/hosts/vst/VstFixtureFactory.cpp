// The fixture's control factory: plain controls only. The fixture has no panel pictures, so its
// editor opens nothing; the factory is here because the adapter links the editor panel.
#include "framework/editor/PellanControl.h"

#include <cstring>

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    return keyword && std::strcmp(keyword, "KCPellan") == 0 ? new PellanControl : nullptr;
}
