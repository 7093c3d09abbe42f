#pragma once

#include <juce_core/juce_core.h>

class OlvarinAudioProcessor;

// Reads the older flat form of the state: one "OLVARINSETTINGS" element that holds the whole patch
// in its attributes. Never written. Everything is read and checked first, then applied.
//
// Threads: called by PluginState::Read, on the thread that gives the state.
class LegacyStateImport
{
public:
    static void Import (OlvarinAudioProcessor& processor, const juce::XmlElement& root);
};
