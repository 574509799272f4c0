// MIDI sent from another thread while the host runs slices: every note-on lands in the slice its
// time stamp names, at its sample offset; one sent "now" acts from the next slice. The fixture's
// process adds 1.0 to its output where a note-on arrived. Run under ThreadSanitizer (label threads).
#include "MasFixtureBundle.h"

#include "platform/mas/CoreMIDI.h"
#include "platform/mas/sim/MasHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(MasMidiThreads, NotesFromAnotherThreadArriveAtTheirSampleOffsets)
{
    ASSERT_TRUE(PrepareFixtureBundle(FIXTURE_BUNDLE));
    MasEngine::SetSampleRate(44100.0);
    MasHost host;
    std::string error;
    ASSERT_TRUE(host.Load(FIXTURE_BUNDLE, &error)) << error;
    constexpr uint32_t kFrames = 128;
    MasInstance inst(host, 0, kFrames);
    ASSERT_TRUE(inst.Make(&error, "Threaded MIDI")) << error;
    ASSERT_TRUE(inst.MakeProc(&error)) << error;
    const MIDIEndpointRef destination = SolvaneMIDI::FindDestination("Threaded MIDI");
    ASSERT_NE(destination, 0u);

    // The gain control's look-ahead delays the input, not the marks: keep the input silent.
    std::atomic<int> slicesDone{0};
    std::atomic<int> sentFrom{-1}, sentBy{-1}; // slices done before and after the "now" note was sent
    std::atomic<bool> senderDone{false}, stop{false};
    const int64_t future = 150 * int64_t(kFrames) + 37;
    std::thread sender([&] {
        while (slicesDone.load() < 20 && !stop.load())
            std::this_thread::yield();
        if (!stop.load()) {
            EXPECT_EQ(SolvaneMIDI::Send(destination, {0x90, 60, 100}, MIDITimeStamp(future)), 0);
            EXPECT_EQ(SolvaneMIDI::Send(destination, {0x80, 60, 0, 0x90, 64, 90}, MIDITimeStamp(future + 5)),
                      0);
            sentFrom = slicesDone.load();
            EXPECT_EQ(SolvaneMIDI::Send(destination, {0x91, 62, 80}, 0), 0);
            sentBy = slicesDone.load();
        }
        senderDone = true; // on every path: the slices wait for it
    });
    // Whatever happens below, the sender is told to stop and joined before the test ends.
    struct Join {
        std::thread& thread;
        std::atomic<bool>& stop;
        ~Join()
        {
            stop = true;
            thread.join();
        }
    } join{sender, stop};

    std::vector<float> in(kFrames, 0.0f), out(kFrames);
    std::vector<float> all;
    const float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    for (int s = 0; s < 200; ++s) {
        if (s == 100) {
            // The sender has had 80 slices; give it as long as it needs, but never for ever (a
            // ThreadSanitizer build is slow, a hung one must still fail).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
            while (!senderDone.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(senderDone.load()) << "the sending thread never finished";
        }
        ASSERT_TRUE(inst.RunSlice(ins, outs));
        all.insert(all.end(), out.begin(), out.end());
        slicesDone = s + 1;
    }
    std::vector<size_t> marks;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] > 0.5f) marks.push_back(i);
    ASSERT_EQ(marks.size(), 3u);
    // The "now" note: at the start of a slice after the one running when it was sent. The sending
    // thread can be held up inside the send while slices run, so that slice lies somewhere between
    // the slices done before the send and those done after it.
    EXPECT_EQ(marks[0] % kFrames, 0u);
    EXPECT_GE(int(marks[0] / kFrames), sentFrom.load());
    EXPECT_LE(int(marks[0] / kFrames), sentBy.load() + 1);
    EXPECT_EQ(marks[1], size_t(future));
    EXPECT_EQ(marks[2], size_t(future + 5));
}
