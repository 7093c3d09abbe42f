#include "engine/RampLanes.h"

#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"

#include <algorithm>
#include <cstring>

template <int numLanes, bool mayStandStill>
int RampLanes::StepSideBySide (Lane* lanes, int i, int numSamples) noexcept
{
    // Locals the compiler keeps in registers, a lane's steps a dependent chain of their own.
    constexpr auto n = (size_t) numLanes;
    Ramp ramp[n];
    float level[n];
    float* outputs[n];
    float* inverted[n];

    for (size_t k = 0; k < n; ++k)
    {
        ramp[k] = lanes[k].ramp;
        level[k] = lanes[k].level;
        outputs[k] = lanes[k].outputs;
        inverted[k] = lanes[k].invertedOutputs;
    }

    while (i < numSamples)
    {
        bool ended = false;

        for (size_t k = 0; k < n; ++k)
        {
            level[k] = ramp[k].template StepAs<mayStandStill> (level[k]);
            ended |= ramp[k].Ends (level[k]);
            outputs[k][i] = level[k];
            inverted[k][i] = -level[k];
        }

        ++i;

        if (ended)
            break;
    }

    for (size_t k = 0; k < n; ++k)
        lanes[k].level = level[k];

    return i;
}

template <bool mayStandStill>
int RampLanes::StepLanes (Lane* lanes, int numLanes, int i, int numSamples) noexcept
{
    switch (numLanes)
    {
        case 1: return StepSideBySide<1, mayStandStill> (lanes, i, numSamples);
        case 2: return StepSideBySide<2, mayStandStill> (lanes, i, numSamples);
        case 3: return StepSideBySide<3, mayStandStill> (lanes, i, numSamples);
        case 4: return StepSideBySide<4, mayStandStill> (lanes, i, numSamples);
        case 5: return StepSideBySide<5, mayStandStill> (lanes, i, numSamples);
        default: return StepSideBySide<6, mayStandStill> (lanes, i, numSamples);
    }
}

void RampLanes::Run (DelaySlopeModule* const* slopes, float* const* slopeOutputs, int numSlopes,
                     EnvelopeGenerator* const* envelopes, float* const* envelopeOutputs,
                     float* const* envelopeInvertedOutputs, int numEnvelopes, int numSamples) noexcept
{
    // Filled lane by lane as the modules are walked: left unset until then, as most stretches need few.
    union LaneStore
    {
        LaneStore() noexcept {}
        Lane lanes[maxLanes];
    } store;

    Lane* const lanes = store.lanes;

    // Modules numbered slopes first: fn (module, m, outputs, inverted outputs) for every module m in turn
    // (a slope has no inverted output). Slopes and envelopes answer the same calls.
    const auto forEachModule = [&] (auto&& fn)
    {
        for (int k = 0; k < numSlopes; ++k)
            fn (*slopes[k], k, slopeOutputs[k], static_cast<float*> (nullptr));

        for (int k = 0; k < numEnvelopes; ++k)
            fn (*envelopes[k], numSlopes + k, envelopeOutputs[k], envelopeInvertedOutputs[k]);
    };

    const auto with = [&] (int m, auto&& fn) { return m < numSlopes ? fn (*slopes[m]) : fn (*envelopes[m - numSlopes]); };

    bool holding[maxLanes] {};

    for (int i = 0; i < numSamples;)
    {
        // The modules in a ramp become lanes; one that holds puts out its level to the end of the stretch,
        // since only a ramp's end changes what a module does within a stretch.
        // A module's output is its level as it stands before step i: each is set as soon as it moves.
        int numLanes = 0;

        forEachModule ([&] (auto& module, int m, float* outputs, float* inverted)
        {
            if (holding[m])
                return;

            HeldRows& rows = heldRows[(size_t) m];
            Lane& lane = lanes[numLanes];

            if (module.GetRamp (lane.ramp))
            {
                lane.level = module.GetOutput();
                lane.outputs = outputs;
                lane.invertedOutputs = inverted != nullptr ? inverted : discarded.data();
                lane.module = m;
                ++numLanes;
                rows.count = 0;
                return;
            }

            const float level = module.GetHeldLevel (module.GetOutput());
            module.SetLevel (level);
            holding[m] = true;

            // Rows that already hold this level from their start on (to the bit) are left as they are.
            const bool written = i == 0 && rows.outputs == outputs && rows.count >= numSamples
                                 && std::memcmp (&rows.level, &level, sizeof (float)) == 0;

            if (! written)
            {
                std::fill (outputs + i, outputs + numSamples, level);

                if (inverted != nullptr)
                    std::fill (inverted + i, inverted + numSamples, -level);
            }

            if (i == 0)
                rows = { outputs, level, written ? rows.count : numSamples };
            else
                rows.count = 0;
        });

        if (numLanes == 0)
            break;

        // Lanes that cannot stand still step alike either way: one of them that may, and all of them take
        // the step that moves on from a standstill (as they do for a short run, see Ramp::shortRun).
        bool mayStandStill = numSamples - i < Ramp::shortRun;

        for (int k = 0; k < numLanes; ++k)
            mayStandStill = mayStandStill || lanes[k].ramp.MayStandStill (lanes[k].level);

        const int next = mayStandStill ? StepLanes<true> (lanes, numLanes, i, numSamples)
                                       : StepLanes<false> (lanes, numLanes, i, numSamples);

        // The ramps that ended at the last sample stepped put out their end values, and their modules
        // move on.
        for (int k = 0; k < numLanes; ++k)
        {
            Lane& lane = lanes[k];
            const int m = lane.module;

            const bool ended = lane.ramp.TakeEnd (lane.level, lane.outputs[next - 1]);

            if (ended)
                lane.invertedOutputs[next - 1] = -lane.level;

            with (m, [&] (auto& module)
            {
                if (ended)
                    module.EndRamp();

                module.SetLevel (lane.level);
            });
        }

        i = next;
    }
}
