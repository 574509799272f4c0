// The control factory of every Quintavel deliverable.
#include "plugins/quintavel/editor/QuintavelControls.h"

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    return QuintavelCreatePellan(keyword);
}
