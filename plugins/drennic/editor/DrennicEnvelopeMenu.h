// The picture menu of Drennic's envelope choice. UI thread only.
#pragma once

#include "framework/editor/CustomMenu.h"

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
