// Blocks run on one thread while another changes what the interface and the host change: parameters,
// routes, MIDI settings, whole states. Meant to run under ThreadSanitizer; elsewhere it checks that the
// output stays sane.

#include "TestHost.h"

#include "engine/MidiOutManager.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
TEST (Concurrency, BlocksRunWhileAnotherThreadEditsThePatch)
{
    testhost::Host host (OlvarinAudioProcessor::Build::Instrument, 48000.0, 256);
    auto& processor = *host.processor;
    // Selects the index one past the last listed device name, so the run starts with that index
    // chosen.
    processor.midiOutManager->SelectDevice ((int) processor.midiOutManager->GetDeviceNames().size());

    // Captured before any edits, so the restores in the loop below return the processor to this
    // starting state while the audio thread keeps running.
    juce::MemoryBlock factoryState;
    processor.getStateInformation (factoryState);

    std::atomic<bool> done { false };
    std::atomic<long> blocks { 0 };
    std::atomic<bool> saneOutput { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        // Reserves room up front, so the two events added each block need not grow the buffer on
        // the audio thread.
        midi.ensureSize (1 << 16);
        testhost::TestPlayHead playHead;

        while (! done.load())
        {
            buffer.clear();
            midi.clear();
            // A note starts at sample 3 and ends at 200, both inside the 256-sample block, so
            // every block both begins and releases a note.
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 3);
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
            processor.processBlock (buffer, midi);

            // Any NaN or infinity in any channel clears the flag, and nothing sets it back.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        saneOutput = false;

            ++blocks;
        }
    });

    juce::Random random (42);
    auto& out = *processor.midiOutManager;

    for (int round = 0; round < 300; ++round)
    {
        // Each non-null slot gets a new random value with a one-in-four chance per round.
        for (auto* p : processor.paramSlots)
            if (p != nullptr && random.nextInt (4) == 0)
                p->setValue (random.nextFloat());

        out.SetOutMode (random.nextInt (3));
        out.SetMsgRate (1 + random.nextInt (200));
        out.SetChannel (1 + random.nextInt (16));
        out.SetTargetSysEx (round % 2 == 0 ? "f0 41 10 #s 40 00 xx ## f7" : "f0 7d 01 xx f7", random.nextInt (4));
        out.SetTargetCcLsb (random.nextBool() ? -1 : 33, random.nextInt (4));
        // nextInt (3) - 1 picks -1, 0 or 1.
        out.SelectDevice (random.nextInt (3) - 1);
        audioCvOutputEnabled = random.nextBool();

        // Rounds 0, 25, ... 275 give twelve full state restores during the run.
        if (round % 25 == 0)
            processor.setStateInformation (factoryState.getData(), (int) factoryState.getSize());
    }

    // Let the audio thread see the last changes before stopping it.
    while (blocks.load() < 50)
        std::this_thread::yield();

    done = true;
    audio.join();
    // Cleared after the join, once no block can read it, so the setting does not stay enabled
    // after this test.
    audioCvOutputEnabled = false;

    EXPECT_TRUE (saneOutput.load());
}
} // namespace
