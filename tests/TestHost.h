#pragma once

// Drives an OlvarinAudioProcessor the way a host does: a play head with a chosen transport,
// prepareToPlay, processBlock with MIDI in and out.

#include "engine/OlvarinAudioProcessor.h"
#include "tests/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>
#include <gtest/gtest.h>

namespace testhost
{
// A transport the test sets; each processed block moves the position when playing.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double ppq = 0.0;
    bool playing = true;
};

struct MidiEvent
{
    int sample;
    juce::MidiMessage message;
};

class Host
{
public:
    explicit Host (OlvarinAudioProcessor::Build build = OlvarinAudioProcessor::Build::Instrument,
                   double rate = 48000.0, int maxBlock = 512)
        : processor (std::make_unique<OlvarinAudioProcessor> (build)), sampleRate (rate), blockSize (maxBlock)
    {
        processor->setPlayHead (&playHead);
        if (build != OlvarinAudioProcessor::Build::MidiEffect)
        {
            // Main input follows the main output, as the layout rule wants; the VCA buses are enabled.
            auto layout = processor->getBusesLayout();
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
            for (auto& bus : layout.outputBuses)
                bus = juce::AudioChannelSet::stereo();
            processor->setBusesLayout (layout);
        }
        processor->prepareToPlay (sampleRate, blockSize);
        audio.setSize (juce::jmax (1, processor->getTotalNumOutputChannels()), blockSize);
        midi.ensureSize (1 << 16);
    }

    // Runs one block of numSamples with the given events; returns the MIDI that came out.
    juce::MidiBuffer Process (int numSamples, const std::vector<MidiEvent>& events = {})
    {
        audio.setSize (juce::jmax (1, processor->getTotalNumOutputChannels()), numSamples, false, false, true);
        audio.clear();
        midi.clear();
        for (const auto& e : events)
            midi.addEvent (e.message, e.sample);

        processor->processBlock (audio, midi);

        if (playHead.playing)
            playHead.ppq += numSamples * playHead.bpm / 60.0 / sampleRate;

        return midi;
    }

    // Sets a parameter by name the way the interface does (plain setValue; the routes, which the host
    // never sees, by their "ROUTE<n>" names).
    void Set (const juce::String& name, float normalised)
    {
        if (auto* parameter = FindHostParameter (*processor, name))
            return parameter->setValue (normalised);

        if (name.startsWith ("ROUTE"))
            if (const int route = name.substring (5).getIntValue(); route >= 0 && route < OlvarinAudioProcessor::numRoutes)
                return processor->routeParams[(size_t) route]->setValue (normalised);

        ADD_FAILURE() << "no parameter " << name;
    }

    std::unique_ptr<OlvarinAudioProcessor> processor;
    TestPlayHead playHead;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    double sampleRate;
    int blockSize;
};

inline std::vector<juce::MidiMessage> Messages (const juce::MidiBuffer& buffer, std::vector<int>* positions = nullptr)
{
    std::vector<juce::MidiMessage> out;
    for (const auto m : buffer)
    {
        out.push_back (m.getMessage());
        if (positions != nullptr)
            positions->push_back (m.samplePosition);
    }
    return out;
}

// The controller messages of four blocks of 512 samples: a little more than one message period at the
// default rate (1500 samples at 48 kHz).
inline std::vector<juce::MidiMessage> ControllersOfAPeriod (Host& host)
{
    std::vector<juce::MidiMessage> out;
    for (int block = 0; block < 4; ++block)
        for (const auto& m : Messages (host.Process (512)))
            if (m.isController())
                out.push_back (m);
    return out;
}
} // namespace testhost
