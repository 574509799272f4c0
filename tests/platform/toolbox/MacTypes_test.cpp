/*
 * Checks that FourCC packs its four characters big-endian, with the first character in the top
 * byte.
 */
#include "platform/toolbox/MacTypes.h"

#include <gtest/gtest.h>

TEST(MacTypes, FourCharacterCodesPutTheFirstCharacterHighest)
{
    EXPECT_EQ(FourCC("byps"), 0x62797073u);
    EXPECT_EQ(FourCC("____"), 0x5F5F5F5Fu);
    EXPECT_EQ(FourCC("totl"), 0x746F746Cu);
}
