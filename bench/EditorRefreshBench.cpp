// Cost of the editor on the message thread: the 40 ms refresh tick (host automation copied into the
// panels), the full refresh that follows a state load, and a full repaint of the whole editor.
//   build/bench/olvarin_editor_bench
// A tick must stay well below its 40 ms period (goal: under 1 ms) and a full repaint at scale 1
// under 8 ms, so that the interface never stalls the host's message thread.
//
// Threads: everything runs on the benchmark's main thread, which owns JUCE's message manager, as the
// host's message thread would. No audio thread runs: the values the refresh reads are the same atomics
// either way, and the blocks would only add noise.

#include "engine/OlvarinAudioProcessor.h"
#include "ui/frame/OlvarinAudioProcessorEditor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An editor on a fresh processor, as createEditorIfNeeded makes it.
struct OpenEditor
{
    OpenEditor()
    {
        processor.SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);
        editor.reset (processor.createEditorIfNeeded());
        // The constructor asks for a full refresh; take it so the ticks below are normal ones.
        Tick();

        for (auto* parameter : processor.paramSlots)
            if (parameter != nullptr && parameter->isAutomatable())
                automatable.push_back (parameter);
    }

    ~OpenEditor() { editor.reset(); }

    void Tick() { static_cast<OlvarinAudioProcessorEditor&> (*editor).timerCallback(); }

    // Every automatable parameter moved, as a host playing automation on all of them would.
    void MoveEveryAutomatableParameter (int step)
    {
        for (size_t i = 0; i < automatable.size(); ++i)
            automatable[i]->setValue ((float) ((step + (int) i) % 100) / 100.0f);
    }

    OlvarinAudioProcessor processor { OlvarinAudioProcessor::Build::Instrument };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<juce::AudioProcessorParameter*> automatable;
};

// A tick in which nothing changed: what an idle open editor costs 25 times a second.
void RefreshTickIdle (benchmark::State& state)
{
    OpenEditor open;

    for (auto _ : state)
        open.Tick();
}

// A tick after the host moved every automatable parameter, so that each panel takes a new value; after a
// state load the tick copies everything besides (routing, waveforms, views, MIDI settings).
void TickAfterEveryParameterMoved (benchmark::State& state, bool stateLoaded)
{
    OpenEditor open;
    int step = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        open.MoveEveryAutomatableParameter (++step);
        if (stateLoaded)
            open.processor.fullRefreshPending.store (true);
        state.ResumeTiming();
        open.Tick();
    }
}

void RefreshTickAutomation (benchmark::State& state) { TickAfterEveryParameterMoved (state, false); }
void RefreshTickFull (benchmark::State& state) { TickAfterEveryParameterMoved (state, true); }

// The whole editor painted into an image by JUCE's software renderer, the one its Linux windows use.
void FullRepaint (benchmark::State& state)
{
    OpenEditor open;
    const float scale = (float) state.range (0) / 100.0f;
    open.editor->setSize ((int) (840 * scale), (int) (718 * scale));
    juce::Image image (juce::Image::ARGB, open.editor->getWidth(), open.editor->getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
    }

    state.counters["scale"] = scale;
}

BENCHMARK (RefreshTickIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (RefreshTickAutomation)->Unit (benchmark::kMicrosecond);
BENCHMARK (RefreshTickFull)->Unit (benchmark::kMicrosecond);
BENCHMARK (FullRepaint)->Arg (50)->Arg (100)->Arg (200)->ArgName ("scale_percent")->Unit (benchmark::kMillisecond);

// A home folder of its own, so the editor reads no stored scale of the user's and writes nothing there.
std::string MakeTemporaryHome()
{
    std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("olvarin-bench-home-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return {};
    setenv ("HOME", pattern.c_str(), 1);
    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = MakeTemporaryHome();
    if (home.empty())
        return 1;

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    juce::File (home).deleteRecursively();
    return status;
}
