#include "engine/WavetableOscillator.h"

#include <cmath>

WavetableOscillator::WavetableOscillator (const double* initialTable, double sampleRate, double offset)
    : inverseSampleRate (1.0 / sampleRate),
      table (initialTable),
      phaseOffset (offset),
      blockTable (initialTable),
      blockInverseSampleRate (1.0 / sampleRate),
      appliedPhaseOffset (offset)
{
}

void WavetableOscillator::SetSampleRate (double newSampleRate) noexcept
{
    inverseSampleRate.store (1.0 / newSampleRate, std::memory_order_relaxed);
}

void WavetableOscillator::ResetPhase() noexcept
{
    appliedPhaseOffset = phaseOffset.load (std::memory_order_relaxed);
    phase = WrapPhase (appliedPhaseOffset);
}

double WavetableOscillator::WrapFarPhase (double p) noexcept
{
    // A phase that is not a number restarts at 0.
    if (! std::isfinite (p))
        return 0.0;

    p -= std::floor (p);
    return p < 1.0 ? p : 0.0;  // a tiny negative phase rounds up to exactly 1
}
