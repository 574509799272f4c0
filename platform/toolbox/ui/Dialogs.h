// Dialogs: dialog windows built from 'DLOG' and 'DITL' resources, with buttons, check boxes and
// radio buttons (drawn as plain controls), static and edit text, and picture items ("<id>.png" or
// "<id>.jpg" in the folder of the current resource file). ModalDialog takes its events from the main
// queue (Events.h) like every other loop; with the simulated clock a dialog whose script has no event
// left returns its default item 1, so a test can never hang. UI thread only.
#pragma once

#include "platform/toolbox/ui/Events.h"
#include "platform/toolbox/ui/Windows.h"

struct OpaqueDialogPtr;
using DialogRef = OpaqueDialogPtr*;
using DialogPtr = DialogRef;
using DialogItemIndex = SInt16;
using DialogItemType = SInt16;

enum : DialogItemType {
    kUserDialogItem = 0,
    kButtonDialogItem = 4,
    kCheckBoxDialogItem = 5,
    kRadioButtonDialogItem = 6,
    kResourceControlDialogItem = 7,
    kStaticTextDialogItem = 8,
    kEditTextDialogItem = 16,
    kIconDialogItem = 32,
    kPictureDialogItem = 64,
    kItemDisableBit = 128,
};
// Classic names.
enum : DialogItemType {
    userItem = 0,
    ctrlItem = 4,
    btnCtrl = 0,
    statText = 8,
    editText = 16,
    picItem = 64,
    itemDisable = 128
};

inline WindowRef kFirstWindowOfClass()
{
    return reinterpret_cast<WindowRef>(intptr_t(-1));
}

using ModalFilterProcPtr = Boolean (*)(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit);
using ModalFilterUPP = ModalFilterProcPtr;
inline ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr p)
{
    return p;
}
inline void DisposeModalFilterUPP(ModalFilterUPP) {}

// The dialog of 'DLOG' dialogID (its item list from the 'DITL' the DLOG names), made in front of
// every window (behind is accepted for the calling shape), with a title bar unless the DLOG's window
// definition is dBoxProc, plainDBox or altDBoxProc (1 to 3). Shown when the DLOG says visible. Null when
// either resource is missing or malformed.
DialogRef GetNewDialog(SInt16 dialogID, void* storage, WindowRef behind);
void DisposeDialog(DialogRef dialog);
WindowRef GetDialogWindow(DialogRef dialog);
CGrafPtr GetDialogPort(DialogRef dialog);
DialogRef GetDialogFromWindow(WindowRef window);
DialogItemIndex CountDITL(DialogRef dialog);
// Item numbers start at 1. The handle of a text item holds its characters (no length byte); other
// items have a null handle. Outside the list: type 0, null handle, empty box.
void GetDialogItem(DialogRef dialog, DialogItemIndex item, DialogItemType* type, Handle* handle, Rect* box);
void GetDialogItemText(Handle item, Str255 text);
// Sets the text of an item's handle and redraws the item's dialog.
void SetDialogItemText(Handle item, ConstStr255Param text);
void DrawDialog(DialogRef dialog);
OSErr SetDialogDefaultItem(DialogRef dialog, DialogItemIndex item);

// Waits for the next event of the queue and returns the item it hit, or goes on waiting. The filter
// (may be null) sees every mouse and key event first; when it returns true, itemHit is what it set.
// Without a filter's verdict: a click on an enabled button, check box or radio button hits it, and
// return or enter hits the default item. Updates and timers run meanwhile.
void ModalDialog(ModalFilterUPP filter, DialogItemIndex* itemHit);
