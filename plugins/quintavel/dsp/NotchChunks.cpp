// The four-lane kernels: the maps of four samples made from a channel's coefficients and controls, and
// channels (one, or a pair side by side) run through them four samples at a time in four-lane vectors.
// The bank's side: when its maps are remade, its open chunks closed, and which kernels run. See
// NotchChunks.h for the method; the eight-lane kernels are in NotchChunksWide.cpp.
#include "plugins/quintavel/dsp/NotchChunks.h"

#include "plugins/quintavel/dsp/NotchSections.h"
#include "plugins/quintavel/dsp/QuintavelOptionKey.h"

#include <array>
#include <cstring>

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

} // namespace

template <int S> struct NotchChunks::Kernel : Layout<S> {
    using Layout<S>::d;
    using Layout<S>::V;
    using typename Layout<S>::State;
    using Layout<S>::Load;
    using Layout<S>::Store;

    // Lane i of v in every lane.
    template <int i> [[gnu::always_inline]] static inline Lanes Broadcast(Lanes v)
    {
        return __builtin_shufflevector(v, v, i, i, i, i);
    }

    // The recurrence one sample on from G x 4 starting points at once (lane n of group g: starting
    // point 4g + n), in the lattice's own expressions; x[m] holds every s0, every s1, then the
    // feedback memory. Writes the cascade outputs to y.
    template <int G>
    [[gnu::always_inline]] static inline void Step(const Maps& maps, Lanes (*x)[G], const Lanes* s, Lanes* y)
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
                maps.next[m][v] = Lanes{state(4 * v), state(4 * v + 1), state(4 * v + 2), state(4 * v + 3)};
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
            const float y = RunSections(maps.coefs, z, z + S, chunk.inputs[j] + maps.feedback * z[2 * S], S);
            z[2 * S] = maps.smoothed ? 0.1f * y + 0.9f * z[2 * S] : y;
        }
        std::memcpy(x.v, z, sizeof z);
        Store(x, h, memory);
        chunk = Chunk{};
    }

    // Sum over the state's columns First..First+Count-1 of column times state, as a tree: the
    // state's wait is one product and a few sums, whatever d.
    template <int First, int Count, class Column>
    [[gnu::always_inline]] static inline Lanes Tree(Column column, const State& x)
    {
        if constexpr (Count == 1)
            return column(First) * Broadcast<First % 4>(x.v[First / 4]);
        else
            return Tree<First, Count / 2>(column, x) + Tree<First + Count / 2, Count - Count / 2>(column, x);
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
    static void One(const Maps& m, Chunk& chunk, History& h, float& memory, float* p, SInt32 run, float depth)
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

void NotchChunks::Close(const Maps& maps, Chunk& chunk, History& h, float& memory)
{
    if (chunk.count == 0 || maps.sections == 0) return;
    WithSections(maps.sections, [&](auto s) { Kernel<decltype(s)::value>::Close(maps, chunk, h, memory); });
}

void NotchChunks::Make(const NotchBank::Coefs& c, SInt32 sections, float feedback, bool smoothed, Maps& maps)
{
    WithSections(sections, [&](auto s) { Kernel<decltype(s)::value>::Make(c, feedback, smoothed, maps); });
}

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
#if QUINTAVEL_WIDE
            if (fWide) {
                if (fWideMapsFor != WideMaps::pair) {
                    NotchChunks::WideJoinPair(sections, fLeftMaps, fRightMaps, fWideMaps);
                    fWideMapsFor = WideMaps::pair;
                }
                NotchChunks::WideTwo(sections, fWideMaps, fLeftChunk, fRightChunk, fLeft, fRight,
                                     fLeftFeedback, fRightFeedback, left + done, right + done, run, fDepth);
            } else
#endif
            {
                NotchChunks::WithSections<kMaxChunkSectionsPair>(sections, [&](auto known) {
                    constexpr int S = decltype(known)::value;
                    NotchChunks::Kernel<S>::Two(fLeftMaps, fRightMaps, fLeftChunk, fRightChunk, fLeft, fRight,
                                                fLeftFeedback, fRightFeedback, left + done, right + done, run,
                                                fDepth);
                });
            }
        } else {
#if QUINTAVEL_WIDE
            // One section's chain is so short that the eight-lane form's moves across the vector's
            // halves make it slower; from two sections on it is faster.
            if (fWide && sections > 1) {
                if (fWideMapsFor != WideMaps::one) {
                    NotchChunks::WideJoinOne(sections, fLeftMaps, fWideMaps);
                    fWideMapsFor = WideMaps::one;
                }
                NotchChunks::WideOne(sections, fWideMaps, fLeftChunk, fLeft, fLeftFeedback, left + done, run,
                                     fDepth);
            } else
#endif
            {
                NotchChunks::WithSections(sections, [&](auto known) {
                    constexpr int S = decltype(known)::value;
                    NotchChunks::Kernel<S>::One(fLeftMaps, fLeftChunk, fLeft, fLeftFeedback, left + done, run,
                                                fDepth);
                });
            }
        }
        done += run;
    }
}
