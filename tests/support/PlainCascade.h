// The phaser's cascade written out plainly, one sample at a time and in double precision: every section
// as the normalised lattice of its coefficients (k2 = a2, k1 = a1 / (1 + a2), c = sqrt(1 - k^2), each
// rounded to float as the bank rounds them), the feedback taken from the last section, smoothed on the
// left channel of a pair. The reference the notch bank's tests and its bench compare with: the bank
// must give these samples up to float rounding.
//
//     float num[3], den[3];
//     bank.GetLeftFilterCoefs(num, den);
//     solvane_test::PlainCascade left(den);
//     const double out = left.Run(in, feedback, depth, sections, true);
#pragma once

#include <algorithm>
#include <cmath>

namespace solvane_test
{

struct PlainCascade {
    static constexpr int kMaxSections = 48;
    double s0[kMaxSections] = {}, s1[kMaxSections] = {};
    double state = 0.0;
    double k1 = 0, c1 = 0, k2 = 0, c2 = 0;

    // From the section's denominator a0, a1, a2.
    explicit PlainCascade(const float* den)
    {
        const double dk2 = std::clamp(double(den[2]), -1.0, 1.0);
        const double dk1 = std::clamp(double(den[1]) / (1.0 + double(den[2])), -1.0, 1.0);
        k1 = double(float(dk1));
        c1 = double(float(std::sqrt(1.0 - dk1 * dk1)));
        k2 = double(float(dk2));
        c2 = double(float(std::sqrt(1.0 - dk2 * dk2)));
    }

    // One sample: the dry input plus depth times the cascade's output.
    double Run(double s, double feedback, double depth, int sections, bool smoothed)
    {
        double in = s + feedback * state;
        for (int k = 0; k < sections; ++k) {
            const double f1 = c2 * in - k2 * s1[k];
            const double y = k2 * in + c2 * s1[k];
            const double f0 = c1 * f1 - k1 * s0[k];
            s1[k] = k1 * f1 + c1 * s0[k];
            s0[k] = f0;
            in = y;
        }
        state = smoothed ? 0.1 * in + 0.9 * state : in;
        return s + depth * in;
    }
};

} // namespace solvane_test
