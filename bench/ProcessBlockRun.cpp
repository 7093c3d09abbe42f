// Runs the busy patch (tests/BusyPatch.h) for a fixed number of samples, for repeatable instruction
// counts and for training a profile-guided build:
//   valgrind --tool=callgrind --toggle-collect='OlvarinAudioProcessor::processBlock*' \
//       build/bench/olvarin_bench_run <mode 0..4> <block size> <seconds>
// Prints a hash of the output so that two builds can be compared byte for byte.

#include "engine/OlvarinAudioProcessor.h"
#include "tests/BusyPatch.h"

#include <juce_events/juce_events.h>
#include <cstdio>
#include <cstdlib>

namespace
{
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
} // namespace

int main (int argc, char** argv)
{
    const int mode = argc > 1 ? std::atoi (argv[1]) : 0;
    const int blockSize = argc > 2 ? std::atoi (argv[2]) : 512;
    const double seconds = argc > 3 ? std::atof (argv[3]) : 10.0;

    if (mode < 0 || mode > (int) busypatch::Mode::AudioCv || blockSize < 1 || blockSize > 65536 || ! (seconds > 0.0))
    {
        std::fprintf (stderr, "usage: olvarin_bench_run <mode 0..4> <block size> <seconds>\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    OlvarinAudioProcessor processor;
    PlayingTransport transport;
    processor.setPlayHead (&transport);

    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    for (auto& bus : layout.outputBuses)
        bus = juce::AudioChannelSet::stereo();
    processor.setBusesLayout (layout);

    processor.prepareToPlay (busypatch::sampleRate, blockSize);
    busypatch::Build (processor, static_cast<busypatch::Mode> (mode));

    juce::AudioBuffer<float> audio (processor.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);

    const auto totalSamples = (long long) (seconds * busypatch::sampleRate);
    juce::uint64 hash = 14695981039346656037ull;
    auto add = [&hash] (const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const juce::uint8*> (data)[i]) * 1099511628211ull;
    };

    for (long long position = 0; position < totalSamples; position += blockSize)
    {
        midi.clear();
        busypatch::AddNotes (midi, position, blockSize);
        processor.processBlock (audio, midi);

        for (const auto m : midi)
        {
            const auto at = position + m.samplePosition;
            add (&at, sizeof (at));
            add (m.data, (size_t) m.numBytes);
        }

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            add (audio.getReadPointer (ch), sizeof (float) * (size_t) blockSize);

        transport.ppq += blockSize * busypatch::bpm / 60.0 / busypatch::sampleRate;
    }

    audioCvOutputEnabled = false;
    std::printf ("%lld samples, output hash %016llx\n", totalSamples, (unsigned long long) hash);
    return 0;
}
