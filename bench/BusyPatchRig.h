#pragma once

// The busy patch (tests/BusyPatch.h) set up on a processor as a playing host runs it, and driven a block
// at a time: shared by the benchmark of processBlock and the fixed run that instruction counts and
// profile training use, so that both measure the same thing. The host's transport plays at the patch's
// tempo and moves on by each block. One thread (the benchmark's) makes it and runs the blocks.

#include "engine/OlvarinAudioProcessor.h"
#include "tests/BusyPatch.h"
#include "tests/TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace busypatch
{
class Rig
{
public:
    // Every bus stereo, prepared at the patch's sample rate, the patch built in the given output mode.
    Rig (Mode mode, int blockSizeToUse) : blockSize (blockSizeToUse)
    {
        transport.bpm = bpm;
        processor.setPlayHead (&transport);

        auto layout = processor.getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        for (auto& bus : layout.outputBuses)
            bus = juce::AudioChannelSet::stereo();
        processor.setBusesLayout (layout);

        processor.prepareToPlay (sampleRate, blockSize);
        Build (processor, mode);

        // A fresh buffer, not cleared, as both programs always had it: the output hashes recorded so far
        // depend on that at small block sizes.
        audio = juce::AudioBuffer<float> (processor.getTotalNumOutputChannels(), blockSize);
        midi.ensureSize (1 << 16);
    }

    // The audio CV switch is process-wide: put it back for whatever runs next.
    ~Rig() { audioCvOutputEnabled = false; }

    // Runs the next block with its notes; audio and midi then hold what it put out. Returns the block's
    // first sample position.
    long long ProcessNextBlock()
    {
        const auto blockStart = samplePosition;
        midi.clear();
        AddNotes (midi, blockStart, blockSize);
        processor.processBlock (audio, midi);

        transport.ppq += ppqPerBlock;
        samplePosition += blockSize;
        return blockStart;
    }

    const int blockSize;
    testhost::TestPlayHead transport; // playing; outlives the processor, which points to it
    OlvarinAudioProcessor processor;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;

private:
    const double ppqPerBlock = blockSize * bpm / 60.0 / sampleRate;
    long long samplePosition = 0;
};
} // namespace busypatch
