#pragma once

#include "engine/DenormalGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

// One stretch of a module that steps a level by itself, sample by sample, until the stretch ends:
//
//     level = FlushTiny ((float) ((double) level * coef + base))
//
// (or, where that rounds back onto the level though the step is not 0, the next float in the step's
// direction: see StepOn), and the first level with level >= endsAtOrAbove or endsAtOrBelow >= level ends
// it, put out as endValue in its place. An envelope's attack, decay and release and a running slope are such ramps. A bound that
// is NaN never ends the ramp; a strict "level < b" is "nextBelow (b) >= level" for floats.
//
// A plain record, made and read on the audio thread.
struct Ramp
{
    static constexpr float never = std::numeric_limits<float>::quiet_NaN();

    double coef = 1.0, base = 0.0;
    float endsAtOrAbove = never, endsAtOrBelow = never, endValue = 0.0f;

    float Step (float level) const noexcept { return FlushTiny ((float) ((double) level * coef + base)); }

    // Step for ramps that may come to stand still. A step shorter than half the spacing of floats at the
    // level rounds back onto the level, and with the same step again and again the ramp would stand there
    // for good, short of its end (a decay of seconds onto a high sustain level, a long slow rise at a high
    // sample rate). From there the level moves on by that spacing at each step instead. Until then it
    // steps exactly as Step does.
    float StepOn (float level) const noexcept
    {
        const double next = (double) level * coef + base;
        const float stepped = FlushTiny ((float) next);

        return __builtin_expect (stepped == level, 0) ? StepFromStandstill (level, next, stepped) : stepped;
    }

    // StepOn where the step left the level as it was: the next float in the step's direction, unless the
    // step is 0 indeed. Out of line, as it is seldom needed.
    [[gnu::cold, gnu::noinline]] static float StepFromStandstill (float level, double next, float stepped) noexcept
    {
        if (next == (double) level)
            return stepped;

        return FlushTiny (std::nextafter (level, next > (double) level ? std::numeric_limits<float>::infinity()
                                                                       : -std::numeric_limits<float>::infinity()));
    }

    // Whether a step of this ramp may round back onto the level anywhere between level and the ramp's end
    // (the level only moves towards the end). The step, level x (coef - 1) + base, is a straight line:
    // without a zero in between it is smallest at one of the two ends, while the spacing of floats (at
    // most |x| x 2^-23) is largest at one of them. A step of more than twice the largest spacing, with
    // room for the rounding of the step itself, never rounds back; a ramp whose steps may be shorter (or
    // which has no end, or no number in it) is stepped by StepOn.
    bool MayStandStill (float level) const noexcept
    {
        const double end = endsAtOrAbove == endsAtOrAbove ? (double) endsAtOrAbove : (double) endsAtOrBelow;
        const double from = level;
        const double stepFrom = from * coef + base - from, stepAtEnd = end * coef + base - end;

        if (! (stepFrom * stepAtEnd > 0.0))
            return true;

        const double largest = std::max (std::abs (from), std::abs (end));
        const double spacing = largest * 0x1p-22 + (largest * std::abs (coef) + std::abs (base)) * 0x1p-50;
        return ! (std::min (std::abs (stepFrom), std::abs (stepAtEnd)) > spacing);
    }

    // StepOn where the ramp may stand still, else Step: the same levels for a ramp that never does.
    template <bool mayStandStill>
    float StepAs (float level) const noexcept
    {
        if constexpr (mayStandStill)
            return StepOn (level);
        else
            return Step (level);
    }

    bool Ends (float level) const noexcept { return level >= endsAtOrAbove || endsAtOrBelow >= level; }

    // Steps level from sample i on, outputs[i] receiving each new level, to numSamples or through the step
    // at which the ramp ends (that level is left for TakeEnd to replace). Returns the sample after the last
    // stepped.
    int Run (float& level, float* outputs, int i, int numSamples) const noexcept
    {
        return numSamples - i < shortRun || MayStandStill (level) ? RunAs<true> (level, outputs, i, numSamples)
                                                                  : RunAs<false> (level, outputs, i, numSamples);
    }

    // Runs of fewer steps (one step of a walk sample by sample) cost less with StepOn at every step than
    // with MayStandStill first.
    static constexpr int shortRun = 8;

    // Run with the step chosen for the whole stretch.
    template <bool mayStandStill>
    int RunAs (float& level, float* outputs, int i, int numSamples) const noexcept
    {
        float x = level;

        while (i < numSamples)
        {
            x = StepAs<mayStandStill> (x);
            outputs[i++] = x;

            if (Ends (x))
                break;
        }

        level = x;
        return i;
    }

    // After steps that stopped at the end of the ramp: endValue takes the place of the level that ended it,
    // in level and in the output it was written to, and the module moves on (true). False while it runs.
    bool TakeEnd (float& level, float& lastOutput) const noexcept
    {
        if (! Ends (level))
            return false;

        level = endValue;
        lastOutput = level;
        return true;
    }
};
