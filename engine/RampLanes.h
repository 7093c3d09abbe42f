#pragma once

#include "engine/Ramp.h"

#include <array>

class DelaySlopeModule;
class EnvelopeGenerator;

// The slopes and envelopes stepped side by side over a stretch.
//
// Each step of a ramp waits for the one before it (a multiply, an add and two conversions in a row), so
// a module running its ramp alone spends most of its time waiting. Stepped together, the ramps of
// several modules overlap, one sample of each at a time, and the stretch costs about what the slowest
// ramp costs alone. The steps and their order within each module are exactly those of the modules' own
// ProcessRun, so the outputs are the same to the bit.
//
// Audio thread only, after the modules' BeginBlock.
class RampLanes
{
public:
    static constexpr int maxLanes = 6;
    static constexpr int maxStretch = 128;

    // numSamples (1..maxStretch) steps of every module given: slopeOutputs[k] and envelopeOutputs[k] /
    // envelopeInvertedOutputs[k] receive what module k puts out after each step. Those rows must keep what
    // the last Run left in them: a module that holds the level it held through the last stretch is not
    // written again.
    void Run (DelaySlopeModule* const* slopes, float* const* slopeOutputs, int numSlopes,
              EnvelopeGenerator* const* envelopes, float* const* envelopeOutputs,
              float* const* envelopeInvertedOutputs, int numEnvelopes, int numSamples) noexcept;

private:
    struct Lane
    {
        Ramp ramp;
        float level;
        float* outputs;
        float* invertedOutputs;
        int module;
    };

    // Steps every lane from sample i on, to the end of the stretch or through the first sample at which
    // a lane's ramp ends; returns the sample after the last stepped.
    template <int numLanes, bool mayStandStill>
    static int StepSideBySide (Lane* lanes, int i, int numSamples) noexcept;
    // StepSideBySide for numLanes (1..maxLanes) lanes.
    template <bool mayStandStill>
    static int StepLanes (Lane* lanes, int numLanes, int i, int numSamples) noexcept;

    // Per module: the level its rows hold from their start on, and for how many samples (0: none), after
    // it held that level through a stretch.
    struct HeldRows
    {
        const float* outputs = nullptr;
        float level = 0.0f;
        int count = 0;
    };

    std::array<HeldRows, maxLanes> heldRows {};

    // The inverted outputs of modules that have none.
    std::array<float, maxStretch> discarded {};
};
