#pragma once

#include "engine/HostTransport.h"

#include <juce_audio_basics/juce_audio_basics.h>

// What the hosted sequencer is told of the transport: the host's own report in each block in which its
// play head gives one, otherwise the transport the patch itself runs with. LV2 hosts (jalv, Ardour)
// report a position only when their transport changes, and JUCE's Standalone player never says that
// anything plays; told that silence, a sequencer would stand still while the patch, which carries the
// transport on through it (HostTransport), runs.
//
// Threads: audio thread only. Update starts each block; the hosted instance calls getPosition during
// its process call. No locks, no allocation.
class SequencerPlayHead : public juce::AudioPlayHead
{
public:
    // reported: what the host's play head itself told for this block (HostTransport::GetReport), empty where
    // it told nothing or the patch runs a transport of its own; transport: what the patch runs with in
    // this block of numSamples.
    void Update (const juce::Optional<PositionInfo>& reported, const TransportSnapshot& transport, int numSamples,
                 double sampleRate) noexcept;

    juce::Optional<PositionInfo> getPosition() const override { return position; }

private:
    juce::Optional<PositionInfo> position;

    // Carried on from the host's last report: the meter's numerator, where a bar started, and the
    // sample position of the next block.
    int numerator = 4;
    double barOrigin = 0.0;
    juce::int64 nextSample = 0;
};
