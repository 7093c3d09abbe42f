#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
// Placeholder: replaced by the MIDI input work.
class OlvarinAudioProcessor;

class MidiInModule
{
public:
    bool HasHeldNote() const { return false; }
    void ClearNote() {}
};

inline void HandleMidiInput (OlvarinAudioProcessor&, const juce::MidiMessage&) {}
