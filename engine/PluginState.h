#pragma once
#include <juce_core/juce_core.h>
// Placeholder: replaced by the state work.
class OlvarinAudioProcessor;

class PluginState
{
public:
    static void Write (OlvarinAudioProcessor&, juce::MemoryBlock&) {}
    static bool Read (OlvarinAudioProcessor&, const void*, int) { return false; }
};
