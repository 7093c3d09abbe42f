// Cost of restoring a whole state (the busy patch with every user waveform drawn), as hosts do when a
// session loads or a preset is picked: the same state again, and a state in which one waveform changed.

#include "engine/BezierCurveWavetable.h"
#include "engine/OlvarinAudioProcessor.h"
#include "tests/BusyPatch.h"

#include <benchmark/benchmark.h>

namespace
{
void DrawWaveforms (OlvarinAudioProcessor& p, int lift)
{
    for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
    {
        ModuleParams::BezierCurveData curve;
        for (int k = 0; k < 8; ++k)
        {
            const int x = k * 564 / 7, y = (k * 37 + w * 11 + lift) % 160;
            curve.points.push_back ({ x, y, juce::jmax (0, x - 20), y, juce::jmin (564, x + 20), 160 - y, true, 0 });
        }
        curve.numPoints = 8;
        curve.numSegments = 7;
        p.customWaveforms[(size_t) w]->SetCurveData (curve);
        p.customWaveforms[(size_t) w]->RenderWavetable();
        lift = 0;  // only the first waveform moves with lift
    }
}

juce::MemoryBlock StateOf (int lift)
{
    OlvarinAudioProcessor p;
    busypatch::Build (p, busypatch::Mode::Controller7);
    DrawWaveforms (p, lift);
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

void RestoreState (benchmark::State& state)
{
    const bool oneWaveformChanges = state.range (0) != 0;
    const juce::MemoryBlock states[] = { StateOf (0), StateOf (oneWaveformChanges ? 50 : 0) };
    OlvarinAudioProcessor processor;
    int next = 0;

    for (auto _ : state)
    {
        processor.setStateInformation (states[next].getData(), (int) states[next].getSize());
        next ^= 1;
    }

    state.counters["state_bytes"] = (double) states[0].getSize();
}

BENCHMARK (RestoreState)->Arg (0)->Arg (1)->ArgName ("one_waveform_changes")->Unit (benchmark::kMicrosecond);
} // namespace
