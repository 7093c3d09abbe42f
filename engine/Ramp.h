#pragma once

#include "engine/DenormalGuard.h"

#include <limits>

// One stretch of a module that steps a level by itself, sample by sample, until the stretch ends:
//
//     level = FlushTiny ((float) ((double) level * coef + base))
//
// and the first level with level >= endsAtOrAbove or endsAtOrBelow >= level ends it, put out as endValue
// in its place. An envelope's attack, decay and release and a running slope are such ramps. A bound that
// is NaN never ends the ramp; a strict "level < b" is "nextBelow (b) >= level" for floats.
//
// A plain record, made and read on the audio thread.
struct Ramp
{
    static constexpr float never = std::numeric_limits<float>::quiet_NaN();

    double coef = 1.0, base = 0.0;
    float endsAtOrAbove = never, endsAtOrBelow = never, endValue = 0.0f;

    float Step (float level) const noexcept { return FlushTiny ((float) ((double) level * coef + base)); }
    bool Ends (float level) const noexcept { return level >= endsAtOrAbove || endsAtOrBelow >= level; }

    // Steps level from sample i on, outputs[i] receiving each new level, to numSamples or through the step
    // at which the ramp ends (that level is left for TakeEnd to replace). Returns the sample after the last
    // stepped.
    int Run (float& level, float* outputs, int i, int numSamples) const noexcept
    {
        float x = level;

        while (i < numSamples)
        {
            x = Step (x);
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
