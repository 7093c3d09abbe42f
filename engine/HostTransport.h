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
//
// Those hosts' reports reach the plug-in without a quarter-note position, only with the sample
// position (see FromPosition), which converts at the tempo of the report. After a tempo change that
// conversion no longer gives the musical position, so a report that places the transport where it
// already is (a new tempo or metre while it plays on, a start or stop where it stands) carries the
// position on as well; only a relocation is read from the samples.
// Audio thread only: a plain record without locks or allocation.
class HostTransport
{
public:
    // The transport for a block of numSamples at sampleRate. Without any play head (the Standalone app)
    // the block runs free at 120 bpm in 4/4 from position 0.
    TransportSnapshot Read (juce::AudioPlayHead* playHead, int numSamples, double sampleRate) noexcept;
    // What the play head itself reported for the block last read; empty where it reported nothing.
    const juce::Optional<juce::AudioPlayHead::PositionInfo>& GetReport() const noexcept { return report; }

private:
    TransportSnapshot FromPosition (const juce::AudioPlayHead::PositionInfo&, double sampleRate) const noexcept;
    TransportSnapshot Continued (double sampleRate) const noexcept;
    // The host's sample position at the start of this block as carried on from the last report.
    juce::uint64 BlockStartSample() const noexcept;
    // Whether a report without quarter notes places this block where the carried-on transport already
    // is: at the sample where the last block ended (where it stood, when stopped) or within this block
    // (a tempo change inside the block).
    bool ContinuesTransport (const juce::AudioPlayHead::PositionInfo&, int numSamples) const noexcept;

    TransportSnapshot last;
    int lastBlockSamples = 0;
    bool hostReported = false;
    double freeRunningPpq = 0.0;
    // The host's sample position at the start of the last block (modulo 2^64), when it has told one.
    juce::uint64 lastSamplePosition = 0;
    bool samplePositionKnown = false;
    juce::Optional<juce::AudioPlayHead::PositionInfo> report;
};
