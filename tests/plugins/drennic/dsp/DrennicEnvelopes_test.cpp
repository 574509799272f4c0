// Envelope tables and their resampling to grain lengths.
#include "plugins/drennic/dsp/DrennicEnvelopes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr uint32_t L = 44100;

std::vector<float> Table(int shape, double attack, double release)
{
    std::vector<float> t(L + 100, -7.0f);
    DrennicFillEnvelopeTable(t.data(), L, shape, attack, release);
    return t;
}

double Energy(const std::vector<float>& t, uint32_t n)
{
    double e = 0;
    for (uint32_t i = 0; i < n; ++i)
        e += double(t[i]) * t[i];
    return e;
}

} // namespace

// The process's four envelopes: values at the edges of their parts.
TEST(DrennicEnvelopes, EdgesOfTheFourShapes)
{
    const uint32_t A50 = L / 2, A5 = uint32_t(L * 0.05), R30 = uint32_t(L * 0.3);
    auto tri = Table(0, 0.5, 0.5);
    EXPECT_FLOAT_EQ(tri[0], 0.0f);
    EXPECT_NEAR(tri[A50 - 1], 1.0, 1e-4);
    EXPECT_NEAR(tri[A50], 1.0 - 1.0 / A50 * 1,
                1e-4); // start of the release ramp (L - 1 - j with j = A50 - 1)
    EXPECT_FLOAT_EQ(tri[L - 1], 0.0f);

    auto sq = Table(1, 0.05, 0.05);
    EXPECT_FLOAT_EQ(sq[0], 0.0f);
    EXPECT_NEAR(sq[A5 - 1], double(A5 - 1) / A5, 1e-6);
    EXPECT_FLOAT_EQ(sq[A5], 1.0f);
    EXPECT_FLOAT_EQ(sq[L - A5 - 1], 1.0f);
    EXPECT_NEAR(sq[L - A5], double(A5 - 1) / A5, 1e-6);
    EXPECT_FLOAT_EQ(sq[L - 1], 0.0f);

    auto cosine = Table(2, 0.5, 0.5);
    EXPECT_NEAR(cosine[0], 0.0, 1e-7);
    EXPECT_NEAR(cosine[A50 / 2], 0.5, 1e-4);
    EXPECT_NEAR(cosine[A50 - 1], 1.0, 1e-6);
    EXPECT_NEAR(cosine[L - 1], 0.0, 1e-7);

    // Sharp attack: 0 -> 1 over 2 % of the length, down to 0.2 by 5 %, hold, 0.2 -> 0 over 30 %.
    auto sharp = Table(3, 0.05, 0.3);
    const uint32_t B = uint32_t(A5 * 0.4);
    EXPECT_FLOAT_EQ(sharp[0], 0.0f);
    EXPECT_NEAR(sharp[B], 1.0, 1e-3);
    EXPECT_NEAR(sharp[A5 - 1], 0.2 + 0.8 / (A5 - B), 1e-3);
    EXPECT_FLOAT_EQ(sharp[A5], 0.2f);
    EXPECT_FLOAT_EQ(sharp[L - R30 - 1], 0.2f);
    EXPECT_NEAR(sharp[L - R30], 0.2, 1e-3);
    EXPECT_NEAR(sharp[L - 1], 0.2 / R30, 1e-3);
}

// Energies worked out from the shapes' formulas.
TEST(DrennicEnvelopes, EnergyOfEachShape)
{
    struct Row {
        int shape;
        double attack, release, expected;
    } rows[] = {
        {0, 0.5, 0.5, L / 3.0},                      // triangle: two linear ramps
        {1, 0.05, 0.05, L * (0.9 + 2 * 0.05 / 3.0)}, // square: short ramps and a plateau
        {2, 0.5, 0.5, L * 3.0 / 8.0},                // raised cosine over the whole length (Hann)
        {3, 0.05, 0.3, L * 0.02 / 3 + L * 0.03 * 1.24 / 3 + 0.04 * L * 0.65 + 0.04 * L * 0.3 / 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shape);
        auto t = Table(r.shape, r.attack, r.release);
        EXPECT_NEAR(Energy(t, L), r.expected, r.expected * 2e-3);
    }
}

TEST(DrennicEnvelopes, UnknownShapeLeavesTheTable)
{
    auto t = Table(7, 0.5, 0.5);
    EXPECT_FLOAT_EQ(t[0], -7.0f);
    EXPECT_FLOAT_EQ(t[L / 2], -7.0f);
}

// Resampled to a grain: shape 3 over the whole grain, others only in the attack and release parts.
TEST(DrennicEnvelopes, GrainEnvelopeFollowsTheTableAtAnyLength)
{
    auto tri = Table(0, 0.5, 0.5);
    const uint32_t N = 1000;
    std::vector<float> env(N + 100, 0.0f), grain(N, 1.0f);
    DrennicBuildGrainEnvelope(env.data(), N, tri.data(), L, 0, 0.5, 0.5);
    DrennicApplyGrainEnvelope(grain.data(), env.data(), N, 0, 0.5, 0.5);
    double e = 0;
    for (float g : grain)
        e += double(g) * g;
    EXPECT_NEAR(e, N / 3.0, N * 3e-3);
    EXPECT_NEAR(grain[N / 2 - 1], 1.0, 3e-3);

    auto sq = Table(1, 0.05, 0.05);
    std::vector<float> g2(N, 0.5f);
    DrennicBuildGrainEnvelope(env.data(), N, sq.data(), L, 1, 0.05, 0.05);
    DrennicApplyGrainEnvelope(g2.data(), env.data(), N, 1, 0.05, 0.05);
    EXPECT_FLOAT_EQ(g2[0], 0.0f);
    EXPECT_FLOAT_EQ(g2[N / 2], 0.5f);
    EXPECT_NEAR(g2[25], 0.25, 0.01);
}
