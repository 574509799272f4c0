// The grain-envelope choice of Drennic's panel and its picture menu. UI thread only.
#pragma once

#include "framework/editor/CustomMenu.h"
#include "framework/editor/PellanControl.h"

// "Envelope" (control 1028; 1 triangle, 2 square, 3 sharp attack, 4 cosine), shown as a picture of the
// shape: row c of strip 6128 (read at 16 bits), rows 17c - 17 .. 17c - 2, drawn into the frame less
// its last 14 pixels (the panel shows the pop-up's arrow there). A click pops up the four shapes as a
// picture menu (DrennicEnvelopeMenu) with the current one at the control's top-left corner;
// Option-click returns to the default (square).
class DrennicEnvelopChoice : public virtual PellanControl
{
public:
    static constexpr int16_t kMenuID = 5555;
    static constexpr int16_t kShapes = 4;
    static constexpr int16_t kArrowMargin = 14;

    ~DrennicEnvelopChoice() override;
    int16_t ParseExtraParams(char* extra) override;
    void InitFromKCCInfo(int32_t variant) override;
    void Draw() override;
    void DoClick(Point* where, int32_t modifiers) override;
    void MakeValuePublic() override;
    void GetPublicValue() override;

    int32_t Choice() const { return fChoice; }
    // The strip's rows of a choice; a choice outside 1..4 (never from the parameter, which clamps)
    // shows the nearest shape.
    static Rect StripRow(int32_t choice, int16_t width);

private:
    PixMapHandle fStrip = nullptr; // 6128
    int32_t fChoice = 1;
};

// The envelope menu: item n (1..4) drawn as picture 6129 + n, highlighted as 6133 + n, every row the
// size of picture 6130. Without picture 6130 the menu cannot be made (its row height would be 0).
class DrennicEnvelopeMenu : public CustomMenu
{
public:
    explicit DrennicEnvelopeMenu(MenuRef menu);
    ~DrennicEnvelopeMenu() override;

    void DrawEnabled(Rect* r, int16_t item) override;
    void DrawHilite(int16_t item, Rect* r) override;
    bool IsItemEnabled(int16_t item) override;
    int16_t GetItemHeight() override;
    int16_t GetItemWidth() override;

    // Copies the whole picture into r of the current graphics world, the foreground black meanwhile.
    void PutPixMap(PixMapHandle pict, Rect* r);

private:
    PixMapHandle fItems[4] = {};   // 6130..6133
    PixMapHandle fHilited[4] = {}; // 6134..6137
};

// The envelope menu's definition: the custom menu's messages, with a DrennicEnvelopeMenu made at init,
// and the highlight message (11) answered by redrawing the previous item and highlighting the new one.
void EnvelopeMenuDefProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, SInt16* whichItem);
