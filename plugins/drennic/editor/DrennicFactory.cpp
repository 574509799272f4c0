// The control factory of every Drennic deliverable.
#include "plugins/drennic/editor/DrennicControls.h"

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    return DrennicCreatePellan(keyword);
}
