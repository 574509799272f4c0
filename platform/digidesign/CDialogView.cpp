/*
 * Default view handlers: keys are reported unhandled, mouse-downs succeed without acting, and
 * drawing and idle do nothing.
 */
#include "platform/digidesign/CDialogView.h"

ComponentResult CDialogView::DoKeyCommand(EventRecord*, bool* handled)
{
    if (handled) *handled = false;
    return kFicNoErr;
}

ComponentResult CDialogView::DoMouseCommand(EventRecord*)
{
    return kFicNoErr;
}

void CDialogView::Draw(Rect*) {}

void CDialogView::DoIdle(EventRecord*) {}
