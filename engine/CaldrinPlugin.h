#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
// Placeholder: replaced by the sequencer host work.
class CaldrinPlugin
{
public:
    explicit CaldrinPlugin (int) {}
    bool IsPluginFileAvailable() { return false; }
    void Prepare (double, int) {}
    void ProcessHostedPlugin (juce::AudioBuffer<float>&, juce::MidiBuffer&, juce::AudioPlayHead*) {}
    void ReadHostedOutputs (int) {}
};
