// Host automation and the interface change the same module's parameters on two threads while the audio
// thread runs. Settings derived from several parameters (the envelope's decay step from decay time and
// sustain, a slope's step from time, curve and direction, an LFO's rate and cycle from a ratio or note
// value and the tempo) must end up as a fresh derivation from the parameters' final values, not a mix
// of old and new inputs.

#include "TestHost.h"

#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/LfoModule.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// Parameters written by both threads; switches whose change takes effect only at the next time change
// (Synced, SyncMode, Mode) are left alone.
const char* const racedNames[] = { "EG1:Attack", "EG1:Decay", "EG1:Sustain", "EG1:Release", "EG1:Curve",
                                   "EG2:Decay", "EG2:Sustain", "EG2:Curve",
                                   "DelaySlope1:Time", "DelaySlope1:CurveMode", "DelaySlope1:CurveDirection",
                                   "DelaySlope2:Time", "DelaySlope2:CurveMode", "DelaySlope2:CurveDirection",
                                   "LFO1:Rate", "LFO2:RatioNum", "LFO2:RatioDenum", "LFO3:Rate" };

void Prepare (testhost::Host& host)
{
    // LFO1 synced, LFO2 at a ratio, LFO3 free; EG1 and slope 1 synced to the tempo, the others free.
    host.Set ("LFO1:Mode", 1.0f);
    host.Set ("LFO2:Mode", 0.5f);
    host.Set ("LFO3:Mode", 0.0f);
}

TEST (TwoWriters, DerivedSettingsFollowTheFinalParameterValues)
{
    testhost::Host raced (OlvarinAudioProcessor::Build::Instrument, 48000.0, 64);
    Prepare (raced);
    auto& processor = *raced.processor;

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 64);
        juce::MidiBuffer midi;
        testhost::TestPlayHead playHead;

        for (int block = 0; ! stop.load(); ++block)
        {
            // The tempo moves too, so synced times and rates are converted again on the audio thread.
            playHead.bpm = block % 64 < 32 ? 120.0 : 97.0;
            processor.setPlayHead (&playHead);
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    });

    auto writer = [&] (int seed)
    {
        juce::Random random (seed);

        for (int i = 0; i < 20000; ++i)
            raced.Set (racedNames[random.nextInt ((int) std::size (racedNames))], random.nextFloat());
    };

    std::thread first (writer, 1), second (writer, 2);
    first.join();
    second.join();
    stop = true;
    audio.join();

    // One block at the test host's tempo takes the final settings.
    processor.setPlayHead (&raced.playHead);
    raced.Process (64);

    // A fresh processor given the final values, derived in one go by prepareToPlay.
    testhost::Host fresh (OlvarinAudioProcessor::Build::Instrument, 48000.0, 64);
    Prepare (fresh);
    for (const auto* name : racedNames)
        fresh.Set (name, processor.FindParameter (name)->getValue());
    fresh.processor->prepareToPlay (48000.0, 64);
    fresh.Process (64);

    for (size_t n = 0; n < 4; ++n)
        EXPECT_TRUE (processor.envelopes[n]->GetBlockSettings() == fresh.processor->envelopes[n]->GetBlockSettings())
            << "EG" << n + 1;
    for (size_t n = 0; n < 2; ++n)
        EXPECT_TRUE (processor.delaySlopes[n]->GetBlockSettings() == fresh.processor->delaySlopes[n]->GetBlockSettings())
            << "slope " << n + 1;
    // The cycle of every LFO; the rate in hertz only where it plays (free mode): the locked modes take
    // their phase from the position and the cycle, and their rate follows the tempo history.
    for (size_t n = 0; n < 3; ++n)
        EXPECT_EQ (processor.lfos[n]->GetRateSettings().cycleBars, fresh.processor->lfos[n]->GetRateSettings().cycleBars)
            << "LFO" << n + 1;
    EXPECT_EQ (processor.lfos[2]->GetRateSettings().hz, fresh.processor->lfos[2]->GetRateSettings().hz);
}

// Everything the modules derived at their last block from the time and rate knobs: the cycle of every
// LFO, and the rate in hertz of the free one (see above).
struct Derived
{
    std::array<EnvelopeGenerator::BlockSettings, 4> envelopes;
    std::array<DelaySlopeModule::BlockSettings, 2> slopes;
    std::array<double, 3> lfoCycles;
    double freeLfoHz;

    explicit Derived (const OlvarinAudioProcessor& p) : freeLfoHz (p.lfos[2]->GetRateSettings().hz)
    {
        for (size_t n = 0; n < 4; ++n)
            envelopes[n] = p.envelopes[n]->GetBlockSettings();
        for (size_t n = 0; n < 2; ++n)
            slopes[n] = p.delaySlopes[n]->GetBlockSettings();
        for (size_t n = 0; n < 3; ++n)
            lfoCycles[n] = p.lfos[n]->GetRateSettings().cycleBars;
    }

    bool operator== (const Derived& o) const
    {
        return envelopes == o.envelopes && slopes == o.slopes && lfoCycles == o.lfoCycles && freeLfoHz == o.freeLfoHz;
    }
};

// prepareToPlay (which a host may call on a thread of its own) and every tempo change convert the time
// knobs again while the interface may be turning them. A conversion that read a knob before its turn
// must not be stored over the turn's own: the modules end up with what the final values give.
TEST (TwoWriters, KnobsTurnedWhileTheTimesAreConvertedAgainKeepTheirTurn)
{
    const char* const knobs[] = { "EG1:Attack", "EG1:Decay", "EG1:Release", "EG2:Attack", "EG2:Decay", "EG2:Release",
                                  "DelaySlope1:Time", "DelaySlope2:Time", "LFO1:Rate", "LFO3:Rate" };

    struct Case
    {
        const char* name;
        // One round of conversions on the other thread; it leaves the tempo at the test host's.
        std::function<void (testhost::Host&)> convert;
    };

    const Case cases[] = {
        { "the host prepares again", [] (testhost::Host& host)
          { host.processor->prepareToPlay (host.sampleRate, host.blockSize); } },
        { "the tempo changes", [] (testhost::Host& host)
          {
              juce::AudioBuffer<float> buffer (host.processor->getTotalNumOutputChannels(), host.blockSize);
              juce::MidiBuffer midi;
              testhost::TestPlayHead playHead;
              host.processor->setPlayHead (&playHead);

              for (const double bpm : { 90.0, host.playHead.bpm })
              {
                  playHead.bpm = bpm;
                  host.processor->processBlock (buffer, midi);
              }

              host.processor->setPlayHead (&host.playHead);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testhost::Host host (OlvarinAudioProcessor::Build::Instrument, 48000.0, 64);
        Prepare (host);
        host.Set ("EG2:Synced", 1.0f);
        host.Set ("DelaySlope2:SyncMode", 1.0f);
        // The modes and switches take effect with the next conversion.
        host.processor->prepareToPlay (host.sampleRate, host.blockSize);

        // The other thread converts over and over while `converting` holds.
        std::atomic<bool> converting { false }, idle { true }, done { false };
        std::thread other ([&]
        {
            while (! done.load())
            {
                idle = ! converting.load();

                if (idle)
                    std::this_thread::yield();
                else
                    c.convert (host);
            }
        });

        juce::Random random (5);
        int stale = 0;

        for (int burst = 0; burst < 200 && stale == 0; ++burst)
        {
            converting = true;
            while (idle.load())
                std::this_thread::yield();

            for (int i = 0; i < 200; ++i)
                host.Set (knobs[random.nextInt ((int) std::size (knobs))], random.nextFloat());

            converting = false;
            while (! idle.load())
                std::this_thread::yield();

            // What the modules took, against a conversion of the final values alone.
            host.Process (64);
            const Derived taken (*host.processor);
            host.processor->prepareToPlay (host.sampleRate, host.blockSize);
            host.Process (64);
            stale += taken == Derived (*host.processor) ? 0 : 1;
        }

        done = true;
        other.join();
        EXPECT_EQ (stale, 0);
    }
}
} // namespace
