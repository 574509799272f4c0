#include "plugins/drennic/editor/DrennicControls.h"

#include "framework/editor/PellanSimpleSlider.h"
#include "framework/editor/PellanSliderPlus.h"
#include "framework/editor/PellanSliderText.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"

#include <cstring>

PellanControl* DrennicCreatePellan(const char* keyword)
{
    if (!keyword) return nullptr;
    const auto is = [keyword](const char* k) { return std::strcmp(keyword, k) == 0; };
    // Stand-in for the plug-in's own controls still to come (see the header).
    const auto pending = [] { return new PellanControl; };
    if (is("KCPellan")) return new PellanControl;
    if (is("KCWaveDisplay")) return pending();
    if (is("KCSliderPlus")) return new PellanSliderPlus;
    if (is("KCRecordButton")) return pending();
    if (is("KCSliderText")) return new PellanSliderText;
    if (is("KCEnvelopChoice")) return pending();
    if (is("KCPitchGrid")) return pending();
    if (is("KCLoadSave")) return pending();
    if (is("KCDNSyncChoice")) return pending();
    if (is("KCGrainSpeed")) return pending();
    if (is("KCMonoStereo")) return pending();
    if (is("KCSolvaneCheckBox")) return new SolvaneCheckBox;
    if (is("KCSolvaneHelp")) return new SolvaneHelpButton;
    if (is("KCSolvaneKnobFloat")) return new SolvaneKnobFloat;
    if (is("KCSimpleSlider")) return new PellanSimpleSlider;
    if (is("KCFineTune")) return pending();
    if (is("KCSolvane")) return new SolvaneAboutLogo;
    return nullptr;
}
