#include "engine/ModuleRuns.h"

#include "engine/CaldrinPlugin.h"
#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/LfoModule.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace
{
// Source numbers of the table (see ModuleTable::SourceAddress).
constexpr int firstEnvelopeSource = 1, firstSlopeSource = 9, firstLfoSource = 11, firstMidiInSource = 21,
              midiInSourceCount = 3, crossfaderSource = 24, firstCaldrinSource = 25, caldrinSourceCount = 4;
} // namespace

static_assert (caldrinSourceCount == CaldrinPlugin::numOutputs, "a source per output of the hosted sequencer");

ModuleRuns::~ModuleRuns()
{
    // The modules outlive their runs where the processor owns both; a ModuleRuns made on a processor's
    // modules elsewhere must not leave them writing into it once it is gone.
    for (MixerInputs* mixer : mixerModules)
        if (mixer != nullptr)
            mixer->StopWatchingInputChanges (mixerInputChanges);
}

void ModuleRuns::SetModules (const ModuleTable& tableIn)
{
    table = &tableIn;

    for (int source = 0; source < ModuleTable::numSources; ++source)
        sourceAddresses[(size_t) source] = table->SourceAddress (source);

    for (int node = lfo1; node <= lfo3; ++node)
        lfoModules[(size_t) node] = table->GetLfos()[(size_t) node];

    for (int node = vca1; node <= vca4; ++node)
        mixerModules[(size_t) (node - vca1)] = table->GetVcas()[(size_t) (node - vca1)];

    mixerModules[crossfader - vca1] = table->GetXFade();

    for (MixerInputs* mixer : mixerModules)
        mixer->WatchInputChanges (mixerInputChanges);

    static_assert (std::tuple_size_v<decltype (slopeRows)> == std::tuple_size_v<std::decay_t<decltype (table->GetDelaySlopes())>>
                       && std::tuple_size_v<decltype (envelopeRows)> == std::tuple_size_v<std::decay_t<decltype (table->GetEnvelopes())>>
                       && std::tuple_size_v<decltype (slopeRows)> + std::tuple_size_v<decltype (envelopeRows)> <= RampLanes::maxLanes,
                   "a row and a lane for every slope and envelope");

    for (size_t k = 0; k < slopeRows.size(); ++k)
        slopeRows[k] = rows[(size_t) firstSlopeSource + k].data() + 1;

    for (size_t k = 0; k < envelopeRows.size(); ++k)
    {
        envelopeRows[k] = rows[(size_t) firstEnvelopeSource + 2 * k].data() + 1;
        envelopeInvertedRows[k] = rows[(size_t) firstEnvelopeSource + 2 * k + 1].data() + 1;
    }

    planned = false;
    mixerInputChanges = 1;
}

int ModuleRuns::SourceOfNode (int node) noexcept
{
    if (node <= lfo3)
        return firstLfoSource + 2 * node;

    return node <= vca4 ? firstVcaSource + node - vca1 : crossfaderSource;
}

int ModuleRuns::NodeOfSource (int source) noexcept
{
    for (int node = 0; node < numNodes; ++node)
        if (SourceOfNode (node) == source)
            return node;

    return -1;
}

void ModuleRuns::BlockInputs (const float* (&inputs)[numNodes][maxInputs]) const noexcept
{
    // The LFO's main input changes nothing in its output: only its FM input is read.
    for (int node = lfo1; node <= lfo3; ++node)
    {
        inputs[node][0] = lfoModules[(size_t) node]->GetBlockFmInput();
        inputs[node][1] = inputs[node][2] = nullptr;
    }

    for (int node = vca1; node < numNodes; ++node)
    {
        const MixerInputs& mixer = *mixerModules[(size_t) (node - vca1)];
        inputs[node][0] = mixer.GetBlockCtrlInput();
        inputs[node][1] = mixer.GetBlockSrc1Input();
        inputs[node][2] = mixer.GetBlockSrc2Input();
    }
}

bool ModuleRuns::PlanAgain() noexcept
{
    mixerInputChanges = 0;

    const float* current[numNodes][maxInputs];
    BlockInputs (current);

    // Inputs that changed and changed back keep the plan too.
    if (planned && std::memcmp (current, plannedInputs, sizeof (current)) == 0)
        return planOk;

    std::memcpy (plannedInputs, current, sizeof (current));
    planned = true;
    planOk = false;
    std::fill (std::begin (sourceRead), std::end (sourceRead), false);

    // Which nodes each node reads, and where it finds each input's values.
    unsigned reads[numNodes] {};

    for (int node = 0; node < numNodes; ++node)
    {
        for (int k = 0; k < maxInputs; ++k)
        {
            inputValues[node][k] = nullptr;
            const float* const address = current[node][k];

            if (address == nullptr)
                continue;

            const auto found = std::find (sourceAddresses.begin(), sourceAddresses.end(), address);

            if (found == sourceAddresses.end())
                return false;

            const int source = (int) (found - sourceAddresses.begin());
            const int other = NodeOfSource (source);

            if (other == node)
                return false;

            sourceRead[source] = true;

            if (other >= 0)
                reads[node] |= 1u << other;

            // A node later in the walk is read one sample back.
            inputValues[node][k] = rows[(size_t) source].data() + (other > node ? 0 : 1);
        }
    }

    // Each node after the ones it reads, otherwise in the order of the walk; none left means a loop.
    unsigned done = 0;

    for (int position = 0; position < numNodes; ++position)
    {
        int next = 0;

        while (next < numNodes && ((done >> next & 1u) != 0 || (reads[next] & ~done) != 0))
            ++next;

        if (next == numNodes)
            return false;

        order[(size_t) position] = next;
        done |= 1u << next;
    }

    // The rows of the hosted sequencer's outputs that are read.
    static_assert (numCaldrinOutputs == caldrinSourceCount, "a row per output of the hosted sequencer");

    for (int k = 0; k < caldrinSourceCount; ++k)
        caldrinRows[k] = sourceRead[firstCaldrinSource + k] ? rows[(size_t) (firstCaldrinSource + k)].data() + 1 : nullptr;

    // The steps in order, the mixers' runs chosen for the connections the plan was made for.
    for (int position = 0; position < numNodes; ++position)
    {
        const int node = order[(size_t) position];
        PlannedStep step;
        step.inputs = inputValues[node];
        step.outputs = rows[(size_t) SourceOfNode (node)].data() + 1;

        if (node <= lfo3)
        {
            step.lfo = lfoModules[(size_t) node];
        }
        else
        {
            step.mixer = mixerModules[(size_t) (node - vca1)];
            step.run = node <= vca4 ? static_cast<VcaModule*> (step.mixer)->GetRunner()
                                    : static_cast<XFadeModule*> (step.mixer)->GetRunner();
        }

        steps[(size_t) position] = step;
    }

    planOk = true;
    return true;
}

double ModuleRuns::Run (int start, int numSamples, double ppq, double ppqPerSample, double tempo,
                        double denominator) noexcept
{
    // What each node put out before the stretch, for the reads one sample back at its first step.
    for (int node = 0; node < numNodes; ++node)
    {
        const int source = SourceOfNode (node);
        rows[(size_t) source][0] = *sourceAddresses[(size_t) source];
    }

    // The hosted sequencer's outputs, read at each sample before the modules step.
    if (auto* caldrin = table->GetCaldrinHost())
        caldrin->ReadHostedRun (start, numSamples, caldrinRows);

    // The MIDI input's values only change at events, which end a stretch.
    for (int source = firstMidiInSource; source < firstMidiInSource + midiInSourceCount; ++source)
        if (sourceRead[source])
            std::fill_n (rows[(size_t) source].data() + 1, numSamples, *sourceAddresses[(size_t) source]);

    // Slopes and envelopes read no routes; they step side by side.
    const auto& slopes = table->GetDelaySlopes();
    const auto& envelopes = table->GetEnvelopes();
    rampLanes.Run (slopes.data(), slopeRows.data(), (int) slopes.size(), envelopes.data(), envelopeRows.data(),
                   envelopeInvertedRows.data(), (int) envelopes.size(), numSamples);

    // Every LFO steps the position along as the walk does; any of them gives the position after.
    double after = ppq;

    for (const PlannedStep& step : steps)
    {
        if (step.lfo != nullptr)
            after = ProcessLfoRun (*step.lfo, ppq, ppqPerSample, tempo, denominator, step.inputs[0], step.outputs, numSamples);
        else
            step.run (*step.mixer, step.inputs, step.outputs, numSamples);
    }

    return after;
}
