#include "engine/EnvelopeGenerator.h"

#include "engine/GenericParameter.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/TempoSync.h"

#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Written as "not above 0" so that a NaN time takes the same path as a zero time.
bool IsPositive (double t) noexcept { return t > 0.0; }

double SegmentLength (double t) noexcept { return IsPositive (t) ? t : 1.0; }

// exp(-ln((1 + ratio) / ratio) / t): the per-sample factor that carries an exponential approach
// across its whole range in t samples.
double ExponentialCoef (double ratio, double t) noexcept
{
    return std::exp (-std::log ((1.0 + ratio) / ratio) / t);
}
} // namespace

EnvelopeGenerator::EnvelopeGenerator()
{
    SetLinear (0);
}

void EnvelopeGenerator::SetAttackSamples (double t)
{
    attackSamples.store (SegmentLength (t), relaxed);

    if (linear.load (relaxed) != 0)
    {
        attackCoef.store (1.0, relaxed);
        attackBase.store (1.0 / SegmentLength (t), relaxed);
        return;
    }

    // The exponential attack uses the time as given: a zero time is the limit of ever shorter
    // attacks, coefficient 0 and one step straight past the top.
    const double coef = IsPositive (t) ? ExponentialCoef (attackRatio, t) : 0.0;
    attackCoef.store (coef, relaxed);
    attackBase.store ((1.0 - coef) * (1.0 + attackRatio), relaxed);
}

void EnvelopeGenerator::SetDecaySamples (double t)
{
    const double length = SegmentLength (t);
    decaySamples.store (length, relaxed);

    if (linear.load (relaxed) != 0)
    {
        decayCoef.store (1.0, relaxed);
        decayBase.store (-1.0 / length, relaxed);
        return;
    }

    const double coef = ExponentialCoef (decayReleaseRatio, length);
    decayCoef.store (coef, relaxed);
    decayBase.store ((1.0 - coef) * ((double) sustain.load (relaxed) - decayReleaseRatio), relaxed);
}

void EnvelopeGenerator::SetReleaseSamples (double t)
{
    const double length = SegmentLength (t);
    releaseSamples.store (length, relaxed);

    if (linear.load (relaxed) != 0)
    {
        releaseCoef.store (1.0, relaxed);
        releaseBase.store (-1.0 / length, relaxed);
        return;
    }

    const double coef = ExponentialCoef (decayReleaseRatio, length);
    releaseCoef.store (coef, relaxed);
    releaseBase.store (-((1.0 - coef) * decayReleaseRatio), relaxed);
}

void EnvelopeGenerator::SetSustain (float s)
{
    sustain.store (FlushTiny (s), relaxed);

    // A linear decay falls at a fixed slope whatever the level; an exponential one aims just below it.
    if (linear.load (relaxed) == 0)
        decayBase.store ((1.0 - decayCoef.load (relaxed)) * ((double) sustain.load (relaxed) - decayReleaseRatio),
                         relaxed);
}

void EnvelopeGenerator::SetLinear (int isLinear)
{
    linear.store (isLinear, relaxed);
    SetAttackSamples (attackSamples.load (relaxed));
    SetDecaySamples (decaySamples.load (relaxed));
    SetReleaseSamples (releaseSamples.load (relaxed));
}

//==============================================================================
void OnEnvelopeParameterChanged (OlvarinAudioProcessor& processor, EnvelopeGenerator& envelope,
                                 const GenericParameter& changed, GenericParameter* const* slots)
{
    const float v = changed.getValue();

    auto timeSamples = [&]
    {
        if (slots[OlvarinAudioProcessor::egSynced]->GetIntegerValue() != 0)
        {
            // A synced knob turned up picks shorter note values.
            const auto tempo = (double) (float) processor.GetLastBpm();
            return SyncTimeFromValue ((double) (1.0f - v), tempo, processor.GetLastTimeSigDenominator())
                   * processor.GetSampleRate();
        }

        return (double) (v * 60.0f) * processor.GetSampleRate();
    };

    if (&changed == slots[OlvarinAudioProcessor::egAttack])
        envelope.SetAttackSamples (timeSamples());
    else if (&changed == slots[OlvarinAudioProcessor::egDecay])
        envelope.SetDecaySamples (timeSamples());
    else if (&changed == slots[OlvarinAudioProcessor::egRelease])
        envelope.SetReleaseSamples (timeSamples());
    else if (&changed == slots[OlvarinAudioProcessor::egSustain])
        envelope.SetSustain (v);
    else if (&changed == slots[OlvarinAudioProcessor::egCurve])
        envelope.SetLinear (changed.GetIntegerValue() == 0 ? 1 : 0);
    // Synced only takes effect at the next time change, tempo change or prepareToPlay.
}
