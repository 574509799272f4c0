/*
 * Checks KorrinParm and its kinds: the base answers, the type code and data size of each kind, the
 * mapping between a value and its normalised position, where a centre value bends the curve, how
 * integers round from that position, and which setters refuse values and how they set the changed
 * flag. It also checks NaN handling and saturation in float-to-integer conversion, value text, and
 * the clipping and bounding of names and strings. The helpers format into a buffer of
 * kKorrinTextSize bytes, the size the unbounded getters write into.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "framework/core/KorrinParm.h"

namespace
{

// These overloads format the current value, a given integer, or a given float, and return the text
// as a std::string.
std::string ValueText(KorrinParm& p)
{
    char t[kKorrinTextSize];
    p.GetValueString(t);
    return t;
}
std::string ValueText(KorrinParm& p, int32_t v)
{
    char t[kKorrinTextSize];
    p.GetValueString(t, v);
    return t;
}
std::string ValueText(KorrinParm& p, float v)
{
    char t[kKorrinTextSize];
    p.GetValueString(t, v);
    return t;
}
std::string NormText(KorrinParm& p, float n)
{
    char t[kKorrinTextSize];
    p.GetValueStringNormalized(t, n);
    return t;
}

} // namespace

TEST(KorrinParm, NeutralBaseAnswers)
{
    KorrinParm p(7);
    EXPECT_EQ(p.GetParmID(), 7u);
    EXPECT_EQ(p.GetParmType(), 0);
    EXPECT_EQ(p.GetDataNature(), -1);
    EXPECT_EQ(p.GetRelatedPellan(), -1);
    EXPECT_EQ(p.GetNumberOfSteps(), 100);
    EXPECT_EQ(p.GetDataSize(), 4);
    EXPECT_EQ(p.GetLongValue(), 0);
    EXPECT_EQ(p.GetFloatValue(), 0.0f);
    EXPECT_EQ(p.GetValueNormalized(), 0.0f);
    EXPECT_TRUE(p.HasStrings());
    EXPECT_EQ(ValueText(p), "");
    EXPECT_EQ(p.GetAutomatable(), 0);
    EXPECT_EQ(p.GetConsolable(), 0);
    FSSpec spec;
    // The pattern bytes make the zeros expected below show that GetFSSpec wrote every checked
    // field.
    std::memset(&spec, 0x55, sizeof(spec));
    p.GetFSSpec(&spec);
    EXPECT_EQ(spec.vRefNum, 0);
    EXPECT_EQ(int32_t{spec.parID}, 0);
    EXPECT_EQ(spec.name[0], 0);
    uint32_t size = 16;
    // A null buffer with a nonzero size still yields 0 bytes.
    EXPECT_EQ(p.GetCustomData(nullptr, size), 0u);
}

TEST(KorrinParm, KindsSetTypeSizeAndFlags)
{
    FloatParm f(0, 0.5f, 0, 1);
    LongParm l(1, 3, 0, 9);
    SwitchParm s(2, 1);
    BypassParm b;
    PtrParm ptr(3, nullptr);
    CStringParm c(4, "abc");
    FSSpec spec{};
    FileSpecParm fs(5, &spec);
    CustomDataParm cd(6);
    struct Row {
        KorrinParm* p;
        int32_t type, size;
    } rows[] = {{&f, 2, 4},   {&l, 1, 4},   {&s, 1, 4},     {&b, 1, 4},
                {&ptr, 6, 4}, {&c, 5, 256}, {&fs, 128, 70}, {&cd, 127, 0}};
    for (auto& r : rows) {
        EXPECT_EQ(r.p->GetParmType(), r.type);
        EXPECT_EQ(r.p->GetDataSize(), r.size);
        EXPECT_EQ(r.p->GetConsolable(), 0);
    }
    // A range of 0 to 9 gives 10 steps, one per integer; a switch has 2.
    EXPECT_EQ(l.GetNumberOfSteps(), 10);
    EXPECT_EQ(s.GetNumberOfSteps(), 2);
    EXPECT_EQ(s.GetDataNature(), kNatureChoice);
    EXPECT_EQ(b.GetParmID(), 0x62797073u);
    EXPECT_STREQ(b.ParmName(), "Bypass");
    EXPECT_EQ(b.GetAutomatable(), 1);
    EXPECT_EQ(b.GetChanged(), 1);
    EXPECT_EQ(f.GetCenterValue(), 0.5f);
    // The range -3 to 4 has its midpoint at (−3 + 4) / 2 = 0.5, which is the expected centre.
    EXPECT_EQ(LongParm(9, 0, -3, 4).GetCenterValue(), 0.5f);
}

TEST(KorrinParm, NormalisationTable)
{
    struct Row {
        const char* what;
        float min, max, centre, value, normalised;
    };
    // Each row maps value to n = ((v − min) / range)^k, with k = ln 0.5 / ln((centre − min) /
    // range), so the centre always lands at 0.5. A centre of 0 in the range −10 to 10 gives k = 1,
    // so 5 maps to 15 / 20 = 0.75.
    const Row rows[] = {
        {"centre maps to half", 0, 1, 0.25f, 0.25f, 0.5f},
        {"bottom end", 0, 1, 0.25f, 0.0f, 0.0f},
        {"top end", 0, 1, 0.25f, 1.0f, 1.0f},
        {"linear default", -10, 10, 0.0f, 5.0f, 0.75f},
        {"Low (Hz) centre", 0.01f, 2000, 200, 200, 0.5f},
        // k = ln .5 / ln(.25) = .5, so n = sqrt((v - min) / range)
        {"square-root curve", 0, 1, 0.25f, 0.5f, float(std::sqrt(0.5))},
    };
    for (const Row& r : rows) {
        FloatParm p(0, r.min, r.min, r.max);
        p.SetCenterValue(r.centre);
        EXPECT_NEAR(p.GetValueNormalized(r.value), r.normalised, 1e-5f) << r.what;
        // Going back inverts the curve; the tolerance scales with the range, so wide ranges such
        // as 0.01 to 2000 are not held to an absolute error.
        p.SetValueNormalized(r.normalised);
        EXPECT_NEAR(p.GetFloatValue(), r.value, 1e-4f * (r.max - r.min)) << r.what;
    }
}

TEST(KorrinParm, QuintavelLowRoundTrips)
{
    FloatParm p(0, 200, 0.01f, 2000);
    p.SetCenterValue(200);
    // The points run from the bottom end, where the curve is steepest, to the top end, and the
    // tolerance is relative to each value.
    for (float v : {0.01f, 1.0f, 50.0f, 200.0f, 999.0f, 2000.0f}) {
        const float n = p.GetValueNormalized(v);
        p.SetValueNormalized(n);
        EXPECT_NEAR(p.GetFloatValue(), v, v * 1e-4f + 1e-4f) << v;
    }
}

TEST(KorrinParm, CentreNotInsideRangeFallsBackToLinear)
{
    // A centre at either end, outside the range, or NaN gives no usable exponent, so 0.3 maps to
    // 0.3 and 0.7 maps back to 0.7.
    for (float centre : {0.0f, 1.0f, -2.0f, 5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        FloatParm p(0, 0, 0, 1);
        p.SetCenterValue(centre);
        EXPECT_FLOAT_EQ(p.GetValueNormalized(0.3f), 0.3f) << centre;
        p.SetValueNormalized(0.7f);
        EXPECT_FLOAT_EQ(p.GetFloatValue(), 0.7f) << centre;
    }
    // With an empty range the position reads 0, and setting a position keeps the only possible
    // value.
    FloatParm zero(0, 1, 1, 1);
    EXPECT_EQ(zero.GetValueNormalized(1.0f), 0.0f);
    zero.SetValueNormalized(0.5f);
    EXPECT_EQ(zero.GetFloatValue(), 1.0f);
}

TEST(KorrinParm, LongNormalisationByNature)
{
    // In the range 0 to 2, n = 0.25 lands at 0.5, exactly between two integers, so the two natures
    // give different results.
    LongParm linear(0, 0, 0, 2);
    linear.SetDataNature(kNatureLinearInt);
    linear.SetValueNormalized(0.25f); // 0.5 rounds away from zero
    EXPECT_EQ(linear.GetLongValue(), 1);
    EXPECT_FLOAT_EQ(linear.GetValueNormalized(2), 1.0f);
    LongParm skewed(0, 0, 0, 2);
    skewed.SetDataNature(kNatureContinuous);
    skewed.SetValueNormalized(0.25f); // truncated
    EXPECT_EQ(skewed.GetLongValue(), 0);
}

TEST(KorrinParm, NormalisedTextOfLinearIntegerRoundsLikeTheSetter)
{
    // For every integer from 1 to 24, the text of its normalised position and the value set from
    // that position must both equal the integer, so the text and the setter round the same way.
    LongParm notches(0, 8, 1, 24); // "Notch count"
    notches.SetDataNature(kNatureLinearInt);
    for (int32_t v = 1; v <= 24; ++v) {
        const float n = notches.GetValueNormalized(v);
        EXPECT_EQ(NormText(notches, n), std::to_string(v)) << v;
        notches.SetValueNormalized(n);
        EXPECT_EQ(notches.GetLongValue(), v);
    }
    LongParm plain(0, 0, 0, 10);
    EXPECT_EQ(NormText(plain, 0.55f), "5"); // skewed curve, truncated
}

TEST(KorrinParm, SettersTable)
{
    FloatParm f(0, 0.5f, 0, 1);
    // ValidateParam clears the changed flag (the bypass starts at 1 and reads 0 after it), so the
    // flags below reflect only the setters that follow.
    f.ValidateParam();
    f.SetFloatValue(2.0f); // refused, still marked changed
    EXPECT_EQ(f.GetFloatValue(), 0.5f);
    EXPECT_EQ(f.GetChanged(), 1);
    f.SetFloatValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f.GetFloatValue(), 0.5f);
    f.SetFloatValue(0.75f);
    EXPECT_EQ(f.GetFloatValue(), 0.75f);
    EXPECT_EQ(f.GetLongValue(), 0);

    BypassParm b;
    b.ValidateParam();
    // Unlike the float refusal above, a refused bypass value leaves the changed flag clear.
    for (int32_t bad : {2, -1, 0x7FFFFFFF}) {
        b.SetLongValue(bad);
        EXPECT_EQ(b.GetLongValue(), 0) << bad;
        EXPECT_EQ(b.GetChanged(), 0) << bad;
    }
    b.SetLongValue(1);
    EXPECT_EQ(b.GetLongValue(), 1);
    EXPECT_EQ(b.GetChanged(), 1);

    CStringParm c(0, "same");
    c.ValidateParam();
    c.SetCString("same");
    EXPECT_EQ(c.GetChanged(), 0);
    c.SetCString("other");
    EXPECT_EQ(c.GetChanged(), 1);

    LongParm l(0, 0, 0, 10);
    l.SetLongValue(50); // unchecked: readers clamp
    EXPECT_EQ(l.GetLongValue(), 50);
    // The conversion truncates toward zero: −3.9 becomes −3.
    l.SetFloatValue(-3.9f);
    EXPECT_EQ(l.GetLongValue(), -3);
}

TEST(KorrinParm, FloatToIntegerConversionsIgnoreNaNAndSaturate)
{
    LongParm l(0, 5, 0, 10);
    // NaN leaves the value alone; ±1e30 saturates to the int32 limits instead of overflowing.
    l.SetFloatValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(l.GetLongValue(), 5);
    l.SetFloatValue(1e30f);
    EXPECT_EQ(l.GetLongValue(), std::numeric_limits<int32_t>::max());
    l.SetFloatValue(-1e30f);
    EXPECT_EQ(l.GetLongValue(), std::numeric_limits<int32_t>::min());
    l.SetDataNature(kNatureLinearInt);
    // The value is reset to 5 after the nature changes, so the NaN check below has a known value
    // to keep.
    l = 5;
    l.SetValueNormalized(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(l.GetLongValue(), 5);
    // In the range 0 to 10, n = 1e30 gives far more than int32 can hold, so the result saturates
    // the same way as the direct setter does.
    l.SetValueNormalized(1e30f);
    EXPECT_EQ(l.GetLongValue(), std::numeric_limits<int32_t>::max());
    l.SetValueNormalized(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(l.GetLongValue(), std::numeric_limits<int32_t>::min());
}

TEST(KorrinParm, FloatInitialValueOutsideRangeIsClamped)
{
    // The initial value is clamped into the range, NaN falls to the minimum, and the stored
    // initial value is clamped too.
    EXPECT_EQ(FloatParm(0, 5, 0, 1).GetFloatValue(), 1.0f);
    EXPECT_EQ(FloatParm(0, -5, 0, 1).GetFloatValue(), 0.0f);
    EXPECT_EQ(FloatParm(0, std::numeric_limits<float>::quiet_NaN(), 0, 1).GetFloatValue(), 0.0f);
    EXPECT_EQ(FloatParm(0, 5, 0, 1).GetInitFloatValue(), 1.0f);
}

TEST(KorrinParm, PointerParameterHoldsTheWholePointer)
{
    int target = 0;
    PtrParm p(18, &target);
    EXPECT_EQ(p.GetPtrValue(), &target);
    // An address above 32 bits shows that the full pointer width is kept.
    void* high = reinterpret_cast<void*>(uintptr_t(0x7FFF12345678ull));
    p.SetPtrValue(high);
    EXPECT_EQ(p.GetPtrValue(), high);
    p = static_cast<void*>(nullptr);
    EXPECT_EQ(p.GetPtrValue(), nullptr);
}

TEST(KorrinParm, ValueStringTable)
{
    FloatParm f(0, 0.5f, 0, 1);
    // Float text uses six decimals. Integer-parameter text for a float uses two decimals with no
    // leading zero, so 12.345 becomes 12.34. A switch reads On for any nonzero value.
    EXPECT_EQ(ValueText(f), "0.500000");
    EXPECT_EQ(ValueText(f, int32_t(3)), "3.000000");
    EXPECT_EQ(NormText(f, 0.25f), "0.250000");
    LongParm l(0, -42, -100, 100);
    EXPECT_EQ(ValueText(l), "-42");
    EXPECT_EQ(ValueText(l, 0.5f), ".50");
    EXPECT_EQ(ValueText(l, 12.345f), "12.34");
    SwitchParm s(0, 0);
    EXPECT_EQ(ValueText(s, int32_t(1)), "On");
    EXPECT_EQ(ValueText(s, int32_t(7)), "On");
    EXPECT_EQ(ValueText(s, int32_t(0)), "Off");
    EXPECT_EQ(ValueText(s), "Off");

    // The widest "%f" text fits the documented buffer, and the bounded form cuts and terminates.
    FloatParm huge(0, 3e38f, 0, 3.4e38f);
    EXPECT_LT(ValueText(huge).size(), kKorrinTextSize);
    char small[6];
    // The bounded form keeps five characters plus the terminator within the 6-byte buffer.
    huge.GetValueStringBounded(small, sizeof(small));
    EXPECT_EQ(std::string(small), "30000");
    huge.GetValueStringBounded(small, 0); // writes nothing
}

TEST(KorrinParm, ClippedNameTable)
{
    KorrinParm p(0);
    p.SetParmName("Grain length");
    struct Row {
        int32_t max;
        const char* expected;
    } rows[] = {{5, "Grn l"}, {20, "Grn lngth"}, {0, ""}, {1, "G"}};
    for (auto& r : rows) {
        char out[32];
        std::memset(out, 'x', sizeof(out));
        p.GetClippedParmName(out, r.max);
        EXPECT_STREQ(out, r.expected) << r.max;
    }
    // In place, on the buffer holding the name.
    char buf[32];
    p.GetParmName(buf);
    p.GetClippedParmName(buf, 31);
    EXPECT_STREQ(buf, "Grn lngth");
    // Upper-case vowels are dropped too, and so is Y, leaving only the space.
    p.SetParmName("YoU aEiO");
    p.GetClippedParmName(buf, 31);
    EXPECT_STREQ(buf, " ");
}

TEST(KorrinParm, NamesAndTextsAreBounded)
{
    KorrinParm p(0);
    p.SetParmName("0123456789012345678901234567890123456789");
    // A name is capped at 31 characters and a string at 255; the bounded copy keeps size − 1
    // characters.
    EXPECT_EQ(std::strlen(p.ParmName()), 31u);
    std::string longText(400, 'q');
    CStringParm c(0, longText.c_str());
    char out[kKorrinTextSize];
    c.GetCString(out);
    EXPECT_EQ(std::strlen(out), 255u);
    char small[4];
    c.GetCStringBounded(small, sizeof(small));
    EXPECT_STREQ(small, "qqq");
}

TEST(KorrinParm, FileSpecCopiesSeventyBytes)
{
    FSSpec in{};
    in.vRefNum = -3;
    in.parID = 1234567;
    in.name[0] = 4;
    std::memcpy(in.name + 1, "abcd", 4);
    FileSpecParm p(0, &in);
    p.ValidateParam();
    FSSpec out{};
    p.GetFSSpec(&out);
    // All 70 bytes are compared, so padding and the unused name bytes must also survive the copy.
    EXPECT_EQ(std::memcmp(&in, &out, sizeof(FSSpec)), 0);
    in.parID = 9;
    // After ValidateParam, setting a new spec marks the parameter changed again.
    p.SetFSSpec(&in);
    EXPECT_EQ(p.GetChanged(), 1);
    p.GetFSSpec(&out);
    EXPECT_EQ(int32_t{out.parID}, 9);
}
