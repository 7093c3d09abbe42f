#include "engine/EnvelopeGenerator.h"

#include <cmath>

namespace
{
// exp(-ln((1 + ratio) / ratio) / t): the per-sample factor that carries an exponential approach
// across its whole range in t samples.
double ExponentialCoef (double ratio, double t) noexcept
{
    return std::exp (-std::log ((1.0 + ratio) / ratio) / t);
}
} // namespace

EnvelopeGenerator::EnvelopeGenerator()
{
    DeriveSegments();
}

void EnvelopeGenerator::DeriveSegments() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const bool isLinear = linear.load (relaxed) != 0;
    const double attackTime = attackInput.load (relaxed);
    const double decayTime = SegmentLength (decayInput.load (relaxed));
    const double releaseTime = SegmentLength (releaseInput.load (relaxed));
    block.sustain = sustain.load (relaxed);

    if (isLinear)
    {
        // A linear decay falls at a fixed slope whatever the sustain level.
        block.attack = { 1.0, 1.0 / SegmentLength (attackTime) };
        block.decay = { 1.0, -1.0 / decayTime };
        block.release = { 1.0, -1.0 / releaseTime };
        return;
    }

    // The exponential attack uses the time as given: a zero time is the limit of ever shorter attacks,
    // coefficient 0 and one step straight past the top.
    const double attackCoef = attackTime > 0.0 ? ExponentialCoef (attackRatio, attackTime) : 0.0;
    block.attack = { attackCoef, (1.0 - attackCoef) * (1.0 + attackRatio) };

    // Decay aims just below the sustain level, release just below 0.
    const double decayCoef = ExponentialCoef (decayReleaseRatio, decayTime);
    block.decay = { decayCoef, (1.0 - decayCoef) * ((double) block.sustain - decayReleaseRatio) };

    const double releaseCoef = ExponentialCoef (decayReleaseRatio, releaseTime);
    block.release = { releaseCoef, -((1.0 - releaseCoef) * decayReleaseRatio) };
}
