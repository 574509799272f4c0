#include "plugins/quintavel/dsp/NotchBank.h"

#include "framework/core/KorrinSettings.h"
#include "plugins/quintavel/dsp/QuintavelOptionKey.h"
#include "plugins/quintavel/dsp/QuintavelParamIDs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUINTAVEL_WIDE 1
// Functions of the eight-lane kernels: compiled for AVX2 and FMA, and run only where the processor
// has them.
#define QUINTAVEL_WIDE_CODE __attribute__((target("avx2,fma")))
#define QUINTAVEL_WIDE_INLINE __attribute__((target("avx2,fma"), always_inline)) inline
#else
#define QUINTAVEL_WIDE 0
#endif

namespace
{

#if QUINTAVEL_WIDE
// Read once, when the module is loaded, so the audio thread never meets a guarded initialisation.
const bool kHasWide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
}();
#else
constexpr bool kHasWide = false;
#endif

constexpr float kPiF = 3.14159265f;
constexpr double kPi = 3.14159265358979323846;

bool IsSine(SInt32 shape)
{
    return shape == kQtvSine || shape == kQtvOneShotSine;
}

// The published LFO position of a sine shape: the cosine curve of the phase, so the editor's ball moves
// evenly around its oval.
float SinePosition(float phase)
{
    return float((1.0 - std::cos(double(kPiF * phase))) / 2.0);
}

// One sample through S lattice sections of one channel. The expressions keep their left-to-right
// order: the result must not depend on how the loop around them is arranged.
inline float RunSections(const NotchBank::Coefs& c, float* __restrict s0, float* __restrict s1, float in,
                         SInt32 sections)
{
    const float k1 = c.k1, c1 = c.c1, k2 = c.k2, c2 = c.c2;
    for (SInt32 k = 0; k < sections; ++k) {
        const float f1 = c2 * in - k2 * s1[k];
        const float y = k2 * in + c2 * s1[k];
        const float f0 = c1 * f1 - k1 * s0[k];
        s1[k] = k1 * f1 + c1 * s0[k];
        s0[k] = f0;
        in = y;
    }
    return in;
}

// Samples of one channel between two control updates, with coefficients c, through `sections`
// sections sample by sample; returns the feedback memory.
inline float RunOne(const NotchBank::Coefs& c, float* s0, float* s1, float* p, SInt32 run, float feedback,
                    float depth, float state, SInt32 sections)
{
    const NotchBank::Coefs local = c; // the stores to p[] cannot touch it
    for (SInt32 i = 0; i < run; ++i) {
        const float s = p[i];
        const float y = RunSections(local, s0, s1, s + feedback * state, sections);
        state = y;
        p[i] = s + depth * y;
    }
    return state;
}

// The same for the two channels of a pair, side by side: both are independent recurrences, so
// running them together lets their latency chains overlap without changing either result (the
// expressions in the same order as RunSections). The left channel feeds back a smoothed output unless
// the Option key is held.
struct PairState {
    float stateL, stateR;
};

inline PairState RunPair(const NotchBank::Coefs& cl, const NotchBank::Coefs& cr, float* __restrict l0,
                         float* __restrict l1, float* __restrict r0, float* __restrict r1, float* pl,
                         float* pr, SInt32 run, float feedback, float depth, PairState st, SInt32 sections)
{
    float stateL = st.stateL, stateR = st.stateR;
    const float k1l = cl.k1, c1l = cl.c1, k2l = cl.k2, c2l = cl.c2;
    const float k1r = cr.k1, c1r = cr.c1, k2r = cr.k2, c2r = cr.c2;
    for (SInt32 i = 0; i < run; ++i) {
        const float sl = pl[i];
        const float sr = pr[i];
        float inL = sl + feedback * stateL;
        float inR = sr + feedback * stateR;
        for (SInt32 k = 0; k < sections; ++k) {
            const float f1l = c2l * inL - k2l * l1[k];
            const float yl = k2l * inL + c2l * l1[k];
            const float f1r = c2r * inR - k2r * r1[k];
            const float yr = k2r * inR + c2r * r1[k];
            const float f0l = c1l * f1l - k1l * l0[k];
            const float f0r = c1r * f1r - k1r * r0[k];
            l1[k] = k1l * f1l + c1l * l0[k];
            r1[k] = k1r * f1r + c1r * r0[k];
            l0[k] = f0l;
            r0[k] = f0r;
            inL = yl;
            inR = yr;
        }
        const float yl = inL, yr = inR;
        stateL = QuintavelOptionKeyDown() ? yl : float(0.1 * double(yl) + 0.9 * double(stateL));
        stateR = yr;
        pl[i] = sl + depth * yl;
        pr[i] = sr + depth * yr;
    }
    return {stateL, stateR};
}

} // namespace

NotchBank::NotchBank(KorrinSettings* settings) : fSettings(settings)
{
    fWide = kHasWide;
    fSampleRate = float(settings ? settings->GetSampleRate() : 0.0);
    Range(440.0f, 1600.0f);
    fRate = 0.5f / fSampleRate * 246.0f;
}

void NotchBank::Range(float lowHz, float highHz)
{
    const double nyquist = double(fSampleRate) * 0.5;
    fLow = float(lowHz / nyquist);
    fHigh = float(highHz / nyquist);
}

void NotchBank::Rate(float cyclesPerSecond)
{
    fRate = cyclesPerSecond / fSampleRate * 246.0f;
}

void NotchBank::lfoShape(SInt16 shape)
{
    if (shape != fShape) {
        fSettings->SetParamLong(kQtvUserUpdate, 1);
        if (shape != kQtvOneShotSine && shape != kQtvOneShotTriangle) fSettings->SetParamLong(kQtvAtEnd, 0);
        if (shape == kQtvSampleAndHold) {
            fPhase = 0.0f;
            fDirection = 1;
        }
    }
    fShape = shape;
}

// The editor's notch display reads these arrays while the audio thread writes them: each float is
// stored as one relaxed atomic word (the display loads them the same way).
static void PublishCoefs(const float* from, float* to)
{
    for (int i = 0; i < 3; ++i)
        std::atomic_ref<float>(to[i]).store(from[i], std::memory_order_relaxed);
}

void NotchBank::GetLeftFilterCoefs(float* numerator, float* denominator) const
{
    PublishCoefs(fLeftCoefs.num, numerator);
    PublishCoefs(fLeftCoefs.den, denominator);
}

void NotchBank::GetRightFilterCoefs(float* numerator, float* denominator) const
{
    PublishCoefs(fRightCoefs.num, numerator);
    PublishCoefs(fRightCoefs.den, denominator);
}

SInt32 NotchBank::GetSectionCount() const
{
    return std::clamp(fStages / 2, SInt32(1), kMaxSections);
}

bool NotchBank::MakeCoefs(float low, float high, float spread, float v, Coefs& out)
{
    const float f = low + (high - low) * v;
    const float r = float(1.0 + (-0.95) * double(spread));
    const float w = f * kPiF;
    const float c = std::cos(w);
    const float s = std::sin(w);
    const float rc = r * c;
    const float rs = r * s;
    Coefs k;
    k.den[0] = 1.0f;
    k.den[1] = -2.0f * rc;
    k.den[2] = rc * rc + rs * rs;
    const float cr = c / r;
    const float sr = s / r;
    const float n1 = -2.0f * cr;
    const float n2 = cr * cr + sr * sr;
    const float g = (1.0f + k.den[1] + k.den[2]) / (1.0f + n1 + n2);
    k.num[0] = g;
    k.num[1] = g * n1;
    k.num[2] = g * n2;
    // The lattice form of the same all-pass. A pole radius of 1 or more (no spread) has no lossless
    // lattice with damping; the rotations are then kept at their limit, |k| = 1, which passes the signal
    // through unchanged, as the all-pass with poles on the circle does.
    const double k2 = std::clamp(double(k.den[2]), -1.0, 1.0);
    const double k1 = std::clamp(double(k.den[1]) / (1.0 + double(k.den[2])), -1.0, 1.0);
    k.k1 = float(k1);
    k.c1 = float(std::sqrt(1.0 - k1 * k1));
    k.k2 = float(k2);
    k.c2 = float(std::sqrt(1.0 - k2 * k2));
    // One non-finite coefficient would poison the histories: keep the previous set instead.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(k.den[i]) || !std::isfinite(k.num[i])) return false;
    if (!std::isfinite(k.k1) || !std::isfinite(k.c1) || !std::isfinite(k.k2) || !std::isfinite(k.c2))
        return false;
    out = k;
    return true;
}

void NotchBank::ControlUpdate(bool pair)
{
    KorrinSettings& settings = *fSettings;

    // Hold: the editor places the LFO. Otherwise a user update restarts sample and hold.
    const bool hold = settings.GetParamLong(kQtvHold) != 0;
    const bool userUpdate = settings.GetParamLong(kQtvUserUpdate) != 0;
    if (hold) {
        fDirection = settings.GetParamLong(kQtvUIFDirection);
        // The parameter's range is 0..1000 but it means 0..1; outside that acos has no answer.
        const float u = std::clamp(settings.GetParamFloat(kQtvUIFPosition), 0.0f, 1.0f);
        fPhase = IsSine(fShape) ? float(std::acos(1.0 - 2.0 * double(u)) / kPi) : u;
    } else if (fShape == kQtvSampleAndHold && userUpdate) {
        fPhase = 0.0f;
    }

    // Advance, unless held or a one-shot rests at its end.
    if (!hold && settings.GetParamLong(kQtvAtEnd) == 0) {
        fPreviousPhase = fPhase;
        fPhase = fPhase + float(fDirection) * fRate;
        if ((fShape == kQtvOneShotSine || fShape == kQtvOneShotTriangle) && !userUpdate) {
            const double e = fShape == kQtvOneShotSine ? std::acos(1.0 - 2.0 * double(fOneShotEnd)) / kPi
                                                       : double(fOneShotEnd);
            const SInt32 d = fOneShotDirection;
            const bool reached = (d > 0 && e >= fPreviousPhase && fPhase >= e) ||
                                 (d < 0 && fPreviousPhase >= e && e >= fPhase);
            if (reached) {
                fDirection = d;
                fPhase = float(e);
                settings.SetParamLong(kQtvAtEnd, 1);
            }
        }
    }

    // Reflect at 0 and 1; turning at 0 starts a new cycle.
    bool newCycle = false;
    if (fPhase < 0.0f) {
        newCycle = settings.GetParamLong(kQtvLFODirection) != 0;
        fDirection = 1;
        fPhase = -fPhase;
        if (fPhase > 1.0f) {
            fPhase = 1.0f;
            fDirection = -1;
        }
    }
    if (fPhase > 1.0f) {
        fDirection = -1;
        fPhase = 2.0f - fPhase;
        if (fPhase < 0.0f) {
            fPhase = 0.0f;
            fDirection = 1;
            newCycle = settings.GetParamLong(kQtvLFODirection) != 0;
        }
    }

    // Publish.
    if (fShape == kQtvTriangle || fShape == kQtvOneShotTriangle) {
        settings.SetParamFloat(kQtvLFOPosition, fPhase);
        settings.SetParamLong(kQtvLFODirection, fDirection);
    } else if (IsSine(fShape)) {
        settings.SetParamLong(kQtvLFODirection, fDirection);
        settings.SetParamFloat(kQtvLFOPosition, SinePosition(fPhase));
    } else if (fShape == kQtvSampleAndHold && newCycle) {
        fRandomState = fRandomState * 1664525u + 1013904223u;
        settings.SetParamLong(kQtvLFODirection, (fRandomState & 16) ? 1 : -1);
        settings.SetParamFloat(kQtvLFOPosition, float(double(fRandomState) / 4294967295.0));
    }

    // Coefficients from the position as the settings hold it.
    const float v = settings.GetParamFloat(kQtvLFOPosition);
    MakeCoefs(fLow, fHigh, fSpread, v, fLeftCoefs);

    if (pair) {
        float x;
        if (fShape == kQtvSampleAndHold) {
            x = float(double(fRandomState) / 4294967295.0 -
                      double(settings.GetParamLong(kQtvLFODirection)) * double(fOffset));
        } else {
            x = fPhase - float(fDirection) * fOffset;
        }
        if (!(x >= 0.0f)) x = -x;
        if (x > 1.0f) x = 2.0f - x;
        if (IsSine(fShape)) x = SinePosition(x);
        MakeCoefs(fLow, fHigh, fSpread, x, fRightCoefs);
    }
}

void NotchBank::ClearState()
{
    fLeft = History{};
    fRight = History{};
    fLeftChunk = OpenChunk{};
    fRightChunk = OpenChunk{};
    fLeftFeedback = 0.0f;
    fRightFeedback = 0.0f;
}

void NotchBank::UpdateOneBuffer(float* samples, SInt32 frames)
{
    const SInt32 sections = GetSectionCount();
    if (frames <= 0) return;
    if (sections <= kMaxChunkSections) {
        UpdateChunked(samples, nullptr, frames, sections);
        return;
    }
    CloseChunks();
    SInt32 done = 0;
    while (done < frames) {
        if (fCountdown == 0) {
            ControlUpdate(false);
            fCountdown = kControlInterval;
        }
        const SInt32 run = std::min<SInt32>(frames - done, SInt32(fCountdown));
        fCountdown -= UInt32(run);

        fLeftFeedback = RunOne(fLeftCoefs, fLeft.s0, fLeft.s1, samples + done, run, fFeedback, fDepth,
                               fLeftFeedback, sections);
        done += run;
    }
}

void NotchBank::UpdateTwoBuffers(float* left, float* right, SInt32 frames)
{
    const SInt32 sections = GetSectionCount();
    if (frames <= 0) return;
    if (sections <= kMaxChunkSectionsPair) {
        UpdateChunked(left, right, frames, sections);
        return;
    }
    CloseChunks();
    SInt32 done = 0;
    while (done < frames) {
        if (fCountdown == 0) {
            ControlUpdate(true);
            fCountdown = kControlInterval;
        }
        const SInt32 run = std::min<SInt32>(frames - done, SInt32(fCountdown));
        fCountdown -= UInt32(run);

        const PairState st =
            RunPair(fLeftCoefs, fRightCoefs, fLeft.s0, fLeft.s1, fRight.s0, fRight.s1, left + done,
                    right + done, run, fFeedback, fDepth, {fLeftFeedback, fRightFeedback}, sections);
        fLeftFeedback = st.stateL;
        fRightFeedback = st.stateR;
        done += run;
    }
}

// ---------------------------------------------------------------------------------------------------
// Four samples at a time. With few sections a channel's time goes into waiting: every sample waits for
// the one before it through the feedback, each section and the smoothing. Between two control updates
// the coefficients and controls stay put, and the cascade with its feedback is a fixed linear map from
// (state, input) to (next state, output), the state being each section's two delays and the feedback
// memory (d = 2 x sections + 1 numbers). Composed four times, it gives the outputs of four samples and
// the state after them straight from the state before them and the four inputs: more arithmetic, but
// four samples of it side by side, and one wait per chunk instead of four.
//
// The maps are worked out by running the same recurrence from unit starting points, so the samples
// differ from those of the sample-by-sample lattice by float rounding only. The state between chunks is the
// lattice's own, so a jump of the coefficients at a control update meets the same lossless sections.
// Chunks start at every control update and follow one another from there whatever the host's block
// sizes: a chunk that spans two calls stays open (its inputs are kept) and its later outputs come from
// the same maps and the same operands, so the split changes no sample.

struct NotchChunks {
    using Lanes = NotchBank::Lanes;
    using Maps = NotchBank::ChunkMaps;
    using Chunk = NotchBank::OpenChunk;
    using History = NotchBank::History;
    static constexpr SInt32 kState = NotchBank::kChunkState;

    static Lanes Splat(float a) { return Lanes{a, a, a, a}; }
    // Lane i of v in every lane.
    template <int i> [[gnu::always_inline]] static inline Lanes Broadcast(Lanes v)
    {
        return __builtin_shufflevector(v, v, i, i, i, i);
    }

    // Adds up to 4 - count samples of p to the open chunk (or opens one); returns how many it took.
    static SInt32 Take(Chunk& chunk, const float* p, SInt32 n)
    {
        const SInt32 take = std::min<SInt32>(n, 4 - chunk.count);
        for (SInt32 j = 0; j < take; ++j)
            chunk.inputs[chunk.count + j] = p[j];
        chunk.count += take;
        return take;
    }
    // The chunk's inputs so far; those yet to come are 0 here, and they reach no earlier output.
    static Lanes Inputs(const Chunk& chunk)
    {
        return Lanes{chunk.inputs[0], chunk.inputs[1], chunk.inputs[2], chunk.inputs[3]};
    }

    // Calls f with the section count as a compile-time constant (1 to Max).
    template <int Max = NotchBank::kMaxChunkSections, class F> static void WithSections(SInt32 sections, F f)
    {
        [&]<int... K>(std::integer_sequence<int, K...>)
        {
            (void)((sections == K + 1 ? (f(std::integral_constant<int, K + 1>{}), true) : false) || ...);
        }
        (std::make_integer_sequence<int, Max>{});
    }

    template <int S> struct Kernel;

    // Ends an open chunk early (its state moved on by the samples it has), before the maps change.
    static void Close(const Maps& maps, Chunk& chunk, History& h, float& memory)
    {
        if (chunk.count == 0 || maps.sections == 0) return;
        WithSections(maps.sections,
                     [&](auto s) { Kernel<decltype(s)::value>::Close(maps, chunk, h, memory); });
    }

    static void Make(const NotchBank::Coefs& c, SInt32 sections, float feedback, bool smoothed, Maps& maps)
    {
        WithSections(sections,
                     [&](auto s) { Kernel<decltype(s)::value>::Make(c, feedback, smoothed, maps); });
    }

    template <int S> struct Kernel {
        static constexpr int d = 2 * S + 1;
        static constexpr int V = (d + 3) / 4;
        // The state, four numbers to a vector (the lanes past d stay 0).
        struct State {
            Lanes v[V];
            float operator[](int m) const { return v[m / 4][m % 4]; }
        };

        // The recurrence one sample on from G x 4 starting points at once (lane n of group g: starting
        // point 4g + n), in the lattice's own expressions; x[m] holds every s0, every s1, then the
        // feedback memory. Writes the cascade outputs to y.
        template <int G>
        [[gnu::always_inline]] static inline void Step(const Maps& maps, Lanes (*x)[G], const Lanes* s,
                                                       Lanes* y)
        {
            const Lanes k1 = Splat(maps.coefs.k1), c1 = Splat(maps.coefs.c1);
            const Lanes k2 = Splat(maps.coefs.k2), c2 = Splat(maps.coefs.c2);
            for (int g = 0; g < G; ++g) {
                Lanes in = s[g] + Splat(maps.feedback) * x[2 * S][g];
                for (int k = 0; k < S; ++k) {
                    const Lanes f1 = c2 * in - k2 * x[S + k][g];
                    const Lanes out = k2 * in + c2 * x[S + k][g];
                    const Lanes f0 = c1 * f1 - k1 * x[k][g];
                    x[S + k][g] = k1 * f1 + c1 * x[k][g];
                    x[k][g] = f0;
                    in = out;
                }
                x[2 * S][g] = maps.smoothed ? Splat(0.1f) * in + Splat(0.9f) * x[2 * S][g] : in;
                y[g] = in;
            }
        }

        static void Make(const NotchBank::Coefs& c, float feedback, bool smoothed, Maps& maps)
        {
            maps.coefs = c;
            maps.feedback = feedback;
            maps.smoothed = smoothed;
            // Starting points: each unit state (n < d), and a unit input at the first sample (n = d).
            // An input at sample i acts as that one i samples later and reaches no earlier sample.
            // (Vectors are built from constants and lanes, not from floats just stored one by one: a
            // vector load of those waits for every store.)
            constexpr int N = d + 1, G = (N + 3) / 4;
            static constexpr auto kStart = [] {
                std::array<std::array<float, 4 * G>, d + 1> u{}; // rows d: the input
                for (int n = 0; n <= d; ++n)
                    u[size_t(n)][size_t(n)] = 1.0f;
                return u;
            }();
            Lanes x[d][G];
            std::memcpy(x, kStart.data(), sizeof x);
            Lanes first[G], none[G] = {};
            std::memcpy(first, kStart[size_t(d)].data(), sizeof first);
            float y[4][4 * G];
            float after[4][d][4 * G]; // the state after each sample
            for (int j = 0; j < 4; ++j) {
                Lanes out[G];
                Step<G>(maps, x, j == 0 ? first : none, out);
                std::memcpy(y[j], out, sizeof out);
                std::memcpy(after[j], x, sizeof x);
            }
            for (int m = 0; m < d + 4; ++m) {
                // Column m: state m, or the input at sample i = m - d.
                const int n = m < d ? m : d, delay = m < d ? 0 : m - d;
                auto output = [&](int j) { return j >= delay ? y[j - delay][n] : 0.0f; };
                maps.out[m] = Lanes{output(0), output(1), output(2), output(3)};
                auto state = [&](int r) { return r < d ? after[3 - delay][r][n] : 0.0f; };
                for (int v = 0; v < V; ++v)
                    maps.next[m][v] =
                        Lanes{state(4 * v), state(4 * v + 1), state(4 * v + 2), state(4 * v + 3)};
            }
            maps.sections = S;
        }

        // See NotchChunks::Close: the samples of the chunk so far, one by one, as the lattice runs them.
        static void Close(const Maps& maps, Chunk& chunk, History& h, float& memory)
        {
            State x = Load(h, memory);
            float z[4 * V];
            std::memcpy(z, x.v, sizeof z);
            for (SInt32 j = 0; j < chunk.count; ++j) {
                const float y =
                    RunSections(maps.coefs, z, z + S, chunk.inputs[j] + maps.feedback * z[2 * S], S);
                z[2 * S] = maps.smoothed ? 0.1f * y + 0.9f * z[2 * S] : y;
            }
            std::memcpy(x.v, z, sizeof z);
            Store(x, h, memory);
            chunk = Chunk{};
        }

        static State Load(const History& h, float memory)
        {
            float z[4 * V] = {};
            for (int k = 0; k < S; ++k) {
                z[k] = h.s0[k];
                z[S + k] = h.s1[k];
            }
            z[2 * S] = memory;
            State x;
            for (int v = 0; v < V; ++v)
                x.v[v] = Lanes{z[4 * v], z[4 * v + 1], z[4 * v + 2], z[4 * v + 3]};
            return x;
        }

        static void Store(const State& x, History& h, float& memory)
        {
            for (int k = 0; k < S; ++k) {
                h.s0[k] = x[k];
                h.s1[k] = x[S + k];
            }
            memory = x[2 * S];
        }

        // Sum over the state's columns First..First+Count-1 of column times state, as a tree: the
        // state's wait is one product and a few sums, whatever d.
        template <int First, int Count, class Column>
        [[gnu::always_inline]] static inline Lanes Tree(Column column, const State& x)
        {
            if constexpr (Count == 1)
                return column(First) * Broadcast<First % 4>(x.v[First / 4]);
            else
                return Tree<First, Count / 2>(column, x) +
                       Tree<First + Count / 2, Count - Count / 2>(column, x);
        }

        template <class Column>
        [[gnu::always_inline]] static inline Lanes Apply(Column column, const State& x, Lanes s)
        {
            const Lanes fromInputs = (column(d) * Broadcast<0>(s) + column(d + 1) * Broadcast<1>(s)) +
                                     (column(d + 2) * Broadcast<2>(s) + column(d + 3) * Broadcast<3>(s));
            return fromInputs + Tree<0, d>(column, x);
        }

        // The four outputs (lane j: sample j) of a chunk with inputs s from state x.
        [[gnu::always_inline]] static inline Lanes Output(const Maps& m, const State& x, Lanes s)
        {
            return Apply([&](int c) { return m.out[c]; }, x, s);
        }

        [[gnu::always_inline]] static inline State Advance(const Maps& m, const State& x, Lanes s)
        {
            State n;
            for (int v = 0; v < V; ++v)
                n.v[v] = Apply([&](int c) { return m.next[c][v]; }, x, s);
            return n;
        }

        // Adds up to 4 - count samples of p to the open chunk (or opens one) and writes their outputs;
        // moves the state on when the chunk is full. Returns how many samples it took.
        static SInt32 Feed(const Maps& m, Chunk& chunk, State& x, float* p, SInt32 n, float depth)
        {
            const SInt32 first = chunk.count;
            const SInt32 take = Take(chunk, p, n);
            const Lanes s = Inputs(chunk);
            const Lanes o = s + Splat(depth) * Output(m, x, s);
            for (SInt32 j = 0; j < take; ++j)
                p[j] = o[first + j];
            if (chunk.count == 4) {
                x = Advance(m, x, s);
                chunk = Chunk{};
            }
            return take;
        }

        [[gnu::always_inline]] static inline void Whole(const Maps& m, State& x, float* p, float depth)
        {
            Lanes s;
            std::memcpy(&s, p, sizeof s);
            const Lanes o = s + Splat(depth) * Output(m, x, s);
            x = Advance(m, x, s);
            std::memcpy(p, &o, sizeof o);
        }

        // Filters run samples of one channel in place.
        static void One(const Maps& m, Chunk& chunk, History& h, float& memory, float* p, SInt32 run,
                        float depth)
        {
            State x = Load(h, memory);
            SInt32 i = chunk.count > 0 ? Feed(m, chunk, x, p, run, depth) : 0;
            for (; i + 4 <= run; i += 4)
                Whole(m, x, p + i, depth);
            if (i < run) Feed(m, chunk, x, p + i, run - i, depth);
            Store(x, h, memory);
        }

        // The same for a pair whose open chunks hold the same number of samples; the two channels
        // side by side, so that their waits overlap.
        static void Two(const Maps& ml, const Maps& mr, Chunk& cl, Chunk& cr, History& hl, History& hr,
                        float& memoryL, float& memoryR, float* pl, float* pr, SInt32 run, float depth)
        {
            State xl = Load(hl, memoryL), xr = Load(hr, memoryR);
            SInt32 i = 0;
            if (cl.count > 0) {
                i = Feed(ml, cl, xl, pl, run, depth);
                Feed(mr, cr, xr, pr, run, depth);
            }
            for (; i + 4 <= run; i += 4) {
                Whole(ml, xl, pl + i, depth);
                Whole(mr, xr, pr + i, depth);
            }
            if (i < run) {
                Feed(ml, cl, xl, pl + i, run - i, depth);
                Feed(mr, cr, xr, pr + i, run - i, depth);
            }
            Store(xl, hl, memoryL);
            Store(xr, hr, memoryR);
        }
    };

#if QUINTAVEL_WIDE
    // Four samples at a time in eight-lane vectors with fused multiply-adds: the same maps, chunks and
    // histories as Kernel, half the instructions. A pair has both channels in one vector (lanes 0-3 the
    // left channel, 4-7 the right); one channel has two of its products in one vector (the outputs and
    // the first state rows, then the state rows two vectors at a time). Whole chunks and chunks fed
    // piece by piece share one expression, so a chunk that spans two calls gives the samples it gives
    // whole, as in Kernel.
    using Lanes8 = NotchBank::WideLanes;

    template <int S> struct Wide {
        using K = Kernel<S>;
        using State = typename K::State;
        static constexpr int d = K::d, V = K::V;
        // The joined maps (NotchBank::fWideMaps) are column sets of d + 4 vectors. A pair's set 0 holds
        // both channels' outputs, set 1 + v both channels' state rows 4v..4v + 3.
        static constexpr int kColumns = d + 4;
        struct State8 {
            Lanes8 v[V];
        };
        // One channel: the column sets are the outputs' (set 0) and the state rows' (set 1 + v); sets
        // 2k and 2k + 1 share the vectors of pair k (an odd set out is paired with zeros). Its state is
        // kept as the products leave them, state rows 4v..4v + 3 in the half of set 1 + v (the outputs'
        // half unused), so the next chunk reads them without moving them first.
        static constexpr int kSets = 1 + V, kPairs = (kSets + 1) / 2;
        static_assert(kColumns * kPairs <= NotchBank::kWideMapVectors);
        struct State1 {
            Lanes8 pair[kPairs];
        };

        QUINTAVEL_WIDE_INLINE static Lanes8 Join(Lanes left, Lanes right)
        {
            return __builtin_shufflevector(left, right, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        QUINTAVEL_WIDE_INLINE static Lanes Left(Lanes8 v)
        {
            return __builtin_shufflevector(v, v, 0, 1, 2, 3);
        }
        QUINTAVEL_WIDE_INLINE static Lanes Right(Lanes8 v)
        {
            return __builtin_shufflevector(v, v, 4, 5, 6, 7);
        }
        // a x b + c, rounded once.
        QUINTAVEL_WIDE_INLINE static Lanes8 Fma(Lanes8 a, Lanes8 b, Lanes8 c)
        {
            return Lanes8(_mm256_fmadd_ps(__m256(a), __m256(b), __m256(c)));
        }
        // Lane i of each channel in all four of that channel's lanes.
        template <int i> QUINTAVEL_WIDE_INLINE static Lanes8 Broadcast(Lanes8 v)
        {
            return __builtin_shufflevector(v, v, i, i, i, i, i + 4, i + 4, i + 4, i + 4);
        }
        // Lane i of one channel in all eight lanes.
        template <int i> QUINTAVEL_WIDE_INLINE static Lanes8 Spread(Lanes v)
        {
            return __builtin_shufflevector(v, v, i, i, i, i, i, i, i, i);
        }
        // State row m, or input i, in the lanes that multiply it: per channel for a pair, everywhere for
        // one channel.
        template <int m> QUINTAVEL_WIDE_INLINE static Lanes8 Row(const State8& x)
        {
            return Broadcast<m % 4>(x.v[m / 4]);
        }
        template <int m> QUINTAVEL_WIDE_INLINE static Lanes8 Row(const State1& x)
        {
            constexpr int set = 1 + m / 4, lane = 4 * (set % 2) + m % 4;
            return __builtin_shufflevector(x.pair[set / 2], x.pair[set / 2], lane, lane, lane, lane, lane,
                                           lane, lane, lane);
        }
        template <int i> QUINTAVEL_WIDE_INLINE static Lanes8 Input(Lanes8 s) { return Broadcast<i>(s); }
        template <int i> QUINTAVEL_WIDE_INLINE static Lanes8 Input(Lanes s) { return Spread<i>(s); }

        // Sum over state columns First..First+Count-1 of column times state, as a tree of fused pairs.
        template <int First, int Count, class X>
        QUINTAVEL_WIDE_INLINE static Lanes8 Tree(const Lanes8* column, const X& x)
        {
            if constexpr (Count == 1)
                return column[First] * Row<First>(x);
            else if constexpr (Count == 2)
                return Fma(column[First], Row<First>(x), column[First + 1] * Row<First + 1>(x));
            else
                return Tree<First, Count / 2>(column, x) +
                       Tree<First + Count / 2, Count - Count / 2>(column, x);
        }

        template <class X, class In>
        QUINTAVEL_WIDE_INLINE static Lanes8 Apply(const Lanes8* column, const X& x, In s)
        {
            const Lanes8 fromInputs = Fma(column[d], Input<0>(s), column[d + 1] * Input<1>(s)) +
                                      Fma(column[d + 2], Input<2>(s), column[d + 3] * Input<3>(s));
            return fromInputs + Tree<0, d>(column, x);
        }

        // The chunk's four outputs of each channel, dry signal and depth included, and the state after it.
        QUINTAVEL_WIDE_INLINE static Lanes8 Run(const Lanes8* m, State8& x, Lanes8 s, Lanes8 depth,
                                                bool advance)
        {
            const Lanes8 o = Fma(depth, Apply(m, x, s), s);
            if (advance) {
                State8 n;
                for (int v = 0; v < V; ++v)
                    n.v[v] = Apply(m + (1 + v) * kColumns, x, s);
                x = n;
            }
            return o;
        }

        // See Kernel::Feed; both chunks hold the same number of samples.
        QUINTAVEL_WIDE_INLINE static SInt32 Feed(const Lanes8* m, Chunk& cl, Chunk& cr, State8& x, float* pl,
                                                 float* pr, SInt32 n, Lanes8 depth)
        {
            const SInt32 first = cl.count;
            const SInt32 take = Take(cl, pl, n);
            Take(cr, pr, n);
            const Lanes8 s = Join(Inputs(cl), Inputs(cr));
            const bool full = cl.count == 4;
            const Lanes8 o = Run(m, x, s, depth, full);
            for (SInt32 j = 0; j < take; ++j) {
                pl[j] = o[first + j];
                pr[j] = o[4 + first + j];
            }
            if (full) cl = cr = Chunk{};
            return take;
        }

        // See Kernel::Two.
        // The pair's joined maps, from both channels' maps.
        QUINTAVEL_WIDE_CODE static void JoinPair(const Maps& ml, const Maps& mr, Lanes8* m)
        {
            static_assert(kColumns * (1 + V) <= NotchBank::kWideMapVectors);
            for (int c = 0; c < kColumns; ++c) {
                m[c] = Join(ml.out[c], mr.out[c]);
                for (int v = 0; v < V; ++v)
                    m[(1 + v) * kColumns + c] = Join(ml.next[c][v], mr.next[c][v]);
            }
        }

        // See Kernel::Two; m from JoinPair.
        QUINTAVEL_WIDE_CODE static void Two(const Lanes8* m, Chunk& cl, Chunk& cr, History& hl, History& hr,
                                            float& memoryL, float& memoryR, float* pl, float* pr, SInt32 run,
                                            float depth)
        {
            const typename K::State xl = K::Load(hl, memoryL), xr = K::Load(hr, memoryR);
            State8 x;
            for (int v = 0; v < V; ++v)
                x.v[v] = Join(xl.v[v], xr.v[v]);
            const Lanes8 depth8 = {depth, depth, depth, depth, depth, depth, depth, depth};

            SInt32 i = cl.count > 0 ? Feed(m, cl, cr, x, pl, pr, run, depth8) : 0;
            for (; i + 4 <= run; i += 4) {
                Lanes a, b;
                std::memcpy(&a, pl + i, sizeof a);
                std::memcpy(&b, pr + i, sizeof b);
                const Lanes8 o = Run(m, x, Join(a, b), depth8, true);
                a = Left(o);
                b = Right(o);
                std::memcpy(pl + i, &a, sizeof a);
                std::memcpy(pr + i, &b, sizeof b);
            }
            if (i < run) Feed(m, cl, cr, x, pl + i, pr + i, run - i, depth8);

            typename K::State ol, orr;
            for (int v = 0; v < V; ++v) {
                ol.v[v] = Left(x.v[v]);
                orr.v[v] = Right(x.v[v]);
            }
            K::Store(ol, hl, memoryL);
            K::Store(orr, hr, memoryR);
        }

        QUINTAVEL_WIDE_INLINE static Lanes Fma(Lanes a, Lanes b, Lanes c)
        {
            return Lanes(_mm_fmadd_ps(__m128(a), __m128(b), __m128(c)));
        }

        // See Run: the outputs always, the state after the chunk when advance.
        QUINTAVEL_WIDE_INLINE static Lanes Run(const Lanes8* m, State1& x, Lanes s, Lanes depth, bool advance)
        {
            const Lanes8 first = Apply(m, x, s);
            const Lanes o = Fma(depth, Left(first), s);
            if (advance) {
                State1 n;
                n.pair[0] = first;
                for (int k = 1; k < kPairs; ++k)
                    n.pair[k] = Apply(m + k * kColumns, x, s);
                x = n;
            }
            return o;
        }

        // See Kernel::Feed.
        QUINTAVEL_WIDE_INLINE static SInt32 Feed(const Lanes8* m, Chunk& chunk, State1& x, float* p, SInt32 n,
                                                 Lanes depth)
        {
            const SInt32 first = chunk.count;
            const SInt32 take = Take(chunk, p, n);
            const Lanes s = Inputs(chunk);
            const bool full = chunk.count == 4;
            const Lanes o = Run(m, x, s, depth, full);
            for (SInt32 j = 0; j < take; ++j)
                p[j] = o[first + j];
            if (full) chunk = Chunk{};
            return take;
        }

        // One channel's joined maps: pair k's column c holds sets 2k and 2k + 1.
        QUINTAVEL_WIDE_CODE static void JoinOne(const Maps& maps, Lanes8* m)
        {
            const Lanes none = {};
            auto set = [&](int j, int c) {
                return j == 0 ? maps.out[c] : j < kSets ? maps.next[c][j - 1] : none;
            };
            for (int k = 0; k < kPairs; ++k)
                for (int c = 0; c < kColumns; ++c)
                    m[k * kColumns + c] = Join(set(2 * k, c), set(2 * k + 1, c));
        }

        // See Kernel::One; m from JoinOne.
        QUINTAVEL_WIDE_CODE static void One(const Lanes8* m, Chunk& chunk, History& h, float& memory,
                                            float* p, SInt32 run, float depth)
        {
            const Lanes none = {};
            const State start = K::Load(h, memory);
            auto row = [&](int j) { return j >= 1 && j < kSets ? start.v[j - 1] : none; };
            State1 x;
            for (int k = 0; k < kPairs; ++k)
                x.pair[k] = Join(row(2 * k), row(2 * k + 1));

            const Lanes depth4 = Splat(depth);
            SInt32 i = chunk.count > 0 ? Feed(m, chunk, x, p, run, depth4) : 0;
            for (; i + 4 <= run; i += 4) {
                Lanes s;
                std::memcpy(&s, p + i, sizeof s);
                const Lanes o = Run(m, x, s, depth4, true);
                std::memcpy(p + i, &o, sizeof o);
            }
            if (i < run) Feed(m, chunk, x, p + i, run - i, depth4);

            State end;
            for (int v = 0; v < V; ++v)
                end.v[v] = (1 + v) % 2 ? Right(x.pair[(1 + v) / 2]) : Left(x.pair[(1 + v) / 2]);
            K::Store(end, h, memory);
        }
    };
#endif
};

void NotchBank::UseWideKernels(bool on)
{
    fWide = on && kHasWide;
}

bool NotchBank::WideKernelsAvailable()
{
    return kHasWide;
}

void NotchBank::CloseChunks()
{
    NotchChunks::Close(fLeftMaps, fLeftChunk, fLeft, fLeftFeedback);
    NotchChunks::Close(fRightMaps, fRightChunk, fRight, fRightFeedback);
}

void NotchBank::FitChunkMaps(bool pair, SInt32 sections, bool smoothedLeft)
{
    // Maps made for the same lattice and controls are kept (a held or resting LFO, sample and hold
    // between two draws).
    auto fits = [&](const ChunkMaps& m, const Coefs& c, bool smoothed) {
        return m.sections == sections && m.feedback == fFeedback && m.smoothed == smoothed &&
               m.coefs.k1 == c.k1 && m.coefs.c1 == c.c1 && m.coefs.k2 == c.k2 && m.coefs.c2 == c.c2;
    };
    bool fit = fits(fLeftMaps, fLeftCoefs, smoothedLeft);
    if (pair) fit = fit && fits(fRightMaps, fRightCoefs, false) && fLeftChunk.count == fRightChunk.count;
    if (fit) return;
    CloseChunks();
    NotchChunks::Make(fLeftCoefs, sections, fFeedback, smoothedLeft, fLeftMaps);
    if (pair) NotchChunks::Make(fRightCoefs, sections, fFeedback, false, fRightMaps);
    fWideMapsFor = WideMaps::none;
}

void NotchBank::UpdateChunked(float* left, float* right, SInt32 frames, SInt32 sections)
{
    const bool pair = right != nullptr;
    SInt32 done = 0;
    while (done < frames) {
        if (fCountdown == 0) {
            CloseChunks();
            ControlUpdate(pair);
            fCountdown = kControlInterval;
        }
        const SInt32 run = std::min<SInt32>(frames - done, SInt32(fCountdown));
        fCountdown -= UInt32(run);
        // The left channel of a pair feeds back a smoothed output unless Option is held (read once a
        // run).
        FitChunkMaps(pair, sections, pair && !QuintavelOptionKeyDown());
        if (pair) {
            NotchChunks::WithSections<kMaxChunkSectionsPair>(sections, [&](auto known) {
                constexpr int S = decltype(known)::value;
#if QUINTAVEL_WIDE
                if (fWide) {
                    if (fWideMapsFor != WideMaps::pair) {
                        NotchChunks::Wide<S>::JoinPair(fLeftMaps, fRightMaps, fWideMaps);
                        fWideMapsFor = WideMaps::pair;
                    }
                    NotchChunks::Wide<S>::Two(fWideMaps, fLeftChunk, fRightChunk, fLeft, fRight,
                                              fLeftFeedback, fRightFeedback, left + done, right + done, run,
                                              fDepth);
                    return;
                }
#endif
                NotchChunks::Kernel<S>::Two(fLeftMaps, fRightMaps, fLeftChunk, fRightChunk, fLeft, fRight,
                                            fLeftFeedback, fRightFeedback, left + done, right + done, run,
                                            fDepth);
            });
        } else {
            NotchChunks::WithSections(sections, [&](auto known) {
                constexpr int S = decltype(known)::value;
#if QUINTAVEL_WIDE
                // One section's chain is so short that the eight-lane form's moves across the vector's
                // halves make it slower; from two sections on it is faster.
                if (fWide && S > 1) {
                    if (fWideMapsFor != WideMaps::one) {
                        NotchChunks::Wide<S>::JoinOne(fLeftMaps, fWideMaps);
                        fWideMapsFor = WideMaps::one;
                    }
                    NotchChunks::Wide<S>::One(fWideMaps, fLeftChunk, fLeft, fLeftFeedback, left + done, run,
                                              fDepth);
                    return;
                }
#endif
                NotchChunks::Kernel<S>::One(fLeftMaps, fLeftChunk, fLeft, fLeftFeedback, left + done, run,
                                            fDepth);
            });
        }
        done += run;
    }
}

// ---------------------------------------------------------------------------------------------------
// Several banks side by side. Each channel's filter is a chain in which every section waits for the one
// before it, and with feedback every sample waits for the one before it, so one channel cannot go
// faster than that chain. Channels of different banks are independent: four of them travel in the
// lanes of one vector, each lane doing exactly the scalar operations of its channel in the same order.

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
