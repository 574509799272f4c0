// Four samples at a time: what the four-lane kernels (NotchChunks.cpp) and the eight-lane ones
// (NotchChunksWide.cpp) share. Private to the notch bank.
//
// With few sections a channel's time goes into waiting: every sample waits for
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
#pragma once

#include "plugins/quintavel/dsp/NotchBank.h"

#include <algorithm>
#include <type_traits>
#include <utility>

// Whether this build has the eight-lane kernels (x86 only; they still run only where the processor has
// AVX2 and FMA).
#if defined(__x86_64__) || defined(__i386__)
#define QUINTAVEL_WIDE 1
#else
#define QUINTAVEL_WIDE 0
#endif

struct NotchChunks {
    using Lanes = NotchBank::Lanes;
    using Maps = NotchBank::ChunkMaps;
    using Chunk = NotchBank::OpenChunk;
    using History = NotchBank::History;
    static constexpr SInt32 kState = NotchBank::kChunkState;

    static Lanes Splat(float a) { return Lanes{a, a, a, a}; }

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

    // The state of S sections between chunks, in the order the maps' columns and rows take it: every
    // s0, every s1, then the feedback memory (d = 2 x S + 1 numbers), four to a vector.
    template <int S> struct Layout {
        static constexpr int d = 2 * S + 1;
        static constexpr int V = (d + 3) / 4;
        // The state, four numbers to a vector (the lanes past d stay 0).
        struct State {
            Lanes v[V];
            float operator[](int m) const { return v[m / 4][m % 4]; }
        };

        // A channel's histories and feedback memory as a state, and back.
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
    };

    // The four-lane kernels for S sections (NotchChunks.cpp).
    template <int S> struct Kernel;

    // Ends an open chunk early (its state moved on by the samples it has), before the maps change.
    static void Close(const Maps& maps, Chunk& chunk, History& h, float& memory);
    // Makes the maps of a channel with these coefficients and controls.
    static void Make(const NotchBank::Coefs& c, SInt32 sections, float feedback, bool smoothed, Maps& maps);

#if QUINTAVEL_WIDE
    // The eight-lane kernels for S sections (NotchChunksWide.cpp), and the bank's way into them: each
    // takes the section count the maps were made for. Only where the processor has AVX2 and FMA.
    using Lanes8 = NotchBank::WideLanes;
    template <int S> struct Wide;
    // Joins a pair's maps into m, then filters the pair through them.
    static void WideJoinPair(SInt32 sections, const Maps& ml, const Maps& mr, Lanes8* m);
    static void WideTwo(SInt32 sections, const Lanes8* m, Chunk& cl, Chunk& cr, History& hl, History& hr,
                        float& memoryL, float& memoryR, float* pl, float* pr, SInt32 run, float depth);
    // Joins one channel's maps into m, then filters the channel through them.
    static void WideJoinOne(SInt32 sections, const Maps& maps, Lanes8* m);
    static void WideOne(SInt32 sections, const Lanes8* m, Chunk& chunk, History& h, float& memory, float* p,
                        SInt32 run, float depth);
#endif
};
