// Cost of one oscilloscope frame: the display repaints every 40 ms on the message thread, so one
// frame should stay a small share of that (about 1.7 ms of CPU for four traces on the development
// machine, 4 % of the period).
//   build/bench/olvarin_ui_bench
// Draws the four traces of full rings (a sine each) into an image of the display's size.

#include "engine/ScopeBuffer.h"
#include "ui/panels/UIWaveformDisplay.h"

#include <benchmark/benchmark.h>
#include <array>
#include <cmath>
#include <memory>

namespace
{
void ScopeFrame (benchmark::State& state)
{
    const int visibleTraces = (int) state.range (0);
    std::array<std::unique_ptr<ScopeBuffer>, 4> rings;
    UIWaveformDisplay display;
    display.setBounds (0, 0, 752, 176);

    for (int k = 0; k < 4; ++k)
    {
        rings[(size_t) k] = std::make_unique<ScopeBuffer> (720, 3.0f);
        for (int i = 0; i < 720; ++i)
            rings[(size_t) k]->samples[(size_t) i].store (0.5f + 0.45f * std::sin ((float) i * 0.05f * (float) (k + 1)));
        display.SetTraceBuffer (rings[(size_t) k].get(), k + 1);
        display.SetTraceBaseline (k + 1, 0.2f * (float) k);
        display.SetTraceVisible (k + 1, k < visibleTraces);
    }

    juce::Image image (juce::Image::ARGB, 752, 176, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        display.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (700, 88));
    }
}

BENCHMARK (ScopeFrame)->Arg (1)->Arg (4)->ArgName ("traces")->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
