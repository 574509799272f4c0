// The shaped window definition: gives a window the outline of the plug-in's about picture (its dark
// part, less its outermost pixel row) and that picture as its frame, with no title bar, frame parts
// or controls of its own. The about window's overlay uses it.
//
// The shape is made once per deliverable from the about picture of a description made for the
// purpose (CreatePlugInDescription, deleted again) and mapped onto the window port's bounds on every
// use, so a window twice the picture's size gets a shape (and frame) twice as large. Without an about
// picture (ID 0, or a picture that does not load) the shape is empty and no frame is drawn.
// The window server calls it in the window's local coordinates (Windows.h). UI thread only.
#pragma once

#include "platform/toolbox/ui/Windows.h"

SInt32 myWindowDef(SInt16 varCode, WindowRef window, SInt16 message, intptr_t param);
// The shape for a window (a copy in the window port's coordinates); empty without an about picture.
void GetShapedWindowRegion(WindowRef window, RgnHandle region);
// Forgets the shape and frame picture, so the next use makes them again (tests that change the about
// picture; the deliverable keeps them for its lifetime).
void ResetShapedWindowDef();
