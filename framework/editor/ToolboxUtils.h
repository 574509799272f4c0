// Toolbox helpers of the editor toolkit: port origin and coordinates, drawing text at a place in a
// colour, folder queries, key state and the modal message dialog. The string and number helpers live in
// framework/core/StringUtils.h. UI thread only.
#pragma once

#include "platform/toolbox/ui/Dialogs.h"
#include "platform/toolbox/Files.h"
#include "platform/toolbox/ui/QuickDraw.h"

// Converts both corners of r from the current port's local to global coordinates.
void Local2Global(Rect* r);
void Local2Global(Rect& r);
// The left and top of the current port's bounds.
void GetPortOrigin(int16_t* h, int16_t* v);
void GetPortOrigin(Point* origin);
// SetOrigin of the current port at the point's h and v.
void SetOrigin(Point origin);
// Draws the text with its baseline starting at (h, v) in the colour; the foreground colour is restored.
void DrawPStringAt(ConstStr255Param text, int16_t h, int16_t v, const RGBColor& color);
// The same for a C string; only its first 255 characters are drawn.
void DrawCStringAt(const char* text, int16_t h, int16_t v, const RGBColor& color);

// True when the catalog entry is a folder; false on any error.
bool IsFolder(const FSSpec* spec);
// The directory ID of a folder (dirNFErr when spec is not a folder).
OSErr GetFolderDirID(const FSSpec* spec, int32_t* dirID);

// Keys, from the modifier snapshot (GetKeys): bit (code % 8) of byte (code / 8) of the key map.
// Any thread may ask. Codes outside 0..127 are never down.
bool IsKeyDown(int16_t keyCode);
bool CommandKeyDown(); // 55
bool ShiftKeyDown();   // 56
bool OptionKeyDown();  // 58
bool ControlKeyDown(); // 59

// The text of a dialog's item, as a Pascal string.
void SetDialogItemPText(DialogRef dialog, int16_t item, ConstStr255Param text);
// The item's rectangle in the dialog's coordinates (empty outside the item list).
void GetDialogItemRect(DialogRef dialog, int16_t item, Rect* r);
// Shows dialog dialogID in front of every window, black on white, with up to two text items set, and
// waits until item 1 is hit; then disposes it and restores the port. Nothing when the dialog cannot
// be made. The forms with text take the dialog from the plug-in's own resource file. C strings are
// cut to 255 characters.
void ShowModalDialog(int16_t dialogID);
void ShowModalDialog(int16_t dialogID, int16_t item, ConstStr255Param text);
void ShowModalDialog(int16_t dialogID, int16_t item1, ConstStr255Param text1, int16_t item2,
                     ConstStr255Param text2);
void ShowModalDialog(int16_t dialogID, int16_t item, const char* text);
void ShowModalDialog(int16_t dialogID, int16_t item1, const char* text1, int16_t item2, const char* text2);
