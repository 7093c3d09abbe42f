// The busy patch's output, byte for byte, in every output mode and at block sizes from 32 up: the
// MIDI it sends and the audio CV it writes are hashed and compared with the hashes the engine has
// always produced. A change to the per-sample path that alters any value (rounding, order of
// operations, a step taken at another sample) fails here.

#include "tests/BusyPatch.h"
#include "TestHost.h"

#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"

#include <cstring>
#include <set>

namespace
{
// Accumulates a 64-bit FNV-1a hash: each byte is XORed into the state, then the state is
// multiplied by the prime, so the result depends on every byte and on their order.
struct Fnv
{
    juce::uint64 hash = 14695981039346656037ull;

    void Add (const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= static_cast<const juce::uint8*> (data)[i];
            hash *= 1099511628211ull;
        }
    }

    // Hashes the value's bytes as they lie in memory, so equal values hash alike only where the
    // type has the same size and byte order.
    template <typename T>
    void AddValue (T value) { Add (&value, sizeof (value)); }
};

// The outcome of one render: the two hashes, the count of MIDI messages put out, and what the
// modules were seen doing.
struct Rendered
{
    juce::uint64 midiHash = 0, audioHash = 0;
    int events = 0;
    // What the envelopes and slopes went through, seen at the ends of blocks.
    std::array<std::set<int>, 4> envelopeStates;
    // Sticky per slope: set once IsRunning is seen true at any block end, and never cleared after
    // that.
    std::array<bool, 2> slopeRan {};
};

// Builds a fresh host and busy patch, then plays whole blocks while feeding each block the patch's
// notes, hashing the MIDI and the audio separately so that either can be checked on its own.
Rendered Render (busypatch::Mode mode, int blockSize, int numSamples)
{
    testhost::Host host (OlvarinAudioProcessor::Build::Instrument, busypatch::sampleRate, blockSize);
    auto& processor = *host.processor;
    busypatch::Build (processor, mode);

    Fnv midiHash, audioHash;
    Rendered rendered;

    // Plays whole blocks only, so the last block can run past numSamples: 144000 samples in blocks
    // of 509 make 283 blocks, which is 144047 samples.
    for (long long position = 0; position < numSamples; position += blockSize)
    {
        std::vector<testhost::MidiEvent> notes;
        juce::MidiBuffer noteBuffer;
        // Notes are asked for by absolute position and block length, so each block gets the ones
        // that fall inside it.
        busypatch::AddNotes (noteBuffer, position, blockSize);
        for (const auto m : noteBuffer)
            notes.push_back ({ m.samplePosition, m.getMessage() });

        const auto out = host.Process (blockSize, notes);

        for (const auto m : out)
        {
            // Each message is hashed with its absolute sample as an int64 before its bytes, so a
            // message moved by one sample changes the hash just as a changed byte does.
            midiHash.AddValue ((juce::int64) (position + m.samplePosition));
            midiHash.Add (m.data, (size_t) m.numBytes);
            ++rendered.events;
        }

        // Every channel's block is hashed as raw float bytes, so a difference in any bit, even the
        // sign of a zero, changes the audio hash.
        for (int ch = 0; ch < host.audio.getNumChannels(); ++ch)
            audioHash.Add (host.audio.getReadPointer (ch), sizeof (float) * (size_t) blockSize);

        // States are seen only at block ends, so a state entered and left within one block is
        // missed.
        for (size_t n = 0; n < 4; ++n)
            rendered.envelopeStates[n].insert (processor.envelopes[n]->GetState());
        for (size_t n = 0; n < 2; ++n)
            rendered.slopeRan[n] = rendered.slopeRan[n] || processor.delaySlopes[n]->IsRunning();
    }

    // Clears the global audio CV switch once the render is done, so a host built after this one
    // does not start with it on.
    audioCvOutputEnabled = false;
    rendered.midiHash = midiHash.hash;
    rendered.audioHash = audioHash.hash;
    return rendered;
}

struct GoldenCase
{
    busypatch::Mode mode;
    int blockSize;
    juce::uint64 midiHash, audioHash;
};

constexpr int renderedSamples = 3 * 48000;

TEST (GoldenOutput, BusyPatchPutsOutTheSameBytes)
{
    using busypatch::Mode;
    // One row per mode and block size, holding the MIDI hash and the audio hash expected of that
    // run.
    const GoldenCase cases[] = {
        { Mode::Controller7, 32, 0x488ad0be0156d6c1ull, 0xc438adc49dd5f325ull },
        { Mode::Controller7, 509, 0x3db4dedb3c14ff5cull, 0x3af22ded498c4405ull },
        { Mode::Controller7, 4096, 0x621ff5aa80410f21ull, 0x16a1ac84522a2325ull },
        { Mode::Controller14, 32, 0x7488e60730ed1ffdull, 0xc438adc49dd5f325ull },
        { Mode::Controller14, 4096, 0x5378d14d1ea7f7daull, 0x16a1ac84522a2325ull },
        { Mode::Nrpn, 32, 0x3269ea2a5c066ab9ull, 0xc438adc49dd5f325ull },
        { Mode::Nrpn, 4096, 0x6349127bb6d4a35eull, 0x16a1ac84522a2325ull },
        { Mode::SysEx, 32, 0x591f877cdbf0895bull, 0xc438adc49dd5f325ull },
        { Mode::SysEx, 4096, 0x9424c0e164400c78ull, 0x16a1ac84522a2325ull },
        { Mode::AudioCv, 32, 0x5a2c857fb624e8b4ull, 0x981cfdcab7f651f5ull },
        { Mode::AudioCv, 509, 0x7f71715110ae0eaeull, 0x7889700bbb81e9f1ull },
        { Mode::AudioCv, 4096, 0x7f71715110ae0eaeull, 0xfc8b34d4a477f1a1ull },
    };

    for (const auto& c : cases)
    {
        const auto rendered = Render (c.mode, c.blockSize, renderedSamples);
        SCOPED_TRACE (testing::Message() << "mode " << (int) c.mode << ", blocks of " << c.blockSize);
        EXPECT_GT (rendered.events, 0);
        // Both hashes are checked in one expectation; on failure the message prints the current
        // pair in the table's own row form.
        EXPECT_TRUE (rendered.midiHash == c.midiHash && rendered.audioHash == c.audioHash)
            << "now: { " << (int) c.mode << ", " << c.blockSize << std::hex << ", 0x" << rendered.midiHash
            << "ull, 0x" << rendered.audioHash << "ull }";
    }
}

TEST (GoldenOutput, BusyPatchKeepsEveryModuleWorking)
{
    // Blocks of 32 give the most block ends at which to catch each state.
    const auto rendered = Render (busypatch::Mode::Controller7, 32, renderedSamples);

    // Each envelope must have been seen in all five states at some block end; count on a set is
    // only ever 0 or 1.
    for (size_t n = 0; n < 4; ++n)
        for (int state : { EnvelopeGenerator::attack, EnvelopeGenerator::decay, EnvelopeGenerator::sustainStage,
                           EnvelopeGenerator::release, EnvelopeGenerator::idle })
            EXPECT_EQ (rendered.envelopeStates[n].count (state), 1u) << "EG" << n + 1 << " never in state " << state;

    EXPECT_TRUE (rendered.slopeRan[0]);
    EXPECT_TRUE (rendered.slopeRan[1]);
}

TEST (GoldenOutput, TwoRunsAreIdentical)
{
    // Two hosts built one after another in the same process must put out the same MIDI; a
    // difference means state outlives a host.
    const auto first = Render (busypatch::Mode::Controller14, 256, 48000);
    const auto second = Render (busypatch::Mode::Controller14, 256, 48000);
    EXPECT_EQ (first.midiHash, second.midiHash);
}
} // namespace
