#include "engine/SequencerPlayHead.h"

#include <cmath>

void SequencerPlayHead::Update (const juce::Optional<PositionInfo>& reported, const TransportSnapshot& transport,
                                int numSamples, double sampleRate) noexcept
{
    if (reported)
    {
        if (const auto signature = reported->getTimeSignature(); signature.hasValue() && signature->numerator > 0)
            numerator = signature->numerator;

        if (const auto barStart = reported->getPpqPositionOfLastBarStart())
            barOrigin = *barStart;

        nextSample = reported->getTimeInSamples().orFallback (nextSample) + numSamples;
        position = reported;

        // LV2 hosts reach JUCE's wrapper without a song position in beats: the sequencer is told the
        // one the patch runs at, as in the blocks between their reports.
        if (! position->getPpqPosition().hasValue())
            position->setPpqPosition (transport.ppq);

        return;
    }

    PositionInfo info;
    info.setBpm (transport.bpm);
    info.setTimeSignature (TimeSignature { numerator, transport.denominator });
    info.setPpqPosition (transport.ppq);
    info.setIsPlaying (transport.isPlaying);
    info.setTimeInSamples (nextSample);

    if (sampleRate > 0.0)
        info.setTimeInSeconds ((double) nextSample / sampleRate);

    // Bars of the meter last reported, counted on from where the host last said one started.
    if (transport.denominator > 0)
    {
        const double quartersPerBar = numerator * 4.0 / transport.denominator;
        info.setPpqPositionOfLastBarStart (barOrigin + std::floor ((transport.ppq - barOrigin) / quartersPerBar) * quartersPerBar);
    }

    if (transport.isPlaying)
        nextSample += numSamples;

    position = info;
}
