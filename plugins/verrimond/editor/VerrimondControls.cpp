/*
 * Maps a layout keyword to a newly made control of the matching class, which the caller then owns;
 * a null or unknown keyword gives null.
 */
#include "plugins/verrimond/editor/VerrimondControls.h"

#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"
#include "plugins/verrimond/editor/VerrimondControl.h"
#include "plugins/verrimond/editor/VerrimondEditMode.h"

#include <cstring>

PellanControl* VerrimondCreatePellan(const char* keyword)
{
    // The null check comes first because strcmp would otherwise read through a null keyword.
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
