#include "engine/HostTransport.h"

#include <cmath>

namespace
{
constexpr double defaultBpm = 120.0;
constexpr int defaultDenominator = 4;

double QuarterNotesIn (double numSamples, double bpm, double sampleRate) noexcept
{
    return sampleRate > 0.0 ? numSamples * bpm / 60.0 / sampleRate : 0.0;
}
} // namespace

TransportSnapshot HostTransport::Read (juce::AudioPlayHead* playHead, int numSamples, double sampleRate) noexcept
{
    TransportSnapshot now;
    report = playHead != nullptr ? playHead->getPosition() : juce::nullopt;

    if (playHead == nullptr)
    {
        now.isPlaying = true;
        now.ppq = freeRunningPpq;
        freeRunningPpq += QuarterNotesIn (numSamples, defaultBpm, sampleRate);
    }
    else if (const auto& position = report)
    {
        now = FromPosition (*position, sampleRate);
        const bool continues = ! position->getPpqPosition() && ContinuesTransport (*position, numSamples);

        if (continues)
            now.ppq = Continued (sampleRate).ppq;

        // A report from within the block (a tempo change there) still leaves the block starting where
        // the last one ended.
        lastSamplePosition = continues ? BlockStartSample() : (juce::uint64) position->getTimeInSamples().orFallback (0);
        samplePositionKnown = position->getTimeInSamples().hasValue();
        hostReported = true;
    }
    else if (hostReported)
    {
        now = Continued (sampleRate);
        lastSamplePosition = BlockStartSample();
    }
    // else: a play head that has never known anything reads as an empty position: stopped, 120 bpm, 4/4.

    if (! std::isfinite (now.bpm) || now.bpm < 0.0)
        now.bpm = 0.0;
    if (! std::isfinite (now.ppq))
        now.ppq = 0.0;

    last = now;
    lastBlockSamples = numSamples;
    return now;
}

TransportSnapshot HostTransport::FromPosition (const juce::AudioPlayHead::PositionInfo& position,
                                               double sampleRate) const noexcept
{
    // Fields the host leaves out keep what it said before; tempo and metre default to 120 bpm in 4/4.
    TransportSnapshot now;
    now.bpm = position.getBpm().orFallback (hostReported ? last.bpm : defaultBpm);
    now.denominator = position.getTimeSignature()
                          .orFallback (juce::AudioPlayHead::TimeSignature { 4, hostReported ? last.denominator : defaultDenominator })
                          .denominator;
    now.isPlaying = position.getIsPlaying();

    if (const auto ppq = position.getPpqPosition())
        now.ppq = *ppq;
    else if (const auto samples = position.getTimeInSamples())
        // Hosts that give bars and beats but no quarter-note position (JUCE's LV2 wrapper drops the
        // bar-relative beat) still give the sample position; at a steady tempo it converts directly.
        now.ppq = QuarterNotesIn ((double) *samples, now.bpm, sampleRate);
    else
        now.ppq = 0.0;

    return now;
}

juce::uint64 HostTransport::BlockStartSample() const noexcept
{
    // Counted modulo 2^64, so that no sample position a host may send overflows.
    return lastSamplePosition + (last.isPlaying ? (juce::uint64) lastBlockSamples : 0);
}

bool HostTransport::ContinuesTransport (const juce::AudioPlayHead::PositionInfo& position, int numSamples) const noexcept
{
    const auto samples = position.getTimeInSamples();

    if (! (hostReported && samplePositionKnown && samples))
        return false;

    // A position before the block's start wraps to a large offset.
    const auto offset = (juce::uint64) *samples - BlockStartSample();
    return offset < (juce::uint64) juce::jmax (1, numSamples);
}

TransportSnapshot HostTransport::Continued (double sampleRate) const noexcept
{
    auto now = last;

    if (now.isPlaying)
        now.ppq += QuarterNotesIn (lastBlockSamples, now.bpm, sampleRate);

    return now;
}
