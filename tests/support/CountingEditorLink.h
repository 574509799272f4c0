// A stand-in for the editor library's link that counts what the core asks of it: the shared knob
// pictures' loads (always the knob and mask pictures 2002 and 2003) and disposals. The other calls do
// nothing. Tests of the descriptions install one for the whole program:
//
//     solvane_test::CountingEditorLink gLink;
//     const bool gLinked = (SetKorrinEditorLink(&gLink), true);
#pragma once

#include "framework/core/KorrinEditorLink.h"

#include <gtest/gtest.h>

namespace solvane_test
{

struct CountingEditorLink final : KorrinEditorLink {
    int loads = 0, disposals = 0;
    void IdlePanel(KorrinControl*) override {}
    void GetPanelFrame(KorrinControl*, Rect*) override {}
    void DeletePanel(KorrinControl*) override {}
    void DeleteWindow(KorrinWindow*) override {}
    void LoadKnobPictures(int16_t knob, int16_t mask) override
    {
        EXPECT_EQ(knob, 2002);
        EXPECT_EQ(mask, 2003);
        ++loads;
    }
    void DisposeKnobPictures() override { ++disposals; }
    // The pictures are loaded now (one load more than disposals).
    bool Loaded() const { return loads == disposals + 1; }
};

} // namespace solvane_test
