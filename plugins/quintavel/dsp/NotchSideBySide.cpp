// Several banks side by side (NotchBank::UpdateSideBySide). Each channel's filter is a chain in which
// every section waits for the one before it, and with feedback every sample waits for the one before
// it, so one channel cannot go faster than that chain. Channels of different banks are independent: four
// of them travel in the lanes of one vector, each lane doing exactly the scalar operations of its
// channel in the same order (NotchSections.cpp), so the samples are those of each bank run alone.
#include "plugins/quintavel/dsp/NotchBank.h"

#include "plugins/quintavel/dsp/QuintavelOptionKey.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{

typedef float v4sf __attribute__((vector_size(16)));

struct Lane {
    float* samples = nullptr; // null: an unused lane
    float* s0 = nullptr;      // the channel's histories in its bank
    float* s1 = nullptr;
    float* feedbackState = nullptr;
    const NotchBank::Coefs* schedule = nullptr;
    float feedback = 0.0f;
    float depth = 0.0f;
    bool smoothed = false; // the left channel of a pair
};

template <int G> struct LaneHistories {
    v4sf s0[NotchBank::kMaxSections][G];
    v4sf s1[NotchBank::kMaxSections][G];
};

// One sample through the sections of one group of four lanes; the same expression, in the same order,
// as the scalar loop.
#define QUINTAVEL_SECTION(g)                                                                                 \
    {                                                                                                        \
        const v4sf f1 = c2[g] * in##g - k2[g] * h.s1[k][g];                                                  \
        y##g = k2[g] * in##g + c2[g] * h.s1[k][g];                                                           \
        const v4sf f0 = c1[g] * f1 - k1[g] * h.s0[k][g];                                                     \
        h.s1[k][g] = k1[g] * f1 + c1[g] * h.s0[k][g];                                                        \
        h.s0[k][g] = f0;                                                                                     \
        in##g = y##g;                                                                                        \
    }

template <int G>
void RunLanes(const Lane* lanes, SInt32 sections, SInt32 frames, UInt32 countdown, UInt32 interval)
{
    constexpr int L = 4 * G;
    LaneHistories<G> h;
    v4sf state[G], feedback[G], depth[G];
    // Unused lanes read and write a private dummy sample instead of a channel (step 0).
    float dummy[L] = {};
    float* samples[L];
    ptrdiff_t step[L];
    for (int l = 0; l < L; ++l) {
        const Lane& lane = lanes[l];
        const int g = l / 4, j = l % 4;
        samples[l] = lane.samples ? lane.samples : &dummy[l];
        step[l] = lane.samples ? 1 : 0;
        for (SInt32 k = 0; k < sections; ++k) {
            h.s0[k][g][j] = lane.samples ? lane.s0[k] : 0.0f;
            h.s1[k][g][j] = lane.samples ? lane.s1[k] : 0.0f;
        }
        state[g][j] = lane.samples ? *lane.feedbackState : 0.0f;
        feedback[g][j] = lane.feedback;
        depth[g][j] = lane.depth;
    }
    int smoothedLanes[L];
    int numSmoothed = 0;
    for (int l = 0; l < L; ++l)
        if (lanes[l].samples && lanes[l].smoothed) smoothedLanes[numSmoothed++] = l;

    SInt32 pos = 0;
    size_t segment = 0;
    while (pos < frames) {
        if (countdown == 0) {
            ++segment;
            countdown = interval;
        }
        const SInt32 run = std::min<SInt32>(frames - pos, SInt32(countdown));
        countdown -= UInt32(run);

        // Lanes are gathered in plain arrays and copied into the vectors whole.
        float lk1[L], lc1[L], lk2[L], lc2[L];
        for (int l = 0; l < L; ++l) {
            const NotchBank::Coefs c = lanes[l].samples ? lanes[l].schedule[segment] : NotchBank::Coefs{};
            lk1[l] = c.k1;
            lc1[l] = c.c1;
            lk2[l] = c.k2;
            lc2[l] = c.c2;
        }
        v4sf k1[G], c1[G], k2[G], c2[G];
        std::memcpy(k1, lk1, sizeof k1);
        std::memcpy(c1, lc1, sizeof c1);
        std::memcpy(k2, lk2, sizeof k2);
        std::memcpy(c2, lc2, sizeof c2);

        for (SInt32 i = pos; i < pos + run; ++i) {
            float in[L];
            for (int l = 0; l < L; ++l)
                in[l] = samples[l][i * step[l]];
            v4sf s[G], y[G];
            std::memcpy(s, in, sizeof s);
            if constexpr (G == 1) {
                v4sf in0 = s[0] + feedback[0] * state[0], y0 = in0;
                for (SInt32 k = 0; k < sections; ++k) {
                    QUINTAVEL_SECTION(0)
                }
                y[0] = y0;
            } else {
                v4sf in0 = s[0] + feedback[0] * state[0], y0 = in0;
                v4sf in1 = s[1] + feedback[1] * state[1], y1 = in1;
                for (SInt32 k = 0; k < sections; ++k) {
                    QUINTAVEL_SECTION(0)
                    QUINTAVEL_SECTION(1)
                }
                y[0] = y0;
                y[1] = y1;
            }
            // The left channel of a pair feeds back a smoothed output unless Option is held.
            v4sf next[G];
            for (int g = 0; g < G; ++g)
                next[g] = y[g];
            if (numSmoothed > 0 && !QuintavelOptionKeyDown()) {
                for (int n = 0; n < numSmoothed; ++n) {
                    const int g = smoothedLanes[n] / 4, j = smoothedLanes[n] % 4;
                    next[g][j] = float(0.1 * double(y[g][j]) + 0.9 * double(state[g][j]));
                }
            }
            for (int g = 0; g < G; ++g) {
                state[g] = next[g];
                s[g] = s[g] + depth[g] * y[g];
            }
            for (int l = 0; l < L; ++l)
                samples[l][i * step[l]] = s[l / 4][l % 4];
        }
        pos += run;
    }

    for (int l = 0; l < L; ++l) {
        const Lane& lane = lanes[l];
        if (!lane.samples) continue;
        const int g = l / 4, j = l % 4;
        for (SInt32 k = 0; k < sections; ++k) {
            lane.s0[k] = h.s0[k][g][j];
            lane.s1[k] = h.s1[k][g][j];
        }
        *lane.feedbackState = state[g][j];
    }
}
#undef QUINTAVEL_SECTION
} // namespace

void NotchBank::PrepareBlocks(SInt32 maxFrames)
{
    const size_t entries = size_t(std::max<SInt32>(maxFrames, 1)) / kControlInterval + 2;
    fScheduleLeft.assign(entries, Coefs{});
    fScheduleRight.assign(entries, Coefs{});
}

bool NotchBank::UpdateSideBySide(NotchBank* const* banks, const bool* pair, float* const* left,
                                 float* const* right, SInt32 count, SInt32 frames)
{
    if (count < 1 || frames <= 0) return count >= 1;
    SInt32 lanes = 0;
    for (SInt32 b = 0; b < count; ++b)
        lanes += pair[b] ? 2 : 1;
    if (lanes > 8) return false;

    // Every bank must update at the same samples and run the same number of sections.
    const UInt32 countdown = banks[0]->fCountdown;
    const SInt32 sections = banks[0]->GetSectionCount();
    SInt32 updates = 0;
    if (countdown == 0)
        updates = 1 + (frames - 1) / SInt32(kControlInterval);
    else if (frames > SInt32(countdown))
        updates = 1 + (frames - SInt32(countdown) - 1) / SInt32(kControlInterval);
    // Few sections run four samples at a time, bank by bank, which is faster than lanes (and rounds
    // differently, so a channel that would run that way alone does not run in a lane).
    if (sections <= kMaxChunkSectionsPair) return false;
    for (SInt32 b = 0; b < count; ++b)
        if (!pair[b] && sections <= kMaxChunkSections) return false;
    for (SInt32 b = 0; b < count; ++b) {
        const NotchBank& bank = *banks[b];
        if (bank.fCountdown != countdown || bank.GetSectionCount() != sections ||
            bank.fScheduleLeft.size() < size_t(updates) + 1 ||
            bank.fScheduleRight.size() < size_t(updates) + 1)
            return false;
    }

    // Control updates bank by bank, in the order the banks would have run them, keeping each set.
    for (SInt32 b = 0; b < count; ++b) {
        NotchBank& bank = *banks[b];
        bank.CloseChunks();
        bank.fScheduleLeft[0] = bank.fLeftCoefs;
        bank.fScheduleRight[0] = bank.fRightCoefs;
        UInt32 cd = countdown;
        size_t entry = 0;
        for (SInt32 pos = 0; pos < frames;) {
            if (cd == 0) {
                bank.ControlUpdate(pair[b]);
                ++entry;
                bank.fScheduleLeft[entry] = bank.fLeftCoefs;
                bank.fScheduleRight[entry] = bank.fRightCoefs;
                cd = kControlInterval;
            }
            const SInt32 run = std::min<SInt32>(frames - pos, SInt32(cd));
            cd -= UInt32(run);
            pos += run;
        }
        bank.fCountdown = cd;
    }

    Lane lane[8];
    SInt32 l = 0;
    for (SInt32 b = 0; b < count; ++b) {
        NotchBank& bank = *banks[b];
        auto bind = [&](float* samples, History& h, float& state, const std::vector<Coefs>& schedule,
                        bool smoothed) {
            lane[l].samples = samples;
            lane[l].s0 = h.s0;
            lane[l].s1 = h.s1;
            lane[l].feedbackState = &state;
            lane[l].schedule = schedule.data();
            lane[l].feedback = bank.fFeedback;
            lane[l].depth = bank.fDepth;
            lane[l].smoothed = smoothed;
            ++l;
        };
        bind(left[b], bank.fLeft, bank.fLeftFeedback, bank.fScheduleLeft, pair[b]);
        if (pair[b]) bind(right[b], bank.fRight, bank.fRightFeedback, bank.fScheduleRight, false);
    }
    if (lanes <= 4)
        RunLanes<1>(lane, sections, frames, countdown, kControlInterval);
    else
        RunLanes<2>(lane, sections, frames, countdown, kControlInterval);
    return true;
}
