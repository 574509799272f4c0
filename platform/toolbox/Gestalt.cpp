/*
 * Answers the processor-features and system-version selectors with fixed values. It returns
 * paramErr for a null response and gestaltUndefSelectorErr for any other selector.
 */
#include "platform/toolbox/Gestalt.h"

OSErr Gestalt(OSType selector, SInt32* response)
{
    if (!response) return paramErr;
    switch (selector) {
    case gestaltPowerPCProcessorFeatures:
        *response = SInt32((1u << gestaltPowerPCHasVectorInstructions) |
                           (1u << (24 + gestaltPowerPCHasVectorInstructions)));
        return noErr;
    case gestaltSystemVersion:
        *response = 0x1049;
        return noErr;
    default:
        return gestaltUndefSelectorErr;
    }
}
