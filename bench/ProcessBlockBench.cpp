// Cost of one processBlock with every module working (tests/BusyPatch.h), per output mode and block
// size, and once more with the stand-in sequencer hosted and routed into the patch.
//   build/bench/olvarin_bench
// Reports ns per sample and the share of one core that real time at 48 kHz takes.

#include "BusyPatchRig.h"

#include "engine/CaldrinPlugin.h"
#include "tests/MessageLoop.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
using busypatch::Mode;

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

    if (! testloop::PumpUntil ([&host] { return host.IsLoaded(); }, 30000))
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
    busypatch::Rig rig (mode, blockSize);

    if (withSequencer && ! HostStandIn (rig.processor))
    {
        state.SkipWithError ("the stand-in sequencer is not built");
        return;
    }

    for (auto _ : state)
    {
        rig.ProcessNextBlock();
        benchmark::DoNotOptimize (rig.midi.data.getRawDataPointer());
    }

    // Rates over the measured time, inverted: seconds per 1e-9 samples is ns per sample.
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent_at_48k"] = benchmark::Counter (samples / busypatch::sampleRate * 1.0e-2,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) samples);
}

// The worst blocks rather than the usual one: a flood of controllers passing through blocks of 64 (one
// at every sample position, range(0) of them a block), or every target at the highest message rate in
// long blocks (NRPN, or the longest SysEx template). Time per block grew with the square of the events
// in it while each event was placed by walking those before it.
void FloodedBlock (benchmark::State& state)
{
    constexpr int blockSize = 64;
    busypatch::Rig rig (Mode::Controller7, blockSize);
    juce::MidiBuffer flood;

    for (int e = 0; e < (int) state.range (0); ++e)
        flood.addEvent (juce::MidiMessage::controllerEvent (1, 20, e % 128), e % blockSize);

    for (auto _ : state)
    {
        // The incoming events as they stand, without the cost of placing them again.
        rig.midi.data.clearQuick();
        rig.midi.data.addArray (flood.data.begin(), flood.data.size());
        rig.processor.processBlock (rig.audio, rig.midi);
        rig.transport.ppq += blockSize * busypatch::bpm / 60.0 / busypatch::sampleRate;
        benchmark::DoNotOptimize (rig.midi.data.getRawDataPointer());
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

juce::String LongestSysExTemplate()
{
    juce::String text ("f0 41 10 #s");

    for (int k = 0; k < 28; ++k)
        text << " 01";

    return text + " xx ## f7";
}

void BlockAtHighestRate (benchmark::State& state)
{
    const auto mode = static_cast<Mode> (state.range (0));
    const int blockSize = (int) state.range (1);
    busypatch::Rig rig (mode, blockSize);
    auto& out = *rig.processor.midiOutManager;
    out.SetMsgRate (MidiOutManager::maxMsgRate);

    if (mode == Mode::SysEx)
        for (int target = 0; target < MidiOutManager::numTargets; ++target)
            out.SetTargetSysEx (LongestSysExTemplate(), target);

    for (auto _ : state)
    {
        rig.ProcessNextBlock();
        benchmark::DoNotOptimize (rig.midi.data.getRawDataPointer());
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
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
BENCHMARK (FloodedBlock)->Arg (64)->Arg (512)->Arg (2048)->ArgName ("events")->Unit (benchmark::kMicrosecond);
BENCHMARK (BlockAtHighestRate)
    ->ArgsProduct ({ { (int) Mode::Nrpn, (int) Mode::SysEx }, { 4096, 16384 } })
    ->ArgNames ({ "mode", "block" })
    ->Unit (benchmark::kMicrosecond);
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
