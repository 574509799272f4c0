// The text style saver: font, size, face and mode saved, set and put back, seen in what the port draws.
#include "framework/editor/Offscreen.h"
#include "framework/editor/StackSavers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{

struct TextStyle {
    int16_t font, size, face, mode;
    bool operator==(const TextStyle&) const = default;
};

TextStyle PortStyle()
{
    CGrafPtr port = QDCurrentPort();
    return {GetPortTextFont(port), GetPortTextSize(port), int16_t(GetPortTextFace(port)),
            GetPortTextMode(port)};
}

void SetStyle(const TextStyle& s)
{
    TextFont(s.font);
    TextSize(s.size);
    TextFace(Style(s.face));
    TextMode(s.mode);
}

// A panel-coordinate offscreen on a blue background, current while the fixture lives. The style the
// tests start from: Geneva 9, plain, srcOr.
class TextStyleSaver : public ::testing::Test
{
protected:
    static constexpr Rect kFrame{40, 100, 70, 220};
    static constexpr TextStyle kStart{geneva, 9, normal, srcOr};
    // Nothing like kStart in any field: Times 16 bold italic, srcCopy (which fills the text's box
    // with the background colour).
    static constexpr TextStyle kOther{times, 16, bold | italic, srcCopy};

    void SetUp() override
    {
        off.MakeOffCurrentPort();
        const RGBColor blue{0, 0, 65535};
        RGBBackColor(&blue);
        SetStyle(kStart);
    }
    void TearDown() override { off.MakeOnCurrentPort(); }

    // What the port draws with its current style: a sample line on a fresh blue ground.
    std::vector<uint32_t> Sample()
    {
        EraseRect(&kFrame);
        const unsigned char text[] = "\x07Mix 0dB";
        MoveTo(104, 60);
        DrawString(text);
        PixMapHandle pm = nullptr;
        off.QueryPixelMap(&pm);
        std::vector<uint32_t> px;
        for (int v = kFrame.top; v < kFrame.bottom; ++v)
            for (int h = kFrame.left; h < kFrame.right; ++h)
                px.push_back(QDGetPixel32(QDBits(pm), h, v));
        return px;
    }

    Offscreen off{kFrame};
};

TEST_F(TextStyleSaver, SetsTheFieldsGivenInOrderAndLeavesTheRest)
{
    const struct {
        int given;
        TextStyle during;
    } rows[] = {
        {0, kStart},
        {1, {kOther.font, kStart.size, kStart.face, kStart.mode}},
        {2, {kOther.font, kOther.size, kStart.face, kStart.mode}},
        {3, {kOther.font, kOther.size, kOther.face, kStart.mode}},
        {4, kOther},
    };
    const auto before = Sample();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        {
            StTextStyle saver = row.given == 0   ? StTextStyle()
                                : row.given == 1 ? StTextStyle(kOther.font)
                                : row.given == 2 ? StTextStyle(kOther.font, kOther.size)
                                : row.given == 3
                                    ? StTextStyle(kOther.font, kOther.size, kOther.face)
                                    : StTextStyle(kOther.font, kOther.size, kOther.face, kOther.mode);
            EXPECT_EQ(PortStyle(), row.during);
        }
        EXPECT_EQ(PortStyle(), kStart);
        EXPECT_EQ(Sample(), before);
    }
}

TEST_F(TextStyleSaver, RestoresOnEveryWayOut)
{
    const auto before = Sample();
    SetStyle(kOther);
    const auto other = Sample();
    SetStyle(kStart);
    ASSERT_NE(other, before);

    auto drawInOtherStyle = [&](int exit) {
        StTextStyle saver(kOther.font, kOther.size, kOther.face, kOther.mode);
        EXPECT_EQ(Sample(), other);
        if (exit == 1) return;
        if (exit == 2) throw std::runtime_error("drawing failed");
        SetStyle(kStart); // changed again by hand inside the scope
    };
    for (int exit : {0, 1, 2}) {
        SCOPED_TRACE(exit);
        try {
            drawInOtherStyle(exit);
        } catch (const std::runtime_error&) {
            EXPECT_EQ(exit, 2);
        }
        EXPECT_EQ(PortStyle(), kStart);
        EXPECT_EQ(Sample(), before);
    }
}

TEST_F(TextStyleSaver, FaceKeepsOnlyTheStyleBits)
{
    {
        StTextStyle saver(kStart.font, kStart.size, int16_t(0x0100 | bold));
        EXPECT_EQ(PortStyle().face, bold);
    }
    EXPECT_EQ(PortStyle(), kStart);
}

TEST_F(TextStyleSaver, PushSavesAgainAndPopRestoresNow)
{
    const TextStyle middle{helvetica, 12, underline, srcCopy};
    SetStyle(middle);
    const auto middleSample = Sample();
    SetStyle(kStart);
    {
        StTextStyle saver;
        SetStyle(middle);
        saver.Push(); // from now on the saver puts back `middle`
        SetStyle(kOther);
        saver.Pop();
        EXPECT_EQ(PortStyle(), middle);
        EXPECT_EQ(Sample(), middleSample);
        SetStyle(kOther);
    }
    EXPECT_EQ(PortStyle(), middle);
    EXPECT_EQ(Sample(), middleSample);
}

} // namespace
