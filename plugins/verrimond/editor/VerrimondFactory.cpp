// The control factory of every Verrimond deliverable.
#include "plugins/verrimond/editor/VerrimondControls.h"

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    return VerrimondCreatePellan(keyword);
}
