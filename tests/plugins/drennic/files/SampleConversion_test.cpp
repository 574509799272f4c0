/*
 * Tests CSoundFile's conversions between integer samples of one to three bytes and floats. Reading
 * divides by full scale, and 24-bit samples are first top-aligned and divided by 2147483647.
 * Writing truncates toward zero and clips. `Native` builds sample bytes and `Written` decodes what
 * FloatToSample stored, both in the machine's byte order, so the tests hold on either endianness.
 */
#include "plugins/drennic/files/CSoundFile.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace
{

// A sample in the machine's byte order from its value.
std::vector<UInt8> Native(int32_t value, UInt32 bytes)
{
    std::vector<UInt8> out(bytes);
    for (UInt32 i = 0; i < bytes; ++i) {
        // Picks each byte's shift by byte order: 0x123456 in 3 bytes on a little-endian machine
        // gives 56 34 12.
        UInt32 shift = std::endian::native == std::endian::little ? 8 * i : 8 * (bytes - 1 - i);
        out[i] = UInt8(uint32_t(value) >> shift);
    }
    return out;
}

int32_t Written(float x, UInt32 bytes)
{
    // Sized for the widest sample, so any `bytes` from 1 to 3 fits.
    UInt8 p[3] = {};
    CSoundFile::FloatToSample(x, p, bytes);
    uint32_t u = 0;
    for (UInt32 i = 0; i < bytes; ++i) {
        UInt32 shift = std::endian::native == std::endian::little ? 8 * i : 8 * (bytes - 1 - i);
        u |= uint32_t(p[i]) << shift;
    }
    // sign-extend from bytes*8 bits
    int s = 32 - int(bytes) * 8;
    // Shifting up then arithmetically down restores the sign: for 2 bytes s is 16, and 0xFFFF
    // becomes 0xFFFF0000 and then -1.
    return int32_t(u << s) >> s;
}

} // namespace

TEST(SampleConversion, ReadScalesByFullScale)
{
    const struct {
        int32_t sample;
        UInt32 bytes;
        double expected;
    } rows[] = {
        {0x7FFFFF, 3, 2147483392.0 / 2147483647.0},   // just below 1.0
        {-0x800000, 3, -2147483648.0 / 2147483647.0}, // -1.0000000005
        {1, 3, 256.0 / 2147483647.0},
        {0, 3, 0.0},
        {32767, 2, 32767.0 / 32768.0},
        {-32768, 2, -1.0},
        {16384, 2, 0.5},
        {127, 1, 127.0 / 128.0},
        {-128, 1, -1.0},
        {-64, 1, -0.5},
    };
    for (const auto& row : rows) {
        std::vector<UInt8> p = Native(row.sample, row.bytes);
        EXPECT_EQ(CSoundFile::SampleToFloat(p.data(), row.bytes), float(row.expected))
            << row.sample << " at " << row.bytes << " bytes";
    }
}

TEST(SampleConversion, WriteTruncatesTowardZeroAndClipsBeyondFullScale)
{
    const struct {
        float x;
        UInt32 bytes;
        int32_t expected;
    } rows[] = {
        {1.0f, 3, 0x7FFFFF},
        {-1.0f, 3, -0x800000},
        {1.5f, 3, 0x7FFFFF},   // clipped, not wrapped to
                               // the negative side
        {-1.5f, 3, -0x800000}, // clipped
        {1.4142135f, 3, 0x7FFFFF},
        {0.5f, 3, 0x3FFFFF}, // 1073741823.5 truncated, then >> 8
        {-0.5f, 3, -0x400000},
        {1e-9f, 3, 0},
        {-1e-9f, 3, -1},  // -2.1 truncates to -2, >> 8
                          // keeps the sign
        {1.0f, 2, 32767}, // 32768 does not fit: the largest positive value
        {-1.0f, 2, -32768},
        {0.5f, 2, 16384},
        {-0.99999f, 2, -32767},
        {3.0f, 2, 32767},
        {-3.0f, 2, -32768},
        {1.0f, 1, 127},
        {-1.0f, 1, -128},
        {0.5f, 1, 64},
        {-0.004f, 1, 0},
        {INFINITY, 3, 0x7FFFFF},
        {-INFINITY, 2, -32768},
        {NAN, 3, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Written(row.x, row.bytes), row.expected) << row.x << " at " << row.bytes << " bytes";
}

TEST(SampleConversion, EveryWrittenValueReadsBackWithinOneStep)
{
    for (UInt32 bytes = 1; bytes <= 3; ++bytes) {
        // One quantization step at full scale: 1/128 for one byte, 1/8388608 for three.
        const double step = 1.0 / double(1 << (8 * bytes - 1));
        // Runs from -1.1 to 1.1 in steps of 0.001, so values beyond full scale exercise clipping
        // too.
        for (int i = -1100; i <= 1100; ++i) {
            float x = float(i / 1000.0);
            UInt8 p[3];
            CSoundFile::FloatToSample(x, p, bytes);
            float back = CSoundFile::SampleToFloat(p, bytes);
            // Values beyond full scale are written clipped, so the clipped input is what must come
            // back.
            double clipped = std::fmin(std::fmax(x, -1.0), 1.0);
            // The slack of 1.0001 covers the 24-bit read dividing by 2147483647 rather than 2^31.
            EXPECT_LE(std::fabs(back - clipped), step * 1.0001) << x << " at " << bytes << " bytes";
        }
    }
}
