// The control factory of a deliverable whose plug-in has no editor controls of its own yet: the panel
// then shows its background and nothing else. A plug-in's editor library replaces this file.
#include "framework/editor/PellanControl.h"

PellanControl* PellanControl::CreatePellan(const char*)
{
    return nullptr;
}
