#pragma once

// Finds a parameter of a plug-in by its name, as tests and the benchmark address them: indices differ
// between formats (a VST3 instance adds thousands of MIDI controller parameters), names do not.

#include <juce_audio_processors/juce_audio_processors.h>

namespace testhost
{
inline juce::AudioProcessorParameter* FindHostParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}
} // namespace testhost
