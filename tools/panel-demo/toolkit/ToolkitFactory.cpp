// The toolkit panel's control factory, as a deliverable defines it.
#include "framework/editor/PellanControl.h"
#include "tools/panel-demo/toolkit/ToolkitPanel.h"

PellanControl* PellanControl::CreatePellan(const char* keyword)
{
    return toolkit::CreateToolkitControl(keyword);
}
