#include "engine/DelaySlopeModule.h"

#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

void DelaySlopeModule::DeriveStep() noexcept
{
    const double t = timeSamples.load (relaxed);
    const bool isDown = down.load (relaxed) != 0;
    block.time = t;
    block.falling = isDown;

    if (t == 0.0)
    {
        // Stop where the ramp is; the previous step stays for a later non-zero time.
        SetRunning (false);
        return;
    }

    if (linear.load (relaxed) != 0)
    {
        block.multiplier = 1.0;
        block.addend = isDown ? -1.0 / t : 1.0 / t;
        return;
    }

    const double k = std::log ((1.0 + curveRatio) / curveRatio);

    if (isDown)
    {
        // value + ratio = (1 + ratio) * m^n: fast at first, crossing 0 after t samples.
        const double m = std::exp (-k / t);
        block.multiplier = m;
        block.addend = -(curveRatio * (1.0 - m));
    }
    else
    {
        // value + ratio = ratio * m^n: slow at first, reaching 1 after t samples.
        const double m = std::exp (k / t);

        if (! std::isfinite (m))
        {
            // Far shorter than a sample: the factor overflows, and the start value 0 times it is no
            // number. The first step reaches the top, as it does for any time of one sample or less.
            block.multiplier = 1.0;
            block.addend = 1.0;
            return;
        }

        block.multiplier = m;
        block.addend = curveRatio * (m - 1.0);
    }
}

void DelaySlopeModule::Start() noexcept
{
    if (block.time == 0.0)
    {
        value = block.falling ? 0.0f : 1.0f;
        SetRunning (false);
        return;
    }

    value = block.falling ? 1.0f : 0.0f;
    SetRunning (true);
}
