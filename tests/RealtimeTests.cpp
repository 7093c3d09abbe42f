#include "RealtimeGuard.h"
#include "TestHost.h"

#include <mutex>

namespace
{
TEST (Realtime, GuardSeesAllocationsAndLocks)
{
    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    std::mutex m;
    realtime::Guard guard;
    auto p = std::make_unique<int> (3);
    { const std::lock_guard<std::mutex> lock (m); }
    juce::CriticalSection cs;
    { const juce::ScopedLock sl (cs); }
    EXPECT_EQ (guard.Get().allocations, 1);
    EXPECT_EQ (guard.Get().locks, 2);
}

// Once prepared, a block neither allocates nor locks: playing, stopped, with notes and controllers in.
TEST (Realtime, PreparedBlocksNeitherAllocateNorLock)
{
    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    for (auto build : { OlvarinAudioProcessor::Build::Instrument, OlvarinAudioProcessor::Build::MidiEffect })
    {
        testhost::Host host (build, 48000.0, 512);
        host.audio.setSize (juce::jmax (1, host.processor->getTotalNumOutputChannels()), 512);

        for (int block = 0; block < 40; ++block)
        {
            host.playHead.playing = block % 10 < 7;
            host.midi.clear();
            host.midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 5, 0.8f), block % 512);
            host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block), 100);
            host.midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block % 5), 400);

            realtime::Guard guard;
            host.processor->processBlock (host.audio, host.midi);
            const auto counts = guard.Get();

            ASSERT_EQ (counts.allocations, 0) << "block " << block;
            ASSERT_EQ (counts.locks, 0) << "block " << block;
            host.playHead.ppq += 512 * 2.0 / 48000.0;
        }
    }
}
} // namespace
