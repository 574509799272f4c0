/*
 * Tests RingBuffer, a fixed-size float ring with a put position and a get position that wrap
 * modulo the size. Position arithmetic is checked against tables of hand-worked cases. The block
 * writes, reads, sums and scaling run as random sequences, and after each step they are compared
 * with ModelRing, which addresses one sample at a time. Pitched reads are checked against
 * hand-traced ramps and against ExactPitched, a double-precision reference. The file also covers
 * filtered reads, CopyNewest and a ring without storage. The final test compares the vector path
 * of PitchedReadSpan with the plain loop, bit for bit.
 */
#include "framework/core/RingBuffer.h"

#include "framework/core/PitchedRead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace
{

// Copies the whole storage from index 0 to the size, wherever put and get stand, so tests see
// slots that no position points at.
std::vector<float> Contents(const RingBuffer& ring)
{
    return std::vector<float>(ring.GetBufPtr(), ring.GetBufPtr() + ring.GetBufSize());
}

// A ring of the given size holding 0, 1, 2, ... with both positions at 0.
void FillRamp(RingBuffer& ring, int32_t size)
{
    ASSERT_EQ(ring.Init(size, 0), noErr);
    std::vector<float> ramp(size);
    std::iota(ramp.begin(), ramp.end(), 0.0f);
    // Putting exactly size samples writes each slot once and brings put round to the slot it
    // started from.
    ring.Put(ramp.data(), size);
}

// The obvious model: every sample addressed modulo the size, one at a time.
struct ModelRing {
    std::vector<float> s;
    // Kept in 64 bits so that adding offsets of up to three turns either way cannot overflow
    // before reduction.
    int64_t put = 0, get = 0;
    int64_t size() const { return int64_t(s.size()); }
    // The double modulo keeps the index non-negative for negative positions. With size 8, p = -3
    // gives -3 % 8 = -3, then (-3 + 8) % 8 = 5.
    size_t at(int64_t p) const { return size_t(((p % size()) + size()) % size()); }
    void Put(const float* src, int n)
    {
        for (int i = 0; i < n; ++i)
            s[at(put + i)] = src[i];
        // The position is stored already reduced, so it compares directly with GetPutPos.
        put = int64_t(at(put + n));
    }
    void Get(float* dst, int n, bool clear)
    {
        for (int i = 0; i < n; ++i) {
            dst[i] = s[at(get + i)];
            if (clear) s[at(get + i)] = 0.0f;
        }
        get = int64_t(at(get + n));
    }
    void Add(const float* src, int n, float g)
    {
        for (int i = 0; i < n; ++i)
            s[at(put + i)] = g * s[at(put + i)] + src[i];
        put = int64_t(at(put + n));
    }
    void AddFast(const float* src, int n)
    {
        for (int i = 0; i < n; ++i)
            s[at(put + i)] += src[i];
        put = int64_t(at(put + n));
    }
    void PutSum(const std::vector<const float*>& sources, int n, float g)
    {
        for (int i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (size_t c = 0; c < sources.size(); ++c)
                sum = c == 0 ? sources[c][i] : sum + sources[c][i];
            s[at(put + i)] = g * sum;
        }
        put = int64_t(at(put + n));
    }
    void Scale(int n, float g)
    {
        // Walks backwards from put: i = 1 is the sample just before put. Put itself does not move.
        for (int i = 1; i <= n; ++i)
            s[at(put - i)] *= g;
    }
};

} // namespace

TEST(RingBuffer, PositionsWrapIntoTheRing)
{
    enum Op { SetGet, SetPut, OffsetGet, OffsetPut, IncreaseGet, IncreasePut };
    struct Row {
        Op op;
        int32_t start;
        int32_t argument;
        int32_t expected;
    };
    // Ring of 8 samples, host block 3.
    const Row rows[] = {
        {SetGet, 0, -3, 5},
        {SetGet, 0, 19, 3},
        {SetGet, 0, 8, 0},
        {SetGet, 0, -8, 0},
        {SetGet, 0, -17, 7},
        {SetPut, 0, 7, 7},
        {SetPut, 0, -1, 7},
        {OffsetGet, 6, 4, 2},
        {OffsetGet, 1, -2, 7},
        {OffsetPut, 2, -2048, 2},
        {OffsetPut, 5, 2147483647, 4},
        {IncreaseGet, 6, 0, 1},
        {IncreasePut, 4, 0, 7},
        {IncreasePut, 5, 0, 0},
    };
    // Examples: -17 gives 7 because -17 = -3 x 8 + 7. Offsetting put 5 by 2147483647 gives 4,
    // because that offset is 7 modulo 8 and 5 + 7 = 12. The Increase ops move by the 3 given to
    // Init, so get 6 goes to 9, that is 1.
    for (const Row& row : rows) {
        RingBuffer ring;
        ASSERT_EQ(ring.Init(8, 3), noErr);
        // Both positions start at the row's value, so each row begins from a known state whichever
        // position its op moves.
        ring.SetGetPos(row.start);
        ring.SetPutPos(row.start);
        switch (row.op) {
        case SetGet:
            ring.SetGetPos(row.argument);
            break;
        case SetPut:
            ring.SetPutPos(row.argument);
            break;
        case OffsetGet:
            ring.OffsetGetPos(row.argument);
            break;
        case OffsetPut:
            ring.OffsetPutPos(row.argument);
            break;
        case IncreaseGet:
            ring.IncreaseGetPos();
            break;
        case IncreasePut:
            ring.IncreasePutPos();
            break;
        }
        // Only the position the op touched is checked.
        const bool isGet = row.op == SetGet || row.op == OffsetGet || row.op == IncreaseGet;
        EXPECT_EQ(isGet ? ring.GetGetPos() : ring.GetPutPos(), row.expected)
            << "op " << row.op << " from " << row.start << " by " << row.argument;
    }
}

TEST(RingBuffer, PutAcrossTheEndFillsBothPieces)
{
    RingBuffer ring;
    ASSERT_EQ(ring.Init(8, 0), noErr);
    ring.SetPutPos(6);
    const float in[4] = {1, 2, 3, 4};
    // Four samples from slot 6 land in slots 6 and 7, then 0 and 1.
    ring.Put(in, 4);
    EXPECT_EQ(ring.GetPutPos(), 2);
    EXPECT_EQ(Contents(ring), (std::vector<float>{3, 4, 0, 0, 0, 0, 1, 2}));

    // Scale touches exactly the samples just put, across the end too.
    ring.Scale(3, 0.5f);
    // The three slots before put 2 are 1, 0 and 7. They held 4, 3 and 2 and now hold 2, 1.5 and 1.
    // Slot 6 keeps its 1.
    EXPECT_EQ(Contents(ring), (std::vector<float>{1.5f, 2, 0, 0, 0, 0, 1, 1}));

    // Reading the whole ring with GetAndClear returns it in order from get and leaves it silent.
    ring.SetGetPos(6);
    std::vector<float> out(8);
    // Eight samples from get 6 take slots 6, 7, then 0 to 5, and move get a full turn back to 6.
    ring.GetAndClear(out.data(), 8);
    EXPECT_EQ(out, (std::vector<float>{1, 1, 1.5f, 2, 0, 0, 0, 0}));
    EXPECT_EQ(Contents(ring), std::vector<float>(8, 0.0f));
    EXPECT_EQ(ring.GetGetPos(), 6);
}

TEST(RingBuffer, RandomOperationsMatchAModuloModel)
{
    // A fixed seed makes the operation sequence, and so any failing step, repeat from run to run.
    std::mt19937 rng(1234);
    for (int32_t size : {1, 2, 3, 7, 8, 13, 64, 1000}) {
        RingBuffer ring;
        ASSERT_EQ(ring.Init(size, 0), noErr);
        ModelRing model{std::vector<float>(static_cast<size_t>(size), 0.0f)};
        // Counts stay within the size, since a larger count is a caller error, as a later test
        // shows. Offsets span up to three turns either way.
        std::uniform_int_distribution<int> count(0, size);
        std::uniform_int_distribution<int> offset(-3 * size, 3 * size);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        const size_t samples = static_cast<size_t>(size);
        std::vector<float> src(samples), got(samples), want(samples);
        std::vector<std::vector<float>> more(9, std::vector<float>(samples)); // further sources to sum
        for (int step = 0; step < 2000; ++step) {
            const int n = count(rng);
            for (float& v : src)
                v = value(rng);
            for (auto& buffer : more)
                for (float& v : buffer)
                    v = value(rng);
            const float g = value(rng);
            const int op = int(rng() % 10);
            switch (op) {
            case 0:
                ring.Put(src.data(), n);
                model.Put(src.data(), n);
                break;
            case 1:
                ring.Get(got.data(), n);
                model.Get(want.data(), n, false);
                break;
            case 2:
                ring.GetAndClear(got.data(), n);
                model.Get(want.data(), n, true);
                break;
            case 3:
                ring.AddFast(src.data(), n);
                model.AddFast(src.data(), n);
                break;
            case 4:
                ring.Add(src.data(), n, g);
                model.Add(src.data(), n, g);
                break;
            case 5:
                ring.Scale(n, g);
                model.Scale(n, g);
                break;
            case 6: {
                const int d = offset(rng);
                ring.OffsetPutPos(d);
                // The model reduces its position the same way the ring is expected to.
                model.put = int64_t(model.at(model.put + d));
                break;
            }
            case 7: {
                const int d = offset(rng);
                ring.OffsetGetPos(d);
                model.get = int64_t(model.at(model.get + d));
                break;
            }
            case 8:
                ring.Clear();
                std::fill(model.s.begin(), model.s.end(), 0.0f);
                break;
            case 9: {
                // Up to ten sources (one loop for each count up to eight, a run at a time above), at
                // a random gain or at 1; none puts silence.
                std::vector<const float*> sources;
                // Over the steps the source count cycles through 0 to 10. The first source is src
                // and the rest come from more.
                for (int c = 0; c < step % 11; ++c)
                    sources.push_back(c == 0 ? src.data() : more[size_t(c - 1)].data());
                const float gain = step % 22 < 11 ? g : 1.0f;
                ring.PutSum(sources.data(), int32_t(sources.size()), n, gain);
                // With no sources the ring is expected to write silence, so the model is given
                // gain 0 to produce zeros.
                model.PutSum(sources, n, sources.empty() ? 0.0f : gain);
                break;
            }
            }
            // Only the first n entries are compared, because got and want keep stale values beyond
            // n.
            if (op == 1 || op == 2) {
                ASSERT_EQ(std::vector<float>(got.begin(), got.begin() + n),
                          std::vector<float>(want.begin(), want.begin() + n))
                    << "size " << size << " step " << step;
            }
            ASSERT_EQ(ring.GetPutPos(), model.put) << "size " << size << " step " << step << " op " << op;
            ASSERT_EQ(ring.GetGetPos(), model.get) << "size " << size << " step " << step << " op " << op;
            // All three checks run after each step, so the first diverging step is the one
            // reported.
            ASSERT_EQ(Contents(ring), model.s) << "size " << size << " step " << step << " op " << op;
        }
    }
}

TEST(RingBuffer, PitchedReadAtRateOneEqualsGet)
{
    RingBuffer a, b;
    FillRamp(a, 16);
    FillRamp(b, 16);
    a.SetGetPos(11);
    b.SetGetPos(11);
    std::vector<float> pitched(10), plain(10);
    // At rate 1 the reads fall on whole samples. Get moves 11 + 10 = 21, that is 5 in a ring of
    // 16.
    a.GetPitched(pitched.data(), 1.0f, 10);
    b.Get(plain.data(), 10);
    EXPECT_EQ(pitched, plain);
    EXPECT_EQ(a.GetGetPos(), 5);
}

TEST(RingBuffer, PitchedReadInterpolatesAndAdvancesByTheTruncatedSpan)
{
    RingBuffer ring;
    FillRamp(ring, 8);
    std::vector<float> out(4);
    // On a ramp each value equals its position. The positions are 0, 0.5, 1 and 1.5, and get
    // advances by 4 x 0.5 = 2.
    ring.GetPitched(out.data(), 0.5f, 4);
    EXPECT_EQ(out, (std::vector<float>{0, 0.5f, 1, 1.5f}));
    EXPECT_EQ(ring.GetGetPos(), 2);

    // Across the end: 7 is followed by 0, so the point halfway between is 3.5.
    ring.SetGetPos(6);
    std::vector<float> wrapped(6);
    // Positions 6, 6.5, 7, 7.5, 8 and 8.5. Here 8 and 8.5 wrap to 0 and 0.5, and get ends at 6 + 3
    // = 9, that is 1.
    ring.GetPitched(wrapped.data(), 0.5f, 6);
    EXPECT_EQ(wrapped, (std::vector<float>{6, 6.5f, 7, 3.5f, 0, 0.5f}));
    EXPECT_EQ(ring.GetGetPos(), 1);

    // The fraction of the end position is dropped: 3 x 0.75 = 2.25 advances by 2.
    ring.SetGetPos(0);
    std::vector<float> three(3);
    ring.GetPitched(three.data(), 0.75f, 3);
    EXPECT_EQ(three, (std::vector<float>{0, 0.75f, 1.5f}));
    EXPECT_EQ(ring.GetGetPos(), 2);
}

TEST(RingBuffer, WithoutStorageReadsSilenceAndIgnoresWrites)
{
    RingBuffer ring;
    // Size 0 is refused, which leaves the ring without storage. Later writes do nothing and reads
    // overwrite the 9s with zeros.
    EXPECT_EQ(ring.Init(0, 0), paramErr);
    EXPECT_FALSE(ring.IsInitialised());
    const float in[3] = {1, 2, 3};
    ring.Put(in, 3);
    ring.AddFast(in, 3);
    ring.Scale(3, 2.0f);
    std::vector<float> out(3, 9.0f);
    ring.Get(out.data(), 3);
    EXPECT_EQ(out, std::vector<float>(3, 0.0f));
    out.assign(3, 9.0f);
    ring.GetPitched(out.data(), 0.5f, 3);
    EXPECT_EQ(out, std::vector<float>(3, 0.0f));
    EXPECT_EQ(ring.GetGetPos(), 0);
}

TEST(RingBuffer, ACountAboveTheSizeIsACallerError)
{
    RingBuffer ring;
    ASSERT_EQ(ring.Init(4, 0), noErr);
    std::vector<float> in{1, 2, 3, 4, 5, 6}, out(6, 9.0f);
#if defined(__OPTIMIZE__)
    // Optimised builds clamp: only the size is copied and the rest of the output is silence.
    ring.Put(in.data(), 6);
    // Only four samples fit, and put advances by 4 back to 0.
    EXPECT_EQ(Contents(ring), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ring.GetPutPos(), 0);
    ring.Get(out.data(), 6);
    // The four stored samples come out first, then zeros fill the two positions beyond the size.
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(ring.GetGetPos(), 0);
#else
    // In threadsafe style the death test re-runs the test binary in a child, so the failed check
    // ends only the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ring.Put(in.data(), 6), "");
    EXPECT_DEATH(ring.Get(out.data(), 6), "");
#endif
}

TEST(RingBuffer, FilteredReadsUseTheSamplesBeforeTheGetPosition)
{
    // Ring holding a ramp, get position 10: the filtered reads start taps samples back.
    const int32_t g = 10;
    {
        RingBuffer ring;
        FillRamp(ring, 32);
        ring.SetGetPos(g);
        const float average[4] = {0.25f, 0.25f, 0.25f, 0.25f};
        std::vector<float> out(5);
        // Output i averages positions g+i-4 to g+i-1. For i = 0 that is (6+7+8+9)/4 = 7.5, which
        // is 10 - 2.5. Get then advances by the 5 outputs.
        ring.GetFIRRED(out.data(), 5, average, 4);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(out[size_t(i)], float(g + i) - 2.5f) << i;
        EXPECT_EQ(ring.GetGetPos(), g + 5);
    }
    {
        // Decimation by 2 with a two-tap average.
        RingBuffer ring;
        FillRamp(ring, 32);
        ring.SetGetPos(g);
        const float pair[2] = {0.5f, 0.5f};
        std::vector<float> out(4);
        // Output i averages slots g-2+2i and g-1+2i. So i = 0 gives (8+9)/2 = 8.5 and i = 1 gives
        // 10.5.
        ring.GetResampled(out.data(), 2, 1, pair, 2, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(out[size_t(i)], float(g - 2 + 2 * i) + 0.5f) << i;
    }
    {
        // Interpolation by 2 with a linear-interpolation prototype gives the half-way points.
        RingBuffer ring;
        FillRamp(ring, 32);
        ring.SetGetPos(g);
        const float linear[4] = {0.5f, 1.0f, 0.5f, 0.0f};
        std::vector<float> out(6);
        // The outputs step by half a sample from 1.5 before get: 8.5, 9, 9.5 and so on.
        ring.GetResampled(out.data(), 2, 0, linear, 4, 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(out[size_t(i)], float(g) - 1.5f + 0.5f * float(i)) << i;
    }
}

TEST(RingBuffer, GettableAndNanReport)
{
    RingBuffer ring;
    ASSERT_EQ(ring.Init(8, 0), noErr);
    EXPECT_EQ(ring.Gettable(), 0);
    ring.SetPutPos(5);
    ring.SetGetPos(2);
    // Gettable counts from get to put modulo the size: 5 - 2 = 3 here, and 5 - 6 + 8 = 7 below.
    EXPECT_EQ(ring.Gettable(), 3);
    ring.SetGetPos(6);
    EXPECT_EQ(ring.Gettable(), 7);
    EXPECT_FALSE(ring.HasNan());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A single NaN anywhere in the storage makes HasNan report true.
    ring.Put(&nan, 1);
    EXPECT_TRUE(ring.HasNan());
}

TEST(RingBuffer, CopyNewestReadsTheSamplesBeforeThePutPositionAndMovesNothing)
{
    // Ring of 8 holding its own index: the newest count samples end just before put.
    const struct {
        int32_t put, count;
        std::vector<float> expected;
    } rows[] = {
        {5, 3, {2, 3, 4}},
        {2, 4, {6, 7, 0, 1}}, // across the end
        {0, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {7, 1, {6}},
        {3, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.put);
        RingBuffer ring;
        ASSERT_EQ(ring.Init(8, 0), noErr);
        // Writing through GetBufPtr fills each slot with its own index without moving put.
        for (int i = 0; i < 8; ++i)
            ring.GetBufPtr()[i] = float(i);
        ring.SetPutPos(row.put);
        ring.SetGetPos(1);
        // One extra slot, preset to -1, catches any write past count.
        std::vector<float> out(row.expected.size() + 1, -1.0f);
        // CopyNewest returns the put position. In the count-0 row it copies nothing.
        EXPECT_EQ(ring.CopyNewest(out.data(), row.count), row.put);
        for (size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_EQ(out[i], row.expected[i]) << i;
        EXPECT_EQ(out.back(), -1.0f) << "wrote past count";
        EXPECT_EQ(ring.GetPutPos(), row.put);
        EXPECT_EQ(ring.GetGetPos(), 1);
    }
    RingBuffer none; // without storage: silence
    float out[3] = {1, 1, 1};
    none.CopyNewest(out, 3);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);
}

namespace
{

// Linear interpolation at the exact position start + i * rate, worked out independently in double.
std::vector<double> ExactPitched(const std::vector<float>& s, int64_t start, double rate, int count)
{
    std::vector<double> out(static_cast<size_t>(count));
    const double size = double(s.size());
    for (int i = 0; i < count; ++i) {
        // fmod wraps the position into the ring, and the next sample's index wraps too. With size
        // 8, start 6 and rate 0.5, i = 3 gives x = 7.5, k = 7 and f = 0.5, which mixes slot 7 with
        // slot 0.
        const double x = std::fmod(double(start) + double(i) * rate, size);
        const int64_t k = int64_t(x);
        const double f = x - double(k);
        out[size_t(i)] = (1.0 - f) * s[size_t(k)] + f * s[size_t((k + 1) % int64_t(s.size()))];
    }
    return out;
}

} // namespace

TEST(RingBuffer, PitchedReadFollowsTheExactPositionAtEveryRateAndAcrossTheEnd)
{
    struct Row {
        int32_t size;
        int32_t start;
        float rate;
        int32_t count;
    };
    // The rows cover starts just before the end, rate 0 (one sample read repeatedly), rates above
    // 1, and counts larger than the size on rings of 1, 2 and 3.
    const Row rows[] = {
        {205000, 0, 0.25f, 100000},
        {205000, 204990, 0.5f, 50000},
        {205000, 150000, 0.999f, 60000},
        {205000, 204000, 1.0f, 4000},
        {205000, 100, 1.4983f, 100000},
        {205000, 204999, 2.0f, 9000},
        {205000, 3, 3.7f, 50000},
        {1000, 997, 0.3f, 777},
        {1000, 0, 0.0f, 50},
        {1000, 999, 0.0f, 17},
        {3, 1, 0.5f, 5},
        {2, 1, 0.25f, 7},
        {1, 0, 0.5f, 1},
        {65536, 65530, 0.0001f, 1000},
        {4099, 4090, 1.0f / 3.0f, 8000},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "size " << row.size << " start " << row.start << " rate " << row.rate);
        std::vector<float> s(static_cast<size_t>(row.size));
        for (float& x : s)
            x = d(rng);
        RingBuffer ring;
        ASSERT_EQ(ring.Init(row.size, 0), noErr);
        ring.Put(s.data(), row.size);
        ring.SetGetPos(row.start);
        std::vector<float> got(static_cast<size_t>(row.count));
        ring.GetPitched(got.data(), row.rate, row.count);
        const auto want = ExactPitched(s, row.start, double(row.rate), row.count);
        // Positions within a float step of the exact one: the output within a few float steps.
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 2e-6) << "sample " << i;
        // The advance truncates count x rate computed in float. For example 777 x 0.3 = 233.1
        // gives 233, and from 997 get ends at 1230 mod 1000 = 230.
        const int64_t advance = int64_t(float(row.count) * row.rate);
        EXPECT_EQ(ring.GetGetPos(), int32_t((row.start + advance) % row.size));
    }
}

TEST(RingBuffer, PitchedReadGivesTheSameBitsOnTheVectorUnitAsThePlainLoop)
{
    std::vector<float> s(70000);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (float& x : s)
        x = d(rng);
    // Rates around 1, where a group's offsets may round onto the ninth sample, and both read paths.
    for (const float rate : {0.125f, 0.5f, 0.99999994f, 1.0f, 1.00000012f, 1.5f, 6.25f}) {
        for (const double origin : {0.0, 0.99999997, 1234.5, 3.0 + 1e-9}) {
            // Keeps origin + to x rate no higher than the size minus 3, so neither path reaches
            // the end. Rate 0.5 from 1234.5 gives (70000 - 3 - 1234.5) / 0.5 = 137525 outputs.
            const int32_t to = int32_t((double(s.size()) - 3.0 - origin) / rate);
            std::vector<float> vector(static_cast<size_t>(to)), plain(static_cast<size_t>(to));
            // Both calls fill outputs 3 to to-1 from the same origin and rate. Those outputs are
            // compared with ASSERT_EQ, so each must be bit-identical.
            PitchedReadSpan(s.data(), int32_t(s.size()), origin, rate, 3, to, vector.data());
            PitchedReadSpanPlain(s.data(), origin, rate, 3, to, plain.data());
            for (int32_t i = 3; i < to; ++i)
                ASSERT_EQ(vector[size_t(i)], plain[size_t(i)])
                    << "rate " << rate << " origin " << origin << " sample " << i;
        }
    }
}
