#pragma once

// What every stored-data fuzzer needs: the framework running (the processor and the settings code
// use the message manager) and one processor that lives for the whole run, as in a host session.

#include "engine/OlvarinAudioProcessor.h"

#include <juce_events/juce_events.h>

struct FuzzEnvironment
{
    juce::ScopedJuceInitialiser_GUI juce;
    OlvarinAudioProcessor processor;
    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("olvarin-fuzz-" + juce::String (juce::Time::currentTimeMillis()));

    FuzzEnvironment() { scratch.createDirectory(); }
    ~FuzzEnvironment() { scratch.deleteRecursively(); }

    static FuzzEnvironment& Get()
    {
        static FuzzEnvironment environment;
        return environment;
    }
};
