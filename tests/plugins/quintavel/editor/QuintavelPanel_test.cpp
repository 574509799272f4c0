// Quintavel's editor built from its compiled layout and painted pictures behind an echoing test host,
// driven through the event queue, with the process running behind it.
#include "QuintavelPanelRig.h"

#include "framework/editor/PixMapUtils.h"
#include "plugins/quintavel/editor/QTV_LFOSpeedSlider.h"
#include "plugins/quintavel/editor/QTV_NotchDisplay.h"
#include "plugins/quintavel/editor/QTV_PhaseOval.h"
#include "plugins/quintavel/editor/QuintavelControls.h"
#include "platform/toolbox/Resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

using qtvtest::PanelRig;

namespace
{

constexpr uint32_t kUnbound = 0x5F5F5F5F;
constexpr uint32_t kYellow = 0xFFFC00;    // the left marks at full wet
constexpr uint32_t kOrangeRed = 0xFF5E2D; // the right marks

// Frames of the layout (panel coordinates).
constexpr Rect kDisplay{76, 24, 160, 376};
constexpr Rect kOval{76, 404, 130, 640};
constexpr Rect kSpeed{238, 404, 286, 616};

bool IsRed(uint32_t rgb)
{
    return (rgb >> 16) > 0xE0 && ((rgb >> 8) & 0xFF) < 0x80;
}

// The items of 'DITL' 128 as the panel reads them: keyword and control ID of every static text.
struct Item {
    std::string keyword;
    int32_t id;
};
std::vector<Item> LayoutItems()
{
    std::vector<Item> items;
    Handle ditl = Get1Resource(FourCC("DITL"), 128);
    if (!ditl) return items;
    int16_t count;
    std::memcpy(&count, *ditl, 2);
    Size at = 2;
    for (int i = 0; i <= count; ++i) {
        auto* item = reinterpret_cast<DITLStruct*>(*ditl + at);
        if (item->itemType & 8) {
            char keyword[256], rest[256];
            int32_t id = 0;
            ParseDITLItem(item, keyword, &id, rest);
            items.push_back({keyword, id});
        }
        at += 14 + item->dataLength;
        at += at & 1;
    }
    ReleaseResource(ditl);
    return items;
}

} // namespace

TEST(QuintavelPanel, EveryLayoutItemBecomesAControlBoundToItsParameter)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    const std::vector<Item> items = LayoutItems();
    ASSERT_FALSE(items.empty());
    int known = 0;
    for (const Item& item : items) {
        SCOPED_TRACE(item.keyword);
        PellanControl* made = QuintavelCreatePellan(item.keyword.c_str());
        if (!made) continue;
        delete made;
        ++known;
        EXPECT_NE(rig.Find(item.id), nullptr);
    }
    EXPECT_EQ(rig.panel->CountPellans(), known);
    // Control ID -> the parameter the panel bound it to.
    const std::pair<int32_t, uint32_t> bindings[] = {
        {1010, kQtvNotchCount}, {1011, kQtvFeedback},     {1012, kQtvLow},    {1013, kQtvHigh},
        {1020, kQtvSpread},     {1025, kQtvStereoOffset}, {1030, kQtvWetDry}, {1040, kQtvLFOChoice},
        {1060, kQtvLFOSpeed},   {1201, kQtvOneShotEnd},   {1100, kUnbound},   {1101, kUnbound},
        {1300, kUnbound},
    };
    for (const auto& [id, param] : bindings) {
        if (PellanControl* c = rig.Find(id)) {
            EXPECT_EQ(c->GetPublicParamID(), param) << "control " << id;
        }
    }
    ASSERT_NE(rig.Find(1060), nullptr);
    ASSERT_NE(rig.Find(1201), nullptr);
    ASSERT_NE(rig.Find(1300), nullptr);
}

TEST(QuintavelPanel, DrawsAtTheSizeOfItsBackground)
{
    PanelRig rig;
    ASSERT_TRUE(rig.Ok());
    Rect frame;
    rig.panel->GetFrame(&frame);
    EXPECT_EQ(frame.right - frame.left, 660);
    EXPECT_EQ(frame.bottom - frame.top, 354);
    PixMapHandle back = qtv::LoadPict(5000);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(qtv::PictWidth(back), 660);
    EXPECT_EQ(qtv::PictHeight(back), 354);
    DisposePixMapAndBits(back);
    rig.Render(4096);
    rig.Draw();
    EXPECT_FALSE(rig.Snapshot("quintavel-panel").empty());
}
