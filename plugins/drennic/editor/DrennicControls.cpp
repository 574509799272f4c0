/*
 * Turns the panel's control keywords into new Drennic and shared framework controls, and copies a
 * picture into a control's offscreen pixel map. DrennicCreatePellan tests the keyword against each
 * name in turn and returns the first match. DrawPict is the drawing step controls such as
 * DrennicFineTune call between StartOffscreen and StopOffscreen to lay down a background and
 * pressed-button pictures.
 */
#include "plugins/drennic/editor/DrennicControls.h"

#include "framework/editor/PixMapUtils.h"
#include "framework/editor/PellanSimpleSlider.h"
#include "framework/editor/PellanSliderPlus.h"
#include "framework/editor/PellanSliderText.h"
#include "framework/editor/SolvaneAboutLogo.h"
#include "framework/editor/SolvaneCheckBox.h"
#include "framework/editor/SolvaneHelpButton.h"
#include "framework/editor/SolvaneKnobFloat.h"
#include "plugins/drennic/editor/DrennicEnvelopChoice.h"
#include "plugins/drennic/editor/DrennicFineTune.h"
#include "plugins/drennic/editor/DrennicLoadSave.h"
#include "plugins/drennic/editor/DrennicMonoStereo.h"
#include "plugins/drennic/editor/DrennicPitchGrid.h"
#include "plugins/drennic/editor/DrennicRecordButton.h"
#include "plugins/drennic/editor/DrennicSliderGrainSpeed.h"
#include "plugins/drennic/editor/DrennicSyncChoice.h"
#include "plugins/drennic/editor/DrennicWaveform.h"

#include <cstring>

namespace dnc
{

void DrawPict(PellanControl* control, PixMapHandle pict, const Rect& frame)
{
    // A missing picture, such as one LoadPict could not read, draws nothing, so a control without
    // its resources stays blank instead of failing.
    if (!pict) return;
    // Without an offscreen target there is nothing to copy into, so the call returns quietly.
    PixMapHandle dst = OffscreenPixMap(control);
    if (!dst) return;
    // The source is the whole picture and the destination is the given frame, copied into a local
    // Rect for the call.
    const Rect from = PictBounds(pict);
    Rect to = frame;
    CopyPixMapBits(pict, dst, &from, &to);
}

} // namespace dnc

PellanControl* DrennicCreatePellan(const char* keyword)
{
    // A null keyword returns null before strcmp would read through it.
    if (!keyword) return nullptr;
    // strcmp compares whole strings case-sensitively, so "KCSolvane" never matches "KCSolvaneHelp"
    // or "KCSolvaneKnobFloat". The order of the tests therefore never decides between similar
    // names.
    const auto is = [keyword](const char* k) { return std::strcmp(keyword, k) == 0; };
    if (is("KCPellan")) return new PellanControl;
    if (is("KCWaveDisplay")) return new DrennicWaveform;
    if (is("KCSliderPlus")) return new PellanSliderPlus;
    if (is("KCRecordButton")) return new DrennicRecordButton;
    if (is("KCSliderText")) return new PellanSliderText;
    if (is("KCEnvelopChoice")) return new DrennicEnvelopChoice;
    if (is("KCPitchGrid")) return new DrennicPitchGrid;
    if (is("KCLoadSave")) return new DrennicLoadSave;
    if (is("KCDNSyncChoice")) return new DrennicSyncChoice;
    if (is("KCGrainSpeed")) return new DrennicSliderGrainSpeed;
    if (is("KCMonoStereo")) return new DrennicMonoStereo;
    if (is("KCSolvaneCheckBox")) return new SolvaneCheckBox;
    if (is("KCSolvaneHelp")) return new SolvaneHelpButton;
    if (is("KCSolvaneKnobFloat")) return new SolvaneKnobFloat;
    if (is("KCSimpleSlider")) return new PellanSimpleSlider;
    if (is("KCFineTune")) return new DrennicFineTune;
    if (is("KCSolvane")) return new SolvaneAboutLogo;
    // Any other keyword gives null. Every non-null control is newly allocated and belongs to the
    // caller.
    return nullptr;
}
