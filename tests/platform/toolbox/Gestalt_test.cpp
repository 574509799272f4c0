/*
 * Checks that the answer to ppcf has bit 0x10 set both in its value and in its first byte in
 * memory, and that unknown selectors fail.
 */
#include "platform/toolbox/Gestalt.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Gestalt, TheVectorUnitIsReportedInTheLowestAddressedByte)
{
    SInt32 response = 0;
    ASSERT_EQ(Gestalt(FourCC("ppcf"), &response), noErr);
    uint8_t first;
    std::memcpy(&first, &response, 1);
    EXPECT_NE(first & 0x10, 0);
    EXPECT_NE(response & 0x10, 0);
    EXPECT_EQ(Gestalt(FourCC("zzzz"), &response), gestaltUndefSelectorErr);
}
