// The eight-lane kernels: functions compiled for AVX2 and FMA, run only where the processor has them
// (NotchBank::UseWideKernels); the four-lane kernels in NotchChunks.cpp are the baseline beside them.
//
// Four samples at a time in eight-lane vectors with fused multiply-adds: the same maps, chunks and
// histories as the four-lane Kernel, half the instructions. A pair has both channels in one vector (lanes 0-3
// the left channel, 4-7 the right); one channel has two of its products in one vector (the outputs and the
// first state rows, then the state rows two vectors at a time). Whole chunks and chunks fed piece by piece
// share one expression, so a chunk that spans two calls gives the samples it gives whole, as in Kernel.
#include "plugins/quintavel/dsp/NotchChunks.h"

#if QUINTAVEL_WIDE

#include <cstring>
#include <immintrin.h>

// Functions of the eight-lane kernels: compiled for AVX2 and FMA, and run only where the processor
// has them.
#define QUINTAVEL_WIDE_CODE __attribute__((target("avx2,fma")))
#define QUINTAVEL_WIDE_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

template <int S> struct NotchChunks::Wide {
    using K = Layout<S>;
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
    QUINTAVEL_WIDE_INLINE static Lanes Left(Lanes8 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
    QUINTAVEL_WIDE_INLINE static Lanes Right(Lanes8 v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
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
        return __builtin_shufflevector(x.pair[set / 2], x.pair[set / 2], lane, lane, lane, lane, lane, lane,
                                       lane, lane);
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
            return Tree<First, Count / 2>(column, x) + Tree<First + Count / 2, Count - Count / 2>(column, x);
    }

    template <class X, class In>
    QUINTAVEL_WIDE_INLINE static Lanes8 Apply(const Lanes8* column, const X& x, In s)
    {
        const Lanes8 fromInputs = Fma(column[d], Input<0>(s), column[d + 1] * Input<1>(s)) +
                                  Fma(column[d + 2], Input<2>(s), column[d + 3] * Input<3>(s));
        return fromInputs + Tree<0, d>(column, x);
    }

    // The chunk's four outputs of each channel, dry signal and depth included, and the state after it.
    QUINTAVEL_WIDE_INLINE static Lanes8 Run(const Lanes8* m, State8& x, Lanes8 s, Lanes8 depth, bool advance)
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
    QUINTAVEL_WIDE_CODE static void One(const Lanes8* m, Chunk& chunk, History& h, float& memory, float* p,
                                        SInt32 run, float depth)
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

void NotchChunks::WideJoinPair(SInt32 sections, const Maps& ml, const Maps& mr, Lanes8* m)
{
    WithSections<NotchBank::kMaxChunkSectionsPair>(
        sections, [&](auto s) { Wide<decltype(s)::value>::JoinPair(ml, mr, m); });
}

void NotchChunks::WideTwo(SInt32 sections, const Lanes8* m, Chunk& cl, Chunk& cr, History& hl, History& hr,
                          float& memoryL, float& memoryR, float* pl, float* pr, SInt32 run, float depth)
{
    WithSections<NotchBank::kMaxChunkSectionsPair>(sections, [&](auto s) {
        Wide<decltype(s)::value>::Two(m, cl, cr, hl, hr, memoryL, memoryR, pl, pr, run, depth);
    });
}

void NotchChunks::WideJoinOne(SInt32 sections, const Maps& maps, Lanes8* m)
{
    WithSections(sections, [&](auto s) { Wide<decltype(s)::value>::JoinOne(maps, m); });
}

void NotchChunks::WideOne(SInt32 sections, const Lanes8* m, Chunk& chunk, History& h, float& memory, float* p,
                          SInt32 run, float depth)
{
    WithSections(sections,
                 [&](auto s) { Wide<decltype(s)::value>::One(m, chunk, h, memory, p, run, depth); });
}

#endif
