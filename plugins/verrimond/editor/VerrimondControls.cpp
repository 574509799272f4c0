#include "plugins/verrimond/editor/VerrimondControls.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/Offscreen.h"
#include "framework/editor/PixMapUtils.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"
#include "plugins/verrimond/editor/VerrimondControl.h"
#include "plugins/verrimond/editor/VerrimondEditMode.h"

#include <cstring>

namespace vrm
{

Rect PictBounds(PixMapHandle pict)
{
    if (!pict || !*pict) return Rect{0, 0, 0, 0};
    return (*pict)->bounds;
}

PixMapHandle LoadPict(int16_t id, int16_t depth)
{
    WithShLibRes scope;
    return PictToPixMap(id, depth);
}

PixMapHandle OffscreenPixMap(PellanControl* control)
{
    PixMapHandle pm = nullptr;
    if (Offscreen* off = control->GetOffscreen()) off->QueryPixelMap(&pm);
    return pm;
}

} // namespace vrm

PellanControl* VerrimondCreatePellan(const char* keyword)
{
    if (!keyword) return nullptr;
    const auto is = [keyword](const char* k) { return std::strcmp(keyword, k) == 0; };
    if (is("KCPellan")) return new PellanControl;
    if (is("KCPirelControl")) return new VerrimondControl;
    if (is("KCSolvaneCheckBox")) return new SolvaneCheckBox;
    if (is("KCVerrimondEditMode")) return new VerrimondEditMode;
    if (is("KCSolvaneHelp")) return new SolvaneHelpButton;
    if (is("KCSolvaneKnobFloat")) return new SolvaneKnobFloat;
    if (is("KCSolvane")) return new SolvaneAboutLogo;
    return nullptr;
}
