// Cost of one processBlock with every module working (tests/BusyPatch.h), per output mode and block
// size, and once more with the stand-in sequencer hosted and routed into the patch.
//   build/bench/olvarin_bench
// Reports ns per sample and the share of one core that real time at 48 kHz takes.

#include "engine/CaldrinPlugin.h"
#include "engine/OlvarinAudioProcessor.h"
#include "tests/BusyPatch.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

// JUCE's Linux message loop step (juce_events), which it does not declare in a public header.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using busypatch::Mode;

class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (busypatch::bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    double ppq = 0.0;
};

// Loads the stand-in sequencer from the build's plug-in folder and routes its four outputs into the
// patch. False when it is not there (the tests were not built).
bool HostStandIn (OlvarinAudioProcessor& processor)
{
    auto& host = *processor.caldrinHost;
    host.SetSearchFolderForTests (juce::File (OLVARIN_PLUGIN_DIR).getChildFile ("VST3"));
    host.SetWarningPresenter ([] (const juce::String&, const juce::String&) {});

    if (! host.IsPluginFileAvailable())
        return false;

    host.Load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (! host.IsLoaded() && std::chrono::steady_clock::now() < deadline)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

    if (! host.IsLoaded())
        return false;

    // The sequencer's outputs replace a slope, an envelope and the crossfader's sources.
    busypatch::SetRoute (processor, 12, 25);
    busypatch::SetRoute (processor, 15, 26);
    busypatch::SetRoute (processor, 19, 27);
    busypatch::SetRoute (processor, 6, 28);
    return true;
}

void Run (benchmark::State& state, Mode mode, int blockSize, bool withSequencer)
{
    OlvarinAudioProcessor processor;
    PlayingTransport transport;
    processor.setPlayHead (&transport);

    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    for (auto& bus : layout.outputBuses)
        bus = juce::AudioChannelSet::stereo();
    processor.setBusesLayout (layout);

    processor.prepareToPlay (busypatch::sampleRate, blockSize);
    busypatch::Build (processor, mode);

    if (withSequencer && ! HostStandIn (processor))
    {
        state.SkipWithError ("the stand-in sequencer is not built");
        return;
    }

    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);

    const double ppqPerBlock = blockSize * busypatch::bpm / 60.0 / busypatch::sampleRate;
    long long samplePosition = 0;

    for (auto _ : state)
    {
        midi.clear();
        busypatch::AddNotes (midi, samplePosition, blockSize);
        processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (midi.data.getRawDataPointer());

        transport.ppq += ppqPerBlock;
        samplePosition += blockSize;
    }

    audioCvOutputEnabled = false;

    // Rates over the measured time, inverted: seconds per 1e-9 samples is ns per sample.
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent_at_48k"] = benchmark::Counter (samples / busypatch::sampleRate * 1.0e-2,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) samples);
}

void ProcessBlock (benchmark::State& state)
{
    Run (state, static_cast<Mode> (state.range (0)), (int) state.range (1), false);
}

void ProcessBlockWithSequencer (benchmark::State& state)
{
    Run (state, Mode::Controller7, (int) state.range (0), true);
}

void Modes (benchmark::internal::Benchmark* b)
{
    for (int mode = 0; mode <= (int) Mode::AudioCv; ++mode)
        for (int block : { 32, 512, 4096 })
            b->Args ({ mode, block });
    b->ArgNames ({ "mode", "block" });
}

BENCHMARK (ProcessBlock)->Apply (Modes)->Unit (benchmark::kMicrosecond);
BENCHMARK (ProcessBlockWithSequencer)->Arg (32)->Arg (512)->ArgName ("block")->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
