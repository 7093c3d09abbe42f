#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The host's transport as the block loop uses it: tempo, time-signature denominator, position in
// quarter notes at the block's first sample, and whether the transport plays.
struct TransportSnapshot
{
    double bpm = 120.0;
    int denominator = 4;
    double ppq = 0.0;
    bool isPlaying = false;
};

// Turns what the host's play head says at the start of each block into a TransportSnapshot.
//
// Not every host reports the position in every block. LV2 hosts (jalv, Ardour) send a time position
// only when the transport changes (start, stop, relocation, tempo) and expect the plug-in to carry it
// on from there, and JUCE's LV2 wrapper answers "no position" in every other block. Read therefore
// continues the last reported transport through such blocks, advancing its position by the samples
// processed, instead of taking the silence for a stopped transport.
// Audio thread only: a plain record without locks or allocation.
class HostTransport
{
public:
    // The transport for a block of numSamples at sampleRate. Without any play head (the Standalone app)
    // the block runs free at 120 bpm in 4/4 from position 0.
    TransportSnapshot Read (juce::AudioPlayHead* playHead, int numSamples, double sampleRate) noexcept;

private:
    TransportSnapshot FromPosition (const juce::AudioPlayHead::PositionInfo&, double sampleRate) const noexcept;
    TransportSnapshot Continued (double sampleRate) const noexcept;

    TransportSnapshot last;
    int lastBlockSamples = 0;
    bool hostReported = false;
    double freeRunningPpq = 0.0;
};
