#pragma once
#include <juce_audio_basics/juce_audio_basics.h>
// Placeholder: replaced by the MIDI output work.
class MidiOutManager
{
public:
    explicit MidiOutManager (double) {}
    void RefreshDeviceNamesOnce() {}
    void SetSampleRate (double) {}
    void SetTargetCcMsb (int, int) {}
    void SetTargetActive (int, float) {}
    bool IsTargetActive (int) const { return false; }
    void SetOutMode (int) {}
    bool IsAudioCvMode() const { return false; }
    static int GetDefaultMsgRate() { return 32; }
    void SetMsgRate (int) {}
    void SetTargetValue (int, float) {}
    void GenerateMidiForSample (int, juce::MidiBuffer&) {}
    void FlushToDevice (double) {}
};
