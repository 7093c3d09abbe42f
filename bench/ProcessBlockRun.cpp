// Runs the busy patch (tests/BusyPatch.h) for a fixed number of samples, for repeatable instruction
// counts and for training a profile-guided build:
//   valgrind --tool=callgrind --toggle-collect='OlvarinAudioProcessor::processBlock*' build/bench/olvarin_bench_run <mode 0..4> <block size> <seconds>
// Prints a hash of the output so that two builds can be compared byte for byte.

#include "BusyPatchRig.h"

#include <juce_events/juce_events.h>
#include <cstdio>
#include <cstdlib>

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
    busypatch::Rig rig (static_cast<busypatch::Mode> (mode), blockSize);

    const auto totalSamples = (long long) (seconds * busypatch::sampleRate);
    juce::uint64 hash = 14695981039346656037ull;
    auto add = [&hash] (const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const juce::uint8*> (data)[i]) * 1099511628211ull;
    };

    for (long long position = 0; position < totalSamples; position += blockSize)
    {
        const auto blockStart = rig.ProcessNextBlock();

        for (const auto m : rig.midi)
        {
            const auto at = blockStart + m.samplePosition;
            add (&at, sizeof (at));
            add (m.data, (size_t) m.numBytes);
        }

        for (int ch = 0; ch < rig.audio.getNumChannels(); ++ch)
            add (rig.audio.getReadPointer (ch), sizeof (float) * (size_t) blockSize);
    }

    std::printf ("%lld samples, output hash %016llx\n", totalSamples, (unsigned long long) hash);
    return 0;
}
