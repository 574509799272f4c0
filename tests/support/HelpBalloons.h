// Help mode of a plug-in's editor as a person meets it, checked against a table of the layout's controls
// and the help picture each one shows: the help button switches help mode on, then the pointer goes over
// every control in turn (the panel's AdjustCursor, as the host views call it on every mouse move) and
// that control's balloon, alone on the desktop, must show its picture. The panel must already be
// built from the bundle's resources (current) and drawn in its window.
//
//     const HelpRow rows[] = {{"KCSolvaneHelp", 1101, 6201}, ...};
//     ExpectHelpBalloons(*panel, window, rows, [&] { click the help button });
#pragma once

#include "framework/editor/KorrinControl.h"
#include "framework/editor/PellanControl.h"
#include "framework/editor/PixMapUtils.h"
#include "platform/toolbox/ui/PortPNG.h"
#include "platform/toolbox/ui/QuickDraw.h"
#include "platform/toolbox/Resources.h"
#include "platform/toolbox/ui/Windows.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace solvane_test
{

struct HelpRow {
    const char* keyword; // the layout item's keyword
    int32_t control;     // its control ID
    int16_t picture;     // the help picture it carries
};

// The layout items of 'DITL' id (the current resource chain) as the panel reads them.
struct LayoutItem {
    std::string keyword;
    int32_t control;
};
inline std::vector<LayoutItem> ReadLayoutItems(int16_t id)
{
    std::vector<LayoutItem> items;
    Handle ditl = GetResource(FourCC("DITL"), id);
    if (!ditl) return items;
    int16_t count;
    std::memcpy(&count, *ditl, 2);
    Size at = 2;
    for (int i = 0; i <= count; ++i) {
        auto* item = reinterpret_cast<DITLStruct*>(*ditl + at);
        if (item->itemType & 8) {
            char keyword[256], rest[256];
            int32_t control = 0;
            ParseDITLItem(item, keyword, &control, rest);
            items.push_back({keyword, control});
        }
        at += 14 + item->dataLength;
        at += at & 1;
    }
    ReleaseResource(ditl);
    return items;
}

// Where a balloon's picture has text: every pixel that differs from the card under it (the card's
// colour depends on the row only; column 4 lies between the amber edge and the text).
inline bool BalloonInkAt(PixMapHandle picture, int h, int v)
{
    return QDGetPixel32(QDBits(picture), h, v) != QDGetPixel32(QDBits(picture), 4, v);
}

// The checks, for the layout 'DITL' ditlID of the panel:
// - the table names every layout item except the logo (KCSolvane), which carries no help picture;
// - each control carries its picture, and the picture is a balloon whose text keeps off the edges;
// - after switchHelpOn, with the pointer over the middle of each control, that control's balloon is the
//   only one shown, at its frame's bottom-right corner, and shows its picture pixel for pixel.
// A snapshot of the desktop with the balloon of `snapshotControl` goes to build/snapshots/<name>.png.
inline void ExpectHelpBalloons(KorrinControl& panel, WindowRef window, int16_t ditlID,
                               std::span<const HelpRow> rows, const std::function<void()>& switchHelpOn,
                               int32_t snapshotControl, const std::string& snapshotName)
{
    const std::vector<LayoutItem> items = ReadLayoutItems(ditlID);
    ASSERT_FALSE(items.empty());
    size_t covered = 0;
    for (const LayoutItem& item : items) {
        SCOPED_TRACE(item.keyword + "," + std::to_string(item.control));
        PellanControl* control = panel.FindPellanFromID(item.control);
        ASSERT_NE(control, nullptr);
        if (item.keyword == "KCSolvane") {
            EXPECT_EQ(control->GetHelpPictResID(), 0);
            continue;
        }
        bool listed = false;
        for (const HelpRow& row : rows)
            listed = listed || (item.keyword == row.keyword && item.control == row.control);
        EXPECT_TRUE(listed) << "a control without a row in the table";
        covered += listed ? 1 : 0;
    }
    EXPECT_EQ(covered, rows.size());

    switchHelpOn();
    ASSERT_EQ(panel.GetHelp(), 1);
    Rect windowBounds;
    GetWindowBounds(window, kWindowContentRgn, &windowBounds);
    for (const HelpRow& row : rows) {
        SCOPED_TRACE(std::string(row.keyword) + "," + std::to_string(row.control));
        // Every row is checked, whatever an earlier one found.
        PellanControl* control = panel.FindPellanFromID(row.control);
        PixMapHandle picture = control ? PictToPixMap(row.picture, 32) : nullptr;
        if (!control || !picture) {
            ADD_FAILURE() << (control ? "no picture " : "no control for picture ") << row.picture;
            continue;
        }
        EXPECT_EQ(control->GetHelpPictResID(), row.picture);
        const Rect b = (**picture).bounds;
        const int w = b.right - b.left, h = b.bottom - b.top;
        // A balloon: the card's width, and its text (from x = 10) keeps 6 pixels clear of the right
        // edge and 2 of the bottom, so that no line is cut off.
        EXPECT_EQ(w, 230);
        bool clear = true;
        for (int v = 0; v < h; ++v)
            for (int x = w - 6; x < w; ++x)
                clear = clear && !BalloonInkAt(picture, x, v);
        for (int v = h - 2; v < h; ++v)
            for (int x = 4; x < w; ++x)
                clear = clear && !BalloonInkAt(picture, x, v);
        EXPECT_TRUE(clear) << "text runs into the edge of picture " << row.picture;

        Rect frame;
        control->GetFrame(&frame);
        Point over{int16_t((frame.top + frame.bottom) / 2), int16_t((frame.left + frame.right) / 2)};
        panel.AdjustCursor(&over);
        WindowRef balloon = control->GetHelpWindow();
        if (!balloon) {
            ADD_FAILURE() << "no balloon";
            DisposePixMapAndBits(picture);
            continue;
        }
        int others = 0; // balloons of other controls still up
        for (int32_t i = 0; i < panel.CountPellans(); ++i)
            others += panel.GetPellan(i) != control && panel.GetPellan(i)->GetHelpWindow() != nullptr;
        EXPECT_EQ(others, 0);
        Rect r;
        GetWindowBounds(balloon, kWindowContentRgn, &r);
        EXPECT_EQ(r.top, windowBounds.top + frame.bottom - 5);
        EXPECT_EQ(r.left, windowBounds.left + frame.right - 5);
        EXPECT_EQ(r.bottom - r.top, h + 10);
        EXPECT_EQ(r.right - r.left, w + 10);
        SolvaneUpdateWindows();
        const BitMap* shown = GetPortBitMapForCopyBits(GetWindowPort(balloon));
        int wrong = 0;
        for (int v = 0; v < h; ++v)
            for (int x = 0; x < w; ++x)
                wrong += (QDGetPixel32(shown, x + 5, v + 5) & 0xFFFFFF) !=
                         (QDGetPixel32(QDBits(picture), x, v) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << "pixels of the balloon that are not its picture";
        DisposePixMapAndBits(picture);

        if (row.control == snapshotControl) {
            Rect area = windowBounds;
            UnionRect(&area, &r, &area);
            InsetRect(&area, -8, -8);
            Rect local{0, 0, int16_t(area.bottom - area.top), int16_t(area.right - area.left)};
            GWorldPtr desk = nullptr;
            ASSERT_EQ(NewGWorld(&desk, 32, &local, nullptr, nullptr, 0), noErr);
            SolvaneComposeDesktop(desk, &area);
            const std::string dir = std::string(SOLVANE_BINARY_DIR) + "/snapshots";
            mkdir(dir.c_str(), 0755);
            EXPECT_EQ(WritePortPNG(desk, (dir + "/" + snapshotName + ".png").c_str()), noErr);
            DisposeGWorld(desk);
        }
    }
    // Help mode off: the balloon goes.
    panel.SetHelp(0);
    for (int32_t i = 0; i < panel.CountPellans(); ++i)
        EXPECT_EQ(panel.GetPellan(i)->GetHelpWindow(), nullptr);
}

} // namespace solvane_test
