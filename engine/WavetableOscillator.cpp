#include "engine/WavetableOscillator.h"

#include <cmath>

namespace
{
// The user tables are re-rendered entry by entry with atomic stores while the audio thread reads them;
// reading each entry atomically as well means no read is ever torn (and sanitizers see no race).
double LoadEntry (const double* entry) noexcept
{
    double value;
    __atomic_load (entry, &value, __ATOMIC_RELAXED);
    return value;
}

// Brings any phase into [0, 1). The common case (at most one wrap) costs one comparison; offsets, FM and
// odd sample rates can push the phase anywhere, and a phase that is not a number restarts at 0.
double WrapPhase (double p) noexcept
{
    if (p >= 1.0)
        p -= 1.0;

    if (p >= 0.0 && p < 1.0)
        return p;

    if (! std::isfinite (p))
        return 0.0;

    p -= std::floor (p);
    return p < 1.0 ? p : 0.0;  // a tiny negative phase rounds up to exactly 1
}
} // namespace

WavetableOscillator::WavetableOscillator (const double* initialTable, int size, double sampleRate, double offset)
    : tableSize (size),
      inverseSampleRate (1.0 / sampleRate),
      table (initialTable),
      phaseOffset (offset),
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

void WavetableOscillator::ApplyPendingPhaseOffset() noexcept
{
    const double offset = phaseOffset.load (std::memory_order_relaxed);

    if (offset != appliedPhaseOffset)
    {
        phase += offset - appliedPhaseOffset;
        appliedPhaseOffset = offset;
    }
}

double WavetableOscillator::Process() noexcept
{
    ApplyPendingPhaseOffset();
    const double increment = frequency.load (std::memory_order_relaxed) * inverseSampleRate.load (std::memory_order_relaxed);
    phase = WrapPhase (phase + increment);
    return Read (phase);
}

double WavetableOscillator::ProcessAtPhase (double p) noexcept
{
    ApplyPendingPhaseOffset();
    phase = WrapPhase (p + appliedPhaseOffset);
    return Read (phase);
}

double WavetableOscillator::Read (double p) noexcept
{
    const double* t = table.load (std::memory_order_relaxed);
    const double x = (double) tableSize * p;
    // p < 1, but the product can still round up to tableSize for sizes that are not a power of two.
    const int i = x < (double) tableSize ? (int) x : tableSize - 1;
    const int j = i + 1 < tableSize ? i + 1 : 0;
    const double a = LoadEntry (t + i);

    output = a + (LoadEntry (t + j) - a) * (x - (double) i);
    return output;
}
