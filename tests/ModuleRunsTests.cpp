// The patch run module by module over stretches between events must put out exactly what the walk
// sample by sample puts out, whatever the routes: a module reading one before it in the walk (same
// sample), one after it (one sample back), the MIDI input's values and the hosted sequencer's outputs.
// Routes that form a loop are refused and walked sample by sample.

#include "tests/BusyPatch.h"
#include "TestHost.h"

#include "engine/LfoModule.h"
#include "engine/MidiInModule.h"
#include "engine/ModuleRuns.h"
#include "engine/ModuleTable.h"
#include "engine/ScopeBuffer.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Routes = std::vector<std::pair<int, int>>;  // route, source
using RouteChanges = std::vector<std::pair<int, Routes>>;  // before which block, the routes set then

struct Output
{
    std::vector<juce::int64> midi;  // position, then the bytes, message by message
    std::vector<float> audio;
    std::vector<float> scope;

    bool operator== (const Output& o) const
    {
        // Bitwise for the audio and the scope: NaN never appears there, and -0 must stay -0.
        return midi == o.midi && audio.size() == o.audio.size() && scope.size() == o.scope.size()
            && std::memcmp (audio.data(), o.audio.data(), audio.size() * sizeof (float)) == 0
            && std::memcmp (scope.data(), o.scope.data(), scope.size() * sizeof (float)) == 0;
    }
};

// Blocks of random sizes (1 sample among them) with notes and controllers at random samples, some with
// the transport stopped; the same seed gives the same blocks.
Output Render (const Routes& routes, busypatch::Mode mode, int msgRate, juce::int64 seed, bool sampleBySample,
               const RouteChanges& changes = {})
{
    testhost::Host host (OlvarinAudioProcessor::Build::Instrument, busypatch::sampleRate, 700);
    auto& processor = *host.processor;
    busypatch::Build (processor, mode);
    processor.midiOutManager->SetMsgRate (msgRate);
    processor.midiIn->SetCcNumber (1, 0);
    processor.midiIn->SetCcNumber (74, 1);

    for (const auto& [route, source] : routes)
        busypatch::SetRoute (processor, route, source);

    processor.WalkSampleBySample (sampleBySample);
    juce::Random random (seed);
    Output out;
    long long position = 0;

    for (int block = 0; block < 80; ++block)
    {
        for (const auto& [before, changed] : changes)
            if (before == block)
                for (const auto& [route, source] : changed)
                    busypatch::SetRoute (processor, route, source);

        const int size = block % 9 == 4 ? 1 : 1 + random.nextInt (700);
        host.playHead.playing = block % 23 != 11;

        std::vector<testhost::MidiEvent> events;
        for (int n = random.nextInt (4); --n >= 0;)
        {
            const int at = random.nextInt (size);
            const auto velocity = (juce::uint8) (1 + random.nextInt (127));
            switch (random.nextInt (3))
            {
                case 0:  events.push_back ({ at, juce::MidiMessage::noteOn (1, 60 + random.nextInt (3), velocity) }); break;
                case 1:  events.push_back ({ at, juce::MidiMessage::noteOff (1, 60 + random.nextInt (3)) }); break;
                default: events.push_back ({ at, juce::MidiMessage::controllerEvent (1, random.nextBool() ? 1 : 74, random.nextInt (128)) }); break;
            }
        }
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });

        for (const auto m : host.Process (size, events))
        {
            out.midi.push_back (position + m.samplePosition);
            out.midi.insert (out.midi.end(), m.data, m.data + m.numBytes);
        }

        for (int ch = 0; ch < host.audio.getNumChannels(); ++ch)
            out.audio.insert (out.audio.end(), host.audio.getReadPointer (ch), host.audio.getReadPointer (ch) + size);

        position += size;
    }

    for (const auto& scope : processor.scopeBuffers)
    {
        for (int i = 0; i < scope->size; ++i)
            out.scope.push_back (scope->GetPoint (i));
        out.scope.push_back ((float) scope->GetWriteIndex());
        out.scope.push_back ((float) scope->decimationCounter);
    }

    audioCvOutputEnabled = false;
    return out;
}

// Every source that names an output: envelopes, slopes, LFOs, VCAs, the MIDI input, the crossfader, the
// hosted sequencer.
Routes RandomRoutes (juce::Random& random)
{
    static const int sources[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26 };
    Routes routes;
    for (int route = 1; route < OlvarinAudioProcessor::numRoutes; ++route)
        routes.push_back ({ route, sources[random.nextInt ((int) std::size (sources))] });
    return routes;
}

// Routes without a loop: the busy patch's own, reads of modules after the reader in the walk, and a
// chain through every LFO and VCA into the crossfader.
const Routes busyRoutes {};
// LFO1 reads VCA4, LFO3 reads VCA2, VCA1 reads VCA3 and VCA4 the crossfader: all later in the walk.
const Routes readsBackwards { { 2, 20 }, { 6, 18 }, { 7, 19 }, { 19, 17 }, { 20, 13 }, { 21, 22 } };
const Routes chains { { 2, 13 }, { 4, 15 }, { 7, 11 }, { 8, 21 }, { 9, 23 }, { 10, 17 }, { 13, 18 }, { 16, 19 },
                      { 19, 20 }, { 20, 25 }, { 21, 9 } };
} // namespace

TEST (ModuleRuns, StretchesPutOutWhatTheWalkSampleBySampleDoes)
{
    struct Case
    {
        const char* name;
        Routes routes;
        busypatch::Mode mode;
        int msgRate;
    };

    std::vector<Case> cases { { "busy patch, 7-bit", busyRoutes, busypatch::Mode::Controller7, 64 },
                              { "busy patch, audio CV", busyRoutes, busypatch::Mode::AudioCv, 64 },
                              { "reads of later modules, 14-bit, the fastest rate", readsBackwards, busypatch::Mode::Controller14, 500 },
                              { "chains, SysEx, the slowest rate", chains, busypatch::Mode::SysEx, 7 },
                              { "chains, NRPN", chains, busypatch::Mode::Nrpn, 333 } };

    juce::Random random (2024);
    for (int n = 0; n < 24; ++n)
        cases.push_back ({ "random routes", RandomRoutes (random), (busypatch::Mode) (n % 5), 7 + random.nextInt (494) });

    for (size_t c = 0; c < cases.size(); ++c)
    {
        const auto& test = cases[c];
        SCOPED_TRACE (testing::Message() << "case " << c << ": " << test.name);
        const auto stretches = Render (test.routes, test.mode, test.msgRate, (juce::int64) c + 1, false);
        const auto reference = Render (test.routes, test.mode, test.msgRate, (juce::int64) c + 1, true);
        EXPECT_FALSE (reference.midi.empty() && test.mode != busypatch::Mode::AudioCv);
        EXPECT_TRUE (stretches == reference);
    }
}

// Routes set between two blocks while the patch plays take effect in the next block, just as in the
// walk sample by sample: the plan is made again for them, whichever input of whichever module changed.
TEST (ModuleRuns, RoutesChangedWhileThePatchPlaysArePlannedForTheNextBlock)
{
    const struct
    {
        const char* name;
        RouteChanges changes;
        Routes routes = chains;
    } cases[] = {
        { "a VCA's control disconnected, then connected to another source",
          { { 5, { { 9, 0 } } }, { 20, { { 9, 24 } } }, { 40, { { 9, 1 } } } } },
        { "a VCA's sources moved and swapped", { { 3, { { 10, 13 }, { 11, 3 } } }, { 7, { { 10, 3 }, { 11, 13 } } } } },
        { "the crossfader's inputs moved, VCA4 reading it", { { 6, { { 19, 5 }, { 20, 0 } } }, { 30, { { 21, 11 } } } },
          { { 2, 13 }, { 4, 15 }, { 7, 11 }, { 8, 21 }, { 17, 24 } } },
        { "an LFO's FM input connected and disconnected", { { 4, { { 2, 17 } } }, { 25, { { 2, 0 } } } } },
        { "to later modules and back", { { 8, readsBackwards }, { 50, { { 2, 0 }, { 6, 1 }, { 7, 2 }, { 19, 0 }, { 20, 0 }, { 21, 0 } } } } },
        { "a loop made and removed", { { 9, { { 10, 18 }, { 13, 17 } } }, { 15, { { 10, 1 } } } } },
        { "changed while stopped", { { 11, { { 9, 20 }, { 10, 0 } } }, { 12, { { 14, 4 } } } } },
        { "changed and changed back before the same block", { { 10, { { 9, 0 }, { 9, 24 }, { 9, 0 } } } } },
    };

    for (size_t c = 0; c < std::size (cases); ++c)
    {
        const auto& test = cases[c];
        SCOPED_TRACE (test.name);
        const auto stretches = Render (test.routes, busypatch::Mode::Controller7, 250, (juce::int64) c + 100, false, test.changes);
        const auto reference = Render (test.routes, busypatch::Mode::Controller7, 250, (juce::int64) c + 100, true, test.changes);
        EXPECT_FALSE (reference.midi.empty());
        EXPECT_TRUE (stretches == reference);
    }
}

TEST (ModuleRuns, PlansRoutesWithoutLoopsAndRefusesLoops)
{
    const struct
    {
        const char* name;
        Routes routes;
        bool runs;
    } cases[] = {
        { "the busy patch (LFO1 reads LFO3, VCA4 reads the crossfader)", busyRoutes, true },
        { "reads of later modules", readsBackwards, true },
        { "chains", chains, true },
        { "a VCA reads itself", { { 9, 17 } }, false },
        { "an LFO bent by itself", { { 2, 11 } }, false },
        { "an LFO and a VCA read each other", { { 2, 17 }, { 7, 11 } }, false },
        { "two VCAs read each other", { { 10, 18 }, { 13, 17 } }, false },
        { "the crossfader and a VCA read each other", { { 16, 24 }, { 19, 20 } }, false },
        { "the loop is removed again", { { 2, 17 }, { 7, 11 }, { 2, 1 } }, true },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        testhost::Host host;
        auto& processor = *host.processor;
        busypatch::Build (processor, busypatch::Mode::Controller7);
        for (const auto& [route, source] : test.routes)
            busypatch::SetRoute (processor, route, source);

        for (auto* lfo : processor.lfos)
            lfo->BeginBlock();
        for (auto* vca : processor.vcas)
            vca->BeginBlock();
        processor.xfade->BeginBlock();

        ModuleRuns runs;
        runs.SetModules (*processor.moduleTable);
        EXPECT_EQ (runs.Plan(), test.runs);
    }
}

TEST (ScopeBuffer, PushingAStretchStoresWhatPushingEachSampleStores)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float spans[] = { -1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 3.0f, 7.25f, 200.0f, nan, 3.0e9f };
    const int lengths[] = { 1, 2, 3, 7, 64, 5, 1, 33 };
    // The same pair of rings through every span in turn, as a new sample rate changes it while the
    // scope runs: each stretch must follow the span it is pushed at.
    ScopeBuffer bySampleThroughAll (16), byStretchThroughAll (16);

    for (const bool throughAll : { false, true })
    for (const float samplesPerPoint : spans)
    {
        SCOPED_TRACE (samplesPerPoint);
        SCOPED_TRACE (throughAll ? "one pair of rings through every span" : "fresh rings");
        ScopeBuffer freshBySample (16), freshByStretch (16);
        ScopeBuffer& bySample = throughAll ? bySampleThroughAll : freshBySample;
        ScopeBuffer& byStretch = throughAll ? byStretchThroughAll : freshByStretch;
        bySample.samplesPerPoint = byStretch.samplesPerPoint = samplesPerPoint;
        float value = 0.0f;

        for (int round = 0; round < 20; ++round)
        {
            for (const int length : lengths)
            {
                std::vector<float> values ((size_t) length);
                for (auto& v : values)
                    bySample.Push (v = (value += 1.0f));
                byStretch.PushRun (values.data(), length);

                ASSERT_EQ (byStretch.GetWriteIndex(), bySample.GetWriteIndex());
                if (! (samplesPerPoint >= 1.0e9f) && ! std::isnan (samplesPerPoint))
                {
                    ASSERT_EQ (byStretch.decimationCounter, bySample.decimationCounter);
                }
                for (int i = 0; i < 16; ++i)
                    ASSERT_EQ (byStretch.GetPoint (i), bySample.GetPoint (i));
            }
        }
    }
}
