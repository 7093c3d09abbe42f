#include "engine/DelaySlopeModule.h"

#include "engine/GenericParameter.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/TempoSync.h"

#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void DelaySlopeModule::SetTimeSamples (double t)
{
    // A NaN or negative length has no meaningful ramp; it behaves like a zero one.
    timeSamples.store (t > 0.0 ? t : 0.0, relaxed);
    Recompute();
}

void DelaySlopeModule::SetLinear (int isLinear)
{
    linear.store (isLinear, relaxed);
    Recompute();
}

void DelaySlopeModule::SetDirection (int isDown)
{
    down.store (isDown, relaxed);
    Recompute();
}

void DelaySlopeModule::Recompute()
{
    const double t = timeSamples.load (relaxed);

    if (t == 0.0)
    {
        // Stop where the ramp is; the previous coefficients stay for a later non-zero time.
        running.store (0, relaxed);
        return;
    }

    const bool isDown = down.load (relaxed) != 0;

    if (linear.load (relaxed) != 0)
    {
        multiplier.store (1.0, relaxed);
        addend.store (isDown ? -1.0 / t : 1.0 / t, relaxed);
        return;
    }

    const double k = std::log ((1.0 + curveRatio) / curveRatio);

    if (isDown)
    {
        // value + ratio = (1 + ratio) * m^n: fast at first, crossing 0 after t samples.
        const double m = std::exp (-k / t);
        multiplier.store (m, relaxed);
        addend.store (-(curveRatio * (1.0 - m)), relaxed);
    }
    else
    {
        // value + ratio = ratio * m^n: slow at first, reaching 1 after t samples.
        const double m = std::exp (k / t);
        multiplier.store (m, relaxed);
        addend.store (curveRatio * (m - 1.0), relaxed);
    }
}

void DelaySlopeModule::Start() noexcept
{
    const bool isDown = down.load (relaxed) != 0;

    if (timeSamples.load (relaxed) == 0.0)
    {
        value = isDown ? 0.0f : 1.0f;
        SetRunning (false);
        return;
    }

    value = isDown ? 1.0f : 0.0f;
    SetRunning (true);
}

//==============================================================================
void OnDelaySlopeParameterChanged (OlvarinAudioProcessor& processor, DelaySlopeModule& slope,
                                   const GenericParameter& changed, GenericParameter* const* slots)
{
    const auto isOn = [] (const GenericParameter& p) { return p.GetIntegerValue() != 0 ? 1 : 0; };

    if (&changed == slots[OlvarinAudioProcessor::slopeSyncMode])
    {
        slope.SetSync (isOn (changed));
    }
    else if (&changed == slots[OlvarinAudioProcessor::slopeTime])
    {
        const float v = changed.getValue();

        if (isOn (*slots[OlvarinAudioProcessor::slopeSyncMode]) != 0)
        {
            // A synced knob turned up picks shorter note values.
            const auto tempo = (double) (float) processor.GetLastBpm();
            slope.SetTimeSamples (SyncTimeFromValue ((double) (1.0f - v), tempo, processor.GetLastTimeSigDenominator())
                                  * processor.GetSampleRate());
        }
        else
        {
            slope.SetTimeSamples ((double) (v * 60.0f) * processor.GetSampleRate());
        }
    }
    else if (&changed == slots[OlvarinAudioProcessor::slopeCurveMode])
    {
        slope.SetLinear (isOn (changed) != 0 ? 0 : 1);
    }
    else if (&changed == slots[OlvarinAudioProcessor::slopeCurveDirection])
    {
        slope.SetDirection (isOn (changed));
    }
}
