// Cost of one processBlock with the whole patch busy, per output mode and block size.
//   build/bench/olvarin_bench
// Reports ns per sample and the share of one core that real time at 48 kHz takes.

#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;

class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    double ppq = 0.0;
};

enum class Mode { Controller7, Controller14, Nrpn, SysEx, AudioCv };

void Set (OlvarinAudioProcessor& p, const juce::String& name, float value)
{
    for (auto* parameter : p.paramSlots)
        if (parameter != nullptr && parameter->name == name)
            return parameter->setValue (value);
}

void SetRoute (OlvarinAudioProcessor& p, int route, int source)
{
    auto& parameter = *p.routeParams[(size_t) route];
    parameter.setValue (parameter.NormalisedFromInteger (source));
}

// Every module busy: LFOs (one synced, one at a ratio, one free with FM), envelopes, slopes and the
// crossfader routed into the four VCAs, every target active.
void BuildPatch (OlvarinAudioProcessor& p, Mode mode)
{
    Set (p, "LFO1:Mode", 1.0f);         // synced
    Set (p, "LFO2:Mode", 0.5f);         // ratio
    Set (p, "LFO3:Mode", 0.0f);         // free
    Set (p, "LFO2:Waveform", 3.0f / 17.0f);
    Set (p, "LFO3:Waveform", 5.0f / 17.0f);
    Set (p, "LFO3:Rate", 0.3f);

    const int routes[][2] = { { 2, 15 },                          // LFO1 FM from LFO3
                              { 7, 11 }, { 8, 1 }, { 9, 9 },      // VCA1: LFO1, EG1, slope 1
                              { 10, 13 }, { 11, 3 }, { 12, 10 },  // VCA2: LFO2, EG2, slope 2
                              { 13, 15 }, { 14, 5 }, { 15, 7 },   // VCA3: LFO3, EG3, EG4
                              { 16, 24 }, { 17, 2 }, { 18, 21 },  // VCA4: crossfader, inverted EG1, velocity
                              { 19, 11 }, { 20, 13 }, { 21, 1 } }; // crossfader: LFO1, LFO2, EG1
    for (const auto& r : routes)
        SetRoute (p, r[0], r[1]);

    for (int n = 1; n <= 4; ++n)
    {
        Set (p, "VCA" + juce::String (n) + ":OutputOn", 1.0f);
        Set (p, "VCA" + juce::String (n) + ":SRCAmount1", 0.7f);
        Set (p, "VCA" + juce::String (n) + ":SRCAmount2", 0.4f);
        Set (p, "EG" + juce::String (n) + ":Attack", 0.2f);
        Set (p, "EG" + juce::String (n) + ":Sustain", 0.6f);
    }

    auto& out = *p.midiOutManager;
    out.SelectDevice ((int) out.GetDeviceNames().size()); // to the host
    out.SetMsgRate (64);

    for (int target = 0; target < 4; ++target)
    {
        out.SetTargetCcMsb (10 + target, target);

        switch (mode)
        {
            case Mode::Controller14: out.SetTargetCcLsb (42 + target, target); break;
            case Mode::Nrpn:         out.SetEventType (4, target); break;
            case Mode::SysEx:        out.SetTargetSysEx ("f0 41 10 #s 40 00 xx ## f7", target); break;
            case Mode::Controller7:
            case Mode::AudioCv:      break;
        }
    }

    if (mode == Mode::SysEx)
        out.SetOutMode (1);

    if (mode == Mode::AudioCv)
    {
        audioCvOutputEnabled = true;
        out.SetOutMode (2);
    }
}

void ProcessBlock (benchmark::State& state)
{
    const auto mode = static_cast<Mode> (state.range (0));
    const int blockSize = (int) state.range (1);

    OlvarinAudioProcessor processor;
    PlayingTransport transport;
    processor.setPlayHead (&transport);

    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    for (auto& bus : layout.outputBuses)
        bus = juce::AudioChannelSet::stereo();
    processor.setBusesLayout (layout);

    processor.prepareToPlay (sampleRate, blockSize);
    BuildPatch (processor, mode);

    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);

    const double ppqPerBlock = blockSize * 2.0 / sampleRate;
    const int samplesPerBeat = (int) (sampleRate / 2.0);
    long long samplePosition = 0;

    for (auto _ : state)
    {
        midi.clear();

        // A note every beat, released half a beat later.
        const auto beatOffset = (int) (samplePosition % samplesPerBeat);
        const int toNextBeat = beatOffset == 0 ? 0 : samplesPerBeat - beatOffset;
        if (toNextBeat < blockSize)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), toNextBeat);
        const int toRelease = (samplesPerBeat / 2 - beatOffset + samplesPerBeat) % samplesPerBeat;
        if (toRelease < blockSize)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), toRelease);

        processor.processBlock (audio, midi);
        benchmark::DoNotOptimize (midi.data.getRawDataPointer());

        transport.ppq += ppqPerBlock;
        samplePosition += blockSize;
    }

    audioCvOutputEnabled = false;

    // Rates over the measured time, inverted: seconds per 1e-9 samples is ns per sample.
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent_at_48k"] = benchmark::Counter (samples / sampleRate * 1.0e-2,
                                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) samples);
}

void Modes (benchmark::internal::Benchmark* b)
{
    for (int mode = 0; mode <= (int) Mode::AudioCv; ++mode)
        for (int block : { 32, 512, 4096 })
            b->Args ({ mode, block });
    b->ArgNames ({ "mode", "block" });
}

BENCHMARK (ProcessBlock)->Apply (Modes)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
