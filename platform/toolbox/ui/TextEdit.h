// TextEdit, as far as an in-place value editor needs it: one line of text in a rectangle, aligned
// left, centred or right, with a selection, typing, a blinking caret and clicks that place the caret.
//
// The record draws in the port that was current when it was made, in that port's font, size and
// colours at the time of drawing (foreground for text, background for the field, the highlight
// colour behind selected text). The text holds at most 32767 characters. UI thread only.
#pragma once

#include "platform/toolbox/MacTypes.h"
#include "platform/toolbox/ui/QuickDraw.h"

struct TERec {
    Rect destRect;
    Rect viewRect;
    int16_t selStart;
    int16_t selEnd;
    int16_t just;     // teFlushLeft (default), teCenter, teFlushRight
    int16_t teLength; // characters of text
    Handle hText;     // the characters (no terminator)
    bool active;
    bool caretState;  // the caret is drawn
    UInt32 caretTime; // tick of the last blink
    GrafPtr inPort;
    RGBColor foreColor; // the port's colours at the last TEUpdate, which TEIdle draws with
    RGBColor backColor;
};
using TEPtr = TERec*;
using TEHandle = TERec**;
using CharsHandle = Handle;

void TEInit();
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle te);
void TESetText(const void* text, int32_t length, TEHandle te);
// The text handle (owned by the record): GetHandleSize gives the length.
CharsHandle TEGetText(TEHandle te);
void TESetSelect(int32_t selStart, int32_t selEnd, TEHandle te); // clamped to the text
void TESetAlignment(int16_t just, TEHandle te);
void TEActivate(TEHandle te);
void TEDeactivate(TEHandle te);
// Erases the view rectangle and draws the text, the selection or the caret.
void TEUpdate(const Rect* rUpdate, TEHandle te);
// Places the caret at the character boundary nearest to pt (local); extend keeps the anchor.
void TEClick(Point pt, Boolean extend, TEHandle te);
// Backspace (8) deletes the selection or the character before the caret; left (28) and right (29)
// arrows move the caret; characters from 32 replace the selection; others are ignored.
void TEKey(int16_t key, TEHandle te);
// Blinks the caret of an active record with an empty selection every GetCaretTime() ticks, in the
// colours of the last TEUpdate.
void TEIdle(TEHandle te);
void TECalText(TEHandle te);
