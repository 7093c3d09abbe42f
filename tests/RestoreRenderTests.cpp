// A state restore sets all ten user waveforms; it renders only those whose curve is not already in
// the table, and the tables come out as a full render would leave them.

#include "TestHost.h"

#include "engine/BezierCurveWavetable.h"

#include <array>

namespace
{
using Tables = std::array<std::vector<double>, OlvarinAudioProcessor::numUserWaveforms>;

Tables TablesOf (const OlvarinAudioProcessor& p)
{
    Tables tables;
    for (size_t w = 0; w < tables.size(); ++w)
    {
        const auto& waveform = *p.customWaveforms[w];
        tables[w].assign (waveform.GetTable(), waveform.GetTable() + waveform.GetTableSize());
    }
    return tables;
}

std::array<int, OlvarinAudioProcessor::numUserWaveforms> RenderCounts (const OlvarinAudioProcessor& p)
{
    std::array<int, OlvarinAudioProcessor::numUserWaveforms> counts {};
    for (size_t w = 0; w < counts.size(); ++w)
        counts[w] = p.customWaveforms[w]->GetWholeRenderCount();
    return counts;
}

juce::MemoryBlock Save (OlvarinAudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

void Restore (OlvarinAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

void SetShape (CoreAudio::BezierCurveWavetable& waveform, int height)
{
    ModuleParams::BezierCurveData curve;
    curve.points = { { 0, height, 0, 0, 20, height, true, 0 }, { 564, 160 - height, 544, 40, 564, 0, true, 0 } };
    curve.numPoints = 2;
    curve.numSegments = 1;
    waveform.SetCurveData (curve);
}

void Reshape (CoreAudio::BezierCurveWavetable& waveform, int height)
{
    SetShape (waveform, height);
    waveform.RenderWavetable();
}

TEST (RestoreRender, OnlyChangedWaveformsAreRenderedAndTablesMatchAFullRender)
{
    testhost::Host source, target;
    Reshape (*source.processor->customWaveforms[2], 30);
    Reshape (*source.processor->customWaveforms[7], 90);
    Reshape (*target.processor->customWaveforms[7], 90);
    Reshape (*target.processor->customWaveforms[4], 10);  // differs from the source's flat curve

    const auto before = RenderCounts (*target.processor);
    Restore (*target.processor, Save (*source.processor));
    const auto after = RenderCounts (*target.processor);

    for (size_t w = 0; w < before.size(); ++w)
        EXPECT_EQ (after[w] - before[w], w == 2 || w == 4 ? 1 : 0) << "waveform " << w;

    EXPECT_EQ (TablesOf (*target.processor), TablesOf (*source.processor));

    // Restoring the same state again renders nothing.
    Restore (*target.processor, Save (*source.processor));
    EXPECT_EQ (RenderCounts (*target.processor), after);
}

TEST (RestoreRender, AnEditRenderedByRangeIsRenderedAgainOnRestore)
{
    testhost::Host host, reference;
    const auto saved = Save (*host.processor);

    // The waveform editor moves a point and renders the spans it touched; the restore then puts the
    // saved curve back, and its table must be the saved curve's again.
    auto& waveform = *host.processor->customWaveforms[3];
    SetShape (waveform, 120);
    waveform.RenderSegmentRange (0, 2);
    ASSERT_NE (TablesOf (*host.processor)[3], TablesOf (*reference.processor)[3]);

    Restore (*host.processor, saved);
    EXPECT_EQ (TablesOf (*host.processor), TablesOf (*reference.processor));
}
} // namespace
