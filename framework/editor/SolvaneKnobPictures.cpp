/*
 * Keeps the two shared knob strips as global pixmaps, loaded together at 32 bits and freed
 * together.
 */
#include "framework/editor/SolvaneKnobPictures.h"

#include "framework/core/WithShLibRes.h"
#include "framework/editor/PixMapUtils.h"

PixMapHandle gSolvaneKnobPict = nullptr;
PixMapHandle gSolvaneMaskPict = nullptr;

void SolvaneLoadKnobPictures(int16_t knobPictID, int16_t maskPictID)
{
    // Disposing first lets a reload replace both strips.
    SolvaneDisposeKnobPictures();
    // The scope makes the deliverable's resources current while both pictures are read.
    WithShLibRes scope;
    gSolvaneKnobPict = PictToPixMap(knobPictID, 32);
    gSolvaneMaskPict = PictToPixMap(maskPictID, 32);
}

void SolvaneDisposeKnobPictures()
{
    DisposePixMapAndBits(gSolvaneKnobPict);
    DisposePixMapAndBits(gSolvaneMaskPict);
    gSolvaneKnobPict = nullptr;
    gSolvaneMaskPict = nullptr;
}
