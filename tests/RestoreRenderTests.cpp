// A state restore sets all ten user waveforms; it renders only those whose curve is not already in
// the table, and the tables come out as a full render would leave them.

#include "StateTestPatch.h"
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

// A stored curve may leave entries that no span reaches: one without points (an old state's undrawn
// waveform), or one whose first point lies right of the start. Restored over another waveform, its table
// must not keep that waveform's values there: the same state plays alike whatever was loaded before.
TEST (RestoreRender, EntriesNoSpanReachesDoNotKeepTheFormerWaveform)
{
    testhost::Host source, target;
    ModuleParams::BezierCurveData empty;
    empty.points.resize (50);
    source.processor->customWaveforms[5]->SetCurveData (empty);
    source.processor->customWaveforms[5]->RenderWavetable();

    ModuleParams::BezierCurveData partial;
    partial.points = { { 300, 20, 300, 20, 320, 20, true, 0 }, { 564, 140, 544, 140, 564, 140, true, 0 } };
    partial.numPoints = 2;
    partial.numSegments = 1;
    source.processor->customWaveforms[6]->SetCurveData (partial);
    source.processor->customWaveforms[6]->RenderWavetable();

    Reshape (*target.processor->customWaveforms[5], 10);
    Reshape (*target.processor->customWaveforms[6], 10);
    Restore (*target.processor, Save (*source.processor));
    EXPECT_EQ (TablesOf (*target.processor)[5], TablesOf (*source.processor)[5]);
    EXPECT_EQ (TablesOf (*target.processor)[6], TablesOf (*source.processor)[6]);

    // An old state without a waveform's records leaves it without points: it plays as a fresh table does.
    testhost::Host fresh;
    Reshape (*target.processor->customWaveforms[5], 10);
    Restore (*target.processor, statetest::Envelope ("<OLVARINSETTINGS/>"));
    EXPECT_EQ (TablesOf (*target.processor)[5], TablesOf (*fresh.processor)[5]);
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
