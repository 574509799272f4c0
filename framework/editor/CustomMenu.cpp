/*
 * Implements a scrollable pop-up menu drawn as equal rows, where item fFirst sits at fVisible.top
 * and each later item one item height lower. Size or Pop compute fFull, fVisible and fFirst and
 * report the visible size to the Menu Manager. Draw paints the visible rows, replacing the first
 * or last row with an arrow when items lie beyond it. Point2Item maps the pointer to an item and
 * scrolls when the pointer is on an arrow row or past an edge. HandleCustomMenuMessage makes the
 * object at init, keeps its pointer as a menu item property, routes later messages to it and
 * deletes it at dispose.
 */
#include "framework/editor/CustomMenu.h"

#include "platform/toolbox/ui/QDText.h"
#include "platform/toolbox/ui/Regions.h"

#include <algorithm>

CustomMenu::CustomMenu(MenuRef menu) : fMenu(menu) {}

CustomMenu::~CustomMenu() = default;

bool CustomMenu::Init()
{
    // Init runs at the init message before any other; Size and Pop read both values again
    // themselves.
    fItemCount = int16_t(CountMenuItems(fMenu));
    fItemHeight = GetItemHeight();
    return fItemHeight >= 1;
}

int16_t CustomMenu::VisibleRows() const
{
    // Counts whole rows only: a 50-pixel slice with height 15 gives 3 rows, and the 5-pixel
    // remainder is ignored.
    return fItemHeight >= 1 ? int16_t((fVisible.bottom - fVisible.top) / fItemHeight) : 0;
}

void CustomMenu::GetItemText(int16_t item, Str255 text)
{
    // A negative item is clamped to 0 before it reaches GetMenuItemText.
    GetMenuItemText(fMenu, MenuItemIndex(item < 0 ? 0 : item), text);
}

// ---- Drawing ---------------------------------------------------------------------------------

void CustomMenu::Draw(Rect* r)
{
    // fVisible is overwritten with the rectangle passed in, and Item2Rect below places rows
    // relative to it.
    if (!r || fItemHeight < 1) return;
    fVisible = *r;
    const int16_t rows = VisibleRows(), first = fFirst;
    for (int16_t i = 0; i < rows; ++i) {
        const int16_t item = int16_t(first + i);
        Rect row;
        Item2Rect(item, &row);
        // Example: 10 items, 3 rows, fFirst 4. Row 0 shows "^" because items 1 to 3 lie above, and
        // row 2 shows "v" because 4+3-1=6 is below 10, so only item 5 is drawn as text.
        if (i == 0 && first > 1)
            DrawUpArrow(r);
        else if (i == rows - 1 && first + rows - 1 < fItemCount)
            DrawDownArrow(r);
        else
            DrawItem(&row, item);
    }
}

void CustomMenu::DrawItem(Rect* r, int16_t item)
{
    // Row numbers outside 1..fItemCount (an empty menu, for example) are painted as blank rows.
    if (item < 1 || item > fItemCount)
        DrawBlank(r);
    else if (IsItemEnabled(item))
        DrawEnabled(r, item);
    else
        DrawDisabled(r, item);
}

void CustomMenu::DrawBlank(Rect* r)
{
    ForeColor(blueColor);
    PaintRect(r);
}

void CustomMenu::DrawEnabled(Rect* r, int16_t item)
{
    Str255 text;
    GetItemText(item, text);
    ForeColor(greenColor);
    // Str255 is a Pascal string: text[0] holds the length and the characters start at text+1.
    TETextBox(text + 1, text[0], r, teFlushLeft);
}

void CustomMenu::DrawDisabled(Rect* r, int16_t item)
{
    Str255 text;
    GetItemText(item, text);
    ForeColor(yellowColor);
    TETextBox(text + 1, text[0], r, teFlushLeft);
}

void CustomMenu::DrawHilite(int16_t item, Rect* r)
{
    Str255 text;
    GetItemText(item, text);
    ForeColor(redColor);
    TETextBox(text + 1, text[0], r, teFlushLeft);
}

void CustomMenu::DrawUpArrow(Rect* r)
{
    // The arrow takes the top item-height strip of r, whichever row asked for it; the down arrow
    // takes the bottom strip.
    Rect row{r->top, r->left, int16_t(r->top + fItemHeight), r->right};
    ForeColor(redColor);
    TETextBox("^", 1, &row, teFlushLeft);
}

void CustomMenu::DrawDownArrow(Rect* r)
{
    Rect row{int16_t(r->bottom - fItemHeight), r->left, r->bottom, r->right};
    ForeColor(redColor);
    TETextBox("v", 1, &row, teFlushLeft);
}

// ---- Geometry --------------------------------------------------------------------------------

void CustomMenu::Item2Rect(int16_t item, Rect* r)
{
    // Computed in 32 bits before narrowing: fVisible.top 100, fFirst 3, item 5 and height 15 give
    // a top of 130.
    const int32_t top = fVisible.top + int32_t(item - fFirst) * fItemHeight;
    *r = Rect{int16_t(top), fVisible.left, int16_t(top + fItemHeight), fVisible.right};
}

int16_t CustomMenu::Rect2Item(Rect*)
{
    return 0;
}

bool CustomMenu::IsItemEnabled(int16_t)
{
    return false;
}

int16_t CustomMenu::GetItemHeight()
{
    return 15;
}

int16_t CustomMenu::GetItemWidth()
{
    return 100;
}

void CustomMenu::Size(Point maxSize)
{
    fItemCount = int16_t(CountMenuItems(fMenu));
    fItemHeight = GetItemHeight();
    if (fItemHeight < 1) {
        // A failed menu: no size, so it is never shown.
        SetMenuWidth(fMenu, 0);
        SetMenuHeight(fMenu, 0);
        return;
    }
    // The full column starts at the origin: 20 items of height 15 give a height of 300.
    fFull = Rect{0, 0, int16_t(int32_t(fItemHeight) * fItemCount), GetItemWidth()};
    fFirst = 1;
    fVisible = fFull;
    // Whole rows are trimmed from the bottom until the column fits: with maxSize.v 200, seven
    // trims give 195, that is 13 rows. The second test stops at an empty rectangle.
    while (fVisible.bottom - fVisible.top > maxSize.v && fVisible.bottom > fVisible.top)
        fVisible.bottom = int16_t(fVisible.bottom - fItemHeight);
    SetMenuWidth(fMenu, int16_t(fVisible.right - fVisible.left));
    SetMenuHeight(fMenu, int16_t(fVisible.bottom - fVisible.top));
}

void CustomMenu::Pop(Rect* bounds, Point where, int16_t item)
{
    fItemCount = int16_t(CountMenuItems(fMenu));
    fItemHeight = GetItemHeight();
    if (!bounds || fItemHeight < 1) return;
    const int32_t h = fItemHeight, width = GetItemWidth();
    // Puts the requested item at where.v: item 3 with height 15 and where.v 200 gives a top of
    // 170.
    const int32_t top = where.v - int32_t(item - 1) * h;
    fFull = Rect{int16_t(top), where.h, int16_t(top + h * fItemCount), int16_t(where.h + width)};
    fVisible = fFull;
    fFirst = 1;
    int32_t removedTop = 0;
    // Each row cut above bounds->top also advances fFirst, so the rows that remain still show
    // their own items.
    while (fVisible.top < bounds->top && fVisible.top < fVisible.bottom) {
        fVisible.top = int16_t(fVisible.top + h);
        ++fFirst;
        ++removedTop;
    }
    while (fVisible.bottom > bounds->bottom && fVisible.bottom > fVisible.top)
        fVisible.bottom = int16_t(fVisible.bottom - h);
    if (removedTop == 0) {
        while (VisibleRows() < fItemCount && fVisible.top > bounds->top) {
            fVisible.top = int16_t(fVisible.top - h);
            --fFirst;
            if (fVisible.top < bounds->top) {
                fVisible.top = int16_t(fVisible.top + h);
                ++fFirst;
                break;
            }
        }
    } else {
        // Rows cut at the top are given back at the bottom as far as bounds->bottom allows, so the
        // menu keeps as much height as fits.
        for (int32_t added = 0; added < removedTop && fVisible.bottom + h <= bounds->bottom; ++added)
            fVisible.bottom = int16_t(fVisible.bottom + h);
    }
    // The Menu Manager is told the visible size, and bounds comes back as the visible rectangle.
    SetMenuWidth(fMenu, int16_t(fVisible.right - fVisible.left));
    SetMenuHeight(fMenu, int16_t(fVisible.bottom - fVisible.top));
    *bounds = fVisible;
}

// ---- Tracking ----------------------------------------------------------------------------------

void CustomMenu::Choose(Point where, int16_t* item)
{
    const int16_t found = Point2Item(where);
    // fChosen records every result, including 0 for a scroll or a miss.
    fChosen = found;
    if (item) *item = found;
}

int16_t CustomMenu::RowItem(Point where) const
{
    if (fItemHeight < 1 || !PtInRect(where, &fVisible)) return 0;
    // Example: fVisible.top 100, height 15, fFirst 4 and where.v 131 give 4 + 31/15 = 6.
    const int32_t item = fFirst + (where.v - fVisible.top) / fItemHeight;
    return item >= 1 && item <= fItemCount ? int16_t(item) : 0;
}

void CustomMenu::Scroll(int32_t rows)
{
    // Only fFirst and fFull move. fVisible stays put, so the rows keep their screen positions
    // while different items pass through them.
    fFirst = int16_t(fFirst + rows);
    OffsetRect(&fFull, 0, int16_t(-rows * fItemHeight));
}

int16_t CustomMenu::Point2Item(Point where)
{
    if (fItemHeight < 1) return 0;
    const int16_t rows = VisibleRows();
    const int32_t last = fFirst - 1 + rows;
    if (PtInRect(where, &fVisible)) {
        const int32_t item = fFirst + (where.v - fVisible.top) / fItemHeight;
        // The pointer on the top row while earlier items exist scrolls up one row, redraws and
        // selects nothing; the bottom row does the same the other way.
        if (item == fFirst && fFirst > 1) {
            Scroll(-1);
            Draw(&fVisible);
            return 0;
        }
        if (item == last && last < fItemCount) {
            Scroll(1);
            Draw(&fVisible);
            return 0;
        }
        // Out-of-range and disabled items give 0.
        return item >= 1 && item <= fItemCount && IsItemEnabled(int16_t(item)) ? int16_t(item) : 0;
    }
    Rect screen;
    GetScreenRect(&screen);
    const bool withinWidth = where.h >= fVisible.left && where.h < fVisible.right;
    if (withinWidth && where.v >= screen.top && where.v < fVisible.top && fFirst > 1) {
        // Above the column and within its width, the menu scrolls one row per 10 pixels of
        // distance, capped at fFirst-1: 35 pixels above with fFirst 3 gives min(3, 2) = 2.
        const int32_t n = std::min<int32_t>((fVisible.top - where.v) / 10, fFirst - 1);
        if (n > 0) {
            Scroll(-n);
            ForeColor(blackColor);
            BackColor(whiteColor);
            Draw(&fVisible);
        }
        return 0;
    }
    if (withinWidth && where.v >= fVisible.bottom && where.v < screen.bottom && last < fItemCount) {
        // Below the column: 25 pixels below with last 10 of 12 items gives min(2, 2) = 2.
        const int32_t n = std::min<int32_t>((where.v - fVisible.bottom) / 10, fItemCount - last);
        if (n > 0) {
            Scroll(n);
            ForeColor(blackColor);
            BackColor(whiteColor);
            Draw(&fVisible);
        }
        return 0;
    }
    // A pointer outside the column's width, or with nothing left to scroll, gives 0.
    return 0;
}

void CustomMenu::GetScreenRect(Rect* r)
{
    // The gray region's bounds span every screen.
    GetRegionBounds(GetGrayRgn(), r);
}

void CustomMenu::ClipRectToScreen(Rect* r)
{
    Rect screen;
    GetScreenRect(&screen);
    SectRect(r, &screen, r);
    // The clipped height is cut to whole rows: 100 pixels at height 15 becomes 90.
    if (fItemHeight >= 1) r->bottom = int16_t(r->top + (r->bottom - r->top) / fItemHeight * fItemHeight);
}

void CustomMenu::GetDeviceRect(Point, Rect* r)
{
    GetScreenRect(r);
}

// ---- The definition procedure --------------------------------------------------------------------

CustomMenu* GetCustomMenu(MenuRef menu)
{
    CustomMenu* object = nullptr;
    UInt32 size = 0;
    // Only a property that exists and is exactly pointer-sized is read back as the object.
    if (GetMenuItemProperty(menu, 0, kCustomMenuCreator, kCustomMenuTag, sizeof object, &size, &object) !=
            noErr ||
        size != sizeof object)
        return nullptr;
    return object;
}

void HandleCustomMenuMessage(CustomMenuFactory factory, SInt16 message, MenuRef menu, Rect* menuRect,
                             Point hitPt, SInt16* whichItem)
{
    if (message == kMenuInitMsg) {
        CustomMenu* object = factory ? factory(menu) : nullptr;
        // On failure nothing is stored, so later messages find no property and return early.
        if (!object || !object->Init()) {
            delete object;
            if (whichItem) *whichItem = -1; // a failed menu
            return;
        }
        // The pointer value itself is stored, sizeof object bytes, which is what GetCustomMenu
        // reads back.
        SetMenuItemProperty(menu, 0, kCustomMenuCreator, kCustomMenuTag, sizeof object, &object);
        if (whichItem) *whichItem = 0;
        return;
    }
    CustomMenu* object = GetCustomMenu(menu);
    if (!object) return;
    switch (message) {
    case kMenuDrawMsg:
        object->Draw(menuRect);
        break;
    case kMenuSizeMsg:
        object->Size(hitPt);
        break;
    case kMenuPopUpMsg:
        object->Pop(menuRect, hitPt, whichItem ? *whichItem : 1);
        break;
    case kMenuFindItemMsg: {
        // For find-item, whichItem points to a MenuTrackingData, not to an item number.
        auto* data = reinterpret_cast<MenuTrackingData*>(whichItem);
        int16_t item = 0;
        object->Choose(hitPt, &item);
        if (!data) break;
        // A disabled item under the mouse is reported as under it, but not selected.
        const int16_t under = item ? item : object->RowItem(hitPt);
        data->itemUnderMouse = MenuItemIndex(under);
        data->itemSelected = MenuItemIndex(item && object->IsItemEnabled(item) ? item : 0);
        object->Item2Rect(under, &data->itemRect);
        break;
    }
    case kMenuDisposeMsg:
        // The property is removed before the delete, so GetCustomMenu never returns a deleted
        // object.
        RemoveMenuItemProperty(menu, 0, kCustomMenuCreator, kCustomMenuTag);
        delete object;
        break;
    default:
        break;
    }
}

namespace
{
CustomMenu* MakeBaseMenu(MenuRef menu)
{
    return new CustomMenu(menu);
}
} // namespace

void CustomMenuDefProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem)
{
    HandleCustomMenuMessage(MakeBaseMenu, message, menu, menuRect, hitPt, whichItem);
}
