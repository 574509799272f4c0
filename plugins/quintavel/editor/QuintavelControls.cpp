/*
 * Maps a layout keyword to a newly allocated control, each keyword to one control class, from
 * framework classes or Quintavel's own. Keywords it does not know, and a null keyword, yield null.
 */
#include "plugins/quintavel/editor/QuintavelControls.h"

#include "framework/editor/PellanSimpleSlider.h"
#include "framework/editor/PellanSliderPlus.h"
#include "framework/editor/PellanSliderText.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"
#include "plugins/quintavel/editor/QTV_LFOChoice.h"
#include "plugins/quintavel/editor/QTV_LFOSpeedSlider.h"
#include "plugins/quintavel/editor/QTV_NotchDisplay.h"
#include "plugins/quintavel/editor/QTV_PhaseOval.h"
#include "plugins/quintavel/editor/QTV_StereoPhaseDifference.h"

#include <cstring>

PellanControl* QuintavelCreatePellan(const char* keyword)
{
    // A null keyword returns before any strcmp reads it.
    if (!keyword) return nullptr;
    // strcmp compares whole strings, so "KCSolvane" does not match "KCSolvaneHelp", and the order
    // of the tests never changes which control is made.
    const auto is = [keyword](const char* k) { return std::strcmp(keyword, k) == 0; };
    // "KCPellan" gives the plain base control.
    if (is("KCPellan")) return new PellanControl;
    if (is("KCLFOSpeedSlider")) return new QTV_LFOSpeedSlider;
    if (is("KCLFOChoice")) return new QTV_LFOChoice;
    if (is("KCPhaseOval")) return new QTV_PhaseOval;
    if (is("KCSliderPlus")) return new PellanSliderPlus;
    if (is("KCSliderText")) return new PellanSliderText;
    if (is("KCNotchDisplay")) return new QTV_NotchDisplay;
    if (is("KCSolvaneCheckBox")) return new SolvaneCheckBox;
    if (is("KCSolvaneHelp")) return new SolvaneHelpButton;
    if (is("KCSolvaneKnobFloat")) return new SolvaneKnobFloat;
    if (is("KCSimpleSlider")) return new PellanSimpleSlider;
    if (is("KCStereoPhaseDifference")) return new QTV_StereoPhaseDifference;
    if (is("KCSolvane")) return new SolvaneAboutLogo;
    // The caller owns whatever is returned and must treat null as an unknown keyword.
    return nullptr;
}
