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
    // Address of hosted output k (0..3) for this sample, the routing source.
    const float* GetOutputAddress (int k) const { return &outputs[k]; }
    bool IsLoaded() const { return false; }
    juce::AudioPluginInstance* GetInstance() const { return nullptr; }
    void SetState (const juce::String&) {}
    float outputs[4] {};
};
