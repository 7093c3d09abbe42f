#pragma once

#include "engine/LfoModule.h"
#include "engine/MixerInputs.h"
#include "engine/ModuleTable.h"
#include "engine/RampLanes.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The patch run module by module over stretches of samples, rather than sample by sample.
//
// Sample by sample, the processor steps the slopes, envelopes, LFOs, VCAs and crossfader in that order,
// so a module reads what a module before it put out at this sample and what a module after it (or
// itself) put out at the last one. Here each module runs a whole stretch at once and keeps its outputs
// sample by sample; a module that reads another runs after it and finds each of its values at the
// same sample or, for a module after it in that order, one sample back. The values are exactly those
// of the walk sample by sample, while the choice of step is made once per stretch (for the VCAs and the
// crossfader once per plan) and the VCAs and the crossfader vectorise. Routes that form a loop (two
// modules reading each other, a module reading itself) cannot be run apart: Plan refuses them and the
// processor walks that block sample by sample.
//
// Audio thread only, after the modules' BeginBlock; SetModules on the message thread, once.
class ModuleRuns
{
public:
    // The longest stretch; the processor cuts longer ones.
    static constexpr int maxRun = 128;

    // The plan and the lanes point into this object's own rows.
    ModuleRuns() = default;
    // The mixers it watched (see SetModules) note their input changes in their own words again.
    ~ModuleRuns();
    ModuleRuns (const ModuleRuns&) = delete;
    ModuleRuns& operator= (const ModuleRuns&) = delete;

    // The modules and the source addresses of the table, which stay for the processor's life.
    void SetModules (const ModuleTable& table);

    // Orders the modules for the routes the block took; false when they form a loop.
    bool Plan() noexcept
    {
        // The routes mostly stay from block to block, and with them the plan: the mixers note when they
        // took other inputs (and a plan still to make counts as a change), and the LFOs' FM inputs are
        // few enough to compare.
        std::uintptr_t changed = mixerInputChanges;

        for (int node = lfo1; node <= lfo3; ++node)
            changed |= (std::uintptr_t) lfoModules[(size_t) node]->GetBlockFmInput() ^ (std::uintptr_t) plannedInputs[node][0];

        if (changed == 0)
            return planOk;

        return PlanAgain();
    }

    // Runs every module over numSamples samples (1..maxRun) from sample start of the block, the
    // position at ppq there and growing by ppqPerSample, with the block's tempo and denominator.
    // Returns the position after the stretch, ppqPerSample added once per sample.
    double Run (int start, int numSamples, double ppq, double ppqPerSample, double tempo, double denominator) noexcept;

    // VCA k's output at each sample of the last stretch.
    const float* GetVcaOutputs (int k) const noexcept { return rows[(std::size_t) (firstVcaSource + k)].data() + 1; }

private:
    // The modules that read routes, in the order of the walk sample by sample.
    enum Node { lfo1, lfo2, lfo3, vca1, vca2, vca3, vca4, crossfader, numNodes };
    static constexpr int maxInputs = 3;
    static constexpr int firstVcaSource = 17;

    // Plan, for routes other than the last plan's.
    bool PlanAgain() noexcept;
    static int SourceOfNode (int node) noexcept;
    // The node whose output source is, or -1.
    static int NodeOfSource (int source) noexcept;
    // This block's routed inputs of every node (an LFO has one that counts: its FM input).
    void BlockInputs (const float* (&inputs)[numNodes][maxInputs]) const noexcept;

    const ModuleTable* table = nullptr;
    std::array<const float*, ModuleTable::numSources> sourceAddresses {};
    // The nodes' modules: the LFOs, then the VCAs and the crossfader.
    std::array<LfoModule*, 3> lfoModules {};
    std::array<MixerInputs*, numNodes - vca1> mixerModules {};

    // The plan: the inputs it was made for, the order, and where each input's values lie.
    const float* plannedInputs[numNodes][maxInputs] {};
    bool planned = false, planOk = false;
    // Nonzero when a mixer took other inputs since the last plan, or no plan was made yet.
    std::uintptr_t mixerInputChanges = 1;
    std::array<int, numNodes> order {};
    // The nodes in the order of the plan: an LFO, or a VCA or the crossfader with its runner for the
    // planned connections; where its inputs' values lie and its row.
    struct PlannedStep
    {
        LfoModule* lfo = nullptr;
        MixerInputs* mixer = nullptr;
        MixerInputs::Runner run = nullptr;
        const float* const* inputs = nullptr;
        float* outputs = nullptr;
    };
    std::array<PlannedStep, numNodes> steps {};
    // Per output of the hosted sequencer: its row where a node reads it, otherwise null.
    static constexpr int numCaldrinOutputs = 4;
    float* caldrinRows[numCaldrinOutputs] {};
    const float* inputValues[numNodes][maxInputs] {};
    bool sourceRead[ModuleTable::numSources] {};

    RampLanes rampLanes;
    // The slopes' and envelopes' rows, as the lanes take them.
    std::array<float*, 2> slopeRows {};
    std::array<float*, 4> envelopeRows {}, envelopeInvertedRows {};
    static_assert (RampLanes::maxStretch >= maxRun, "the lanes step whole stretches");

    // Per source: entry 0 holds its value before the stretch, entry i + 1 its value after step i.
    std::array<std::array<float, maxRun + 1>, ModuleTable::numSources> rows {};
};
