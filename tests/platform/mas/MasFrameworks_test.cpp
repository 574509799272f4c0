// The MAS stand-ins as a plug-in relies on them: ramp sets and their iterator, the settings stream's
// bounds, the soft-destination MIDI buffer's slice placement, idle chores and the process host's pool.
#include "platform/mas/sim/MasHostObjects.h"
#include "platform/mas/MasSoftDestMIDIBuffer.h"
#include "platform/mas/MotuAudioSystem.h"
#include "platform/mas/MotuPublicObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Sets the engine's slice time, locks the set's iterator and asks for up to four ramp values. It
// then releases the lock and returns value k, or -1 when Next yields nothing.
float Read(MasEffectRampSet* set, int64_t at, size_t k)
{
    MasEngine::SetSliceTime(at);
    MasRampLockRecord lock;
    MasEffectRampIter* iter = MasEffectRampSet_GetRampIter(set);
    MasEffectRampIter_FocusAndLock(iter, &lock);
    MasRampValueRecord values[4] = {};
    const bool got = MasEffectRampIter_Next(iter, &lock, 0, 1, values, 4);
    lock.release(&lock);
    // Release must clear the lock pointer, or a later FocusAndLock would find the record still
    // held.
    EXPECT_EQ(lock.lock, nullptr);
    return got ? values[k].value : -1.0f;
}

TEST(MasRampSet, CurrentValueFollowsCurveOverrideAndTouch)
{
    MasEffectRampSet* set = MasEffectRampSet_MakeRampSetForSettings(nullptr);
    MasExceptionRecord e;
    MasEffectRampSet_AddRamp(set, &e, 7, 0.5f);
    MasEffectRampSet_AddRamp(set, &e, 3, 2.0f);
    EXPECT_FALSE(e.raised);
    EXPECT_EQ(Read(set, 0, 0), 0.5f); // no curve: the override value
    EXPECT_EQ(Read(set, 0, 1), 2.0f); // in AddRamp order
    // Ramp 7's curve runs from 0 at time 100 to 1 at time 200. The rows check that it holds flat
    // before the first point and after the last, and is linear in between, so time 150 gives 0.5.
    MasEngine::SetCurve(set, 7, {{100, 0.0f}, {200, 1.0f}});
    const std::pair<int64_t, float> rows[] = {{0, 0.0f}, {100, 0.0f}, {150, 0.5f}, {200, 1.0f}, {900, 1.0f}};
    for (auto [t, v] : rows)
        EXPECT_FLOAT_EQ(Read(set, t, 0), v) << t;
    MasEffectRampSet_SetOverride(set, 7, true); // touched: the ramp follows the override value
    MasEffectRampSet_SetOverrideValue(set, 7, 0.25f);
    EXPECT_EQ(Read(set, 150, 0), 0.25f);
    // While touched, the current value reports the override value as well.
    EXPECT_EQ(MasEffectRampSet_GetCurrentRampValue(set, 7), 0.25f);
    MasEffectRampSet_SetOverride(set, 7, false);
    // Releasing the override brings the curve back, so time 150 again gives 0.5.
    EXPECT_FLOAT_EQ(Read(set, 150, 0), 0.5f);
    // The log holds only the override and value changes, in call order; the AddRamp and SetCurve
    // calls leave no entry.
    EXPECT_EQ(MasEngine::TakeLog(set),
              (std::vector<std::string>{"override 7 on", "value 7 0.25", "override 7 off"}));
    MasEffectRampSet_Delete(set);
}

// Without FocusAndLock the lock record is never filled, so Next must refuse.
TEST(MasRampSet, NextWithoutTheLockGivesNothing)
{
    MasEffectRampSet* set = MasEffectRampSet_MakeRampSetForSettings(nullptr);
    MasEffectRampSet_AddRamp(set, nullptr, 1, 0.5f);
    MasRampLockRecord lock;
    MasRampValueRecord value{};
    EXPECT_FALSE(MasEffectRampIter_Next(MasEffectRampSet_GetRampIter(set), &lock, 0, 1, &value, 1));
    MasEffectRampSet_Delete(set);
}

TEST(MasStream, ReadingPastASettingFailsAndTheFileFormIsChecked)
{
    MasStream stream;
    stream.BeginWrite(5);
    stream.WriteLong(42);
    stream.WriteCString("ab");
    // The setting written under id 5 is found, and reading a short past its long and string
    // throws.
    ASSERT_TRUE(stream.BeginRead(5));
    EXPECT_EQ(stream.ReadLong(), 42);
    char text[8];
    stream.ReadCString(text, sizeof text);
    EXPECT_STREQ(text, "ab");
    EXPECT_THROW(stream.ReadShort(), MasException);
    ASSERT_TRUE(stream.BeginRead(5));
    // Three bytes hold "ab" and its terminator, while two bytes cannot, so ReadCString throws
    // instead of truncating.
    char small[3];
    stream.ReadLong();
    EXPECT_NO_THROW(stream.ReadCString(small, sizeof small));
    ASSERT_TRUE(stream.BeginRead(5));
    char tiny[2];
    stream.ReadLong();
    EXPECT_THROW(stream.ReadCString(tiny, sizeof tiny), MasException);
    // No setting was written under id 6.
    EXPECT_FALSE(stream.BeginRead(6));

    MasStream copy;
    std::string error;
    ASSERT_TRUE(copy.Deserialize(stream.Serialize(), &error)) << error;
    EXPECT_EQ(copy.Serialize(), stream.Serialize());
    std::vector<uint8_t> bytes = stream.Serialize();
    // Each of these must fail: empty input, a three-byte header, a wrong first byte and the stream
    // cut one byte short.
    const std::vector<std::vector<uint8_t>> hostile = {
        {},
        {'M', 'A', 'S'},
        {'X', 'A', 'S', 'S', 0, 0, 0, 0},
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), // cut inside the last setting
    };
    for (const auto& h : hostile)
        EXPECT_FALSE(copy.Deserialize(h, &error)) << h.size();
    bytes[12] = 0xFF; // a byte count past the end
    EXPECT_FALSE(copy.Deserialize(bytes, &error));
    EXPECT_EQ(copy.Settings().size(), 1u) << "a failed read keeps what was there";
}

// Put's first argument is a sample time, and 0 means now. With the slice at 1000..1127, the now
// and past events come at offset 0 in Put order, then time 1020 at offset 20. Time 1130 waits for
// the slice starting at 1128, where it lands at offset 2.
TEST(MasSoftDestMIDIBuffer, EventsComeInTheirSliceInTimeOrder)
{
    MasSoftDestMIDIBuffer buffer;
    buffer.Put(1000 + 130, 0x90, 1, 1); // a later slice
    buffer.Put(1000 + 20, 0x90, 2, 1);
    buffer.Put(0, 0xB0, 3, 1);   // now
    buffer.Put(900, 0x80, 4, 0); // already past
    MasHostContext context;
    context.sliceStart = 1000;
    context.sliceFrames = 128;
    buffer.Focus(&context, 0);
    std::vector<std::pair<int, int>> got;
    MasMIDIPacket p;
    while (buffer.NextPacketForCurBuffer(&p))
        got.push_back({p.data1, p.offset});
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{3, 0}, {4, 0}, {2, 20}}));
    context.sliceStart = 1128;
    buffer.Focus(&context, 0);
    ASSERT_TRUE(buffer.NextPacketForCurBuffer(&p));
    EXPECT_EQ(p.data1, 1);
    EXPECT_EQ(p.offset, 2);
    EXPECT_FALSE(buffer.NextPacketForCurBuffer(&p));
}

TEST(MasSoftDestMIDIBuffer, AFullRingDropsAndCounts)
{
    MasSoftDestMIDIBuffer buffer;
    // Nothing is focused or read, so the ring fills and the last five Puts are refused.
    for (uint32_t i = 0; i < MasSoftDestMIDIBuffer::kCapacity + 5; ++i)
        buffer.Put(0, 0x90, 1, 1);
    EXPECT_EQ(buffer.Dropped(), 5u);
}

// A repeating chore that counts its calls and can cancel another chore from inside its own Idle.
class CountingChore : public MasHostObject<IMotuIdleChore, kIMotuIdleChoreUUID>
{
public:
    bool IsOneShot() override { return false; }
    int32_t GetFrequency() override { return 1; }
    void Idle() override
    {
        ++calls;
        if (cancel) MPO_CancelIdleChore(cancel);
    }
    int calls = 0;
    IMotuIdleChore* cancel = nullptr;
};

TEST(MotuPublicObjects, ACancelledChoreIsNeverCalledAgain)
{
    CountingChore a, b;
    MPO_RegisterIdleChore(&a);
    MPO_RegisterIdleChore(&b);
    MPO_RegisterIdleChore(&a); // once only
    a.cancel = &b;             // b goes during a's turn of the same tick
    // The count is the number of chores called this tick: only a, because b is cancelled mid-tick
    // before its turn.
    EXPECT_EQ(MotuPublicObjects::RunIdleChores(), 1);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 0);
    MPO_CancelIdleChore(&a);
    EXPECT_EQ(MotuPublicObjects::RunIdleChores(), 0);
}

TEST(MasProcHost, PoolCanBeToldToFailAndTakesBackOnlyItsOwn)
{
    MasProcHost host(64, 3);
    float* out[3] = {};
    // With two allocations left, the third request gets a null buffer while Hook still returns 1.
    host.allocationsLeft = 2;
    for (float*& b : out)
        EXPECT_EQ(host.Hook(kMasProcHostAllocateBuffer, nullptr, &b), 1);
    EXPECT_NE(out[0], nullptr);
    EXPECT_NE(out[1], nullptr);
    EXPECT_EQ(out[2], nullptr);
    float foreign[64];
    // A buffer the pool never handed out is ignored, so the in-use count stays at 2. The loop
    // after it also passes the null third slot, and the count ends at 0.
    host.Hook(kMasProcHostReleaseBuffer, foreign, nullptr);
    EXPECT_EQ(host.InUse(), 2);
    for (float* b : out)
        host.Hook(kMasProcHostReleaseBuffer, b, nullptr);
    EXPECT_EQ(host.InUse(), 0);
    uint32_t frames = 0;
    EXPECT_EQ(host.Hook(kMasProcHostSamplesPerBuffer, nullptr, &frames), 1);
    EXPECT_EQ(frames, 64u);
}
} // namespace
