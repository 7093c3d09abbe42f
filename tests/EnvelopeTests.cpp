#include "TestHost.h"

#include "engine/EnvelopeGenerator.h"
#include "engine/GenericParameter.h"
#include "engine/MidiInModule.h"

#include <cmath>
#include <limits>

// Envelope 1 driven through the processor. At 25600 Hz a free time knob of t / (60 x 25600), taken in
// single precision, gives exactly t samples, so step counts can be stated exactly.
namespace
{
constexpr double rate = 25600.0;

float FreeTimeKnob (double samples) { return (float) (samples / (60.0 * rate)); }

struct EnvelopeHost : testhost::Host
{
    EnvelopeHost() : testhost::Host (OlvarinAudioProcessor::Build::Instrument, rate, 512) {}

    EnvelopeGenerator& eg() { return *processor->eg1; }

    // Free times in samples; the curve switch first so that the times are computed for it.
    void Configure (bool linear, double attack, double decay, float sustain, double release)
    {
        Set ("EG1:Synced", 0.0f);
        Set ("EG1:Curve", linear ? 0.0f : 1.0f);
        Set ("EG1:Attack", FreeTimeKnob (attack));
        Set ("EG1:Decay", FreeTimeKnob (decay));
        Set ("EG1:Sustain", sustain);
        Set ("EG1:Release", FreeTimeKnob (release));
    }

    void NoteOn (int samples) { Process (samples, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }); }
    void NoteOff (int samples) { Process (samples, { { 0, juce::MidiMessage::noteOff (1, 60) } }); }
};

using State = EnvelopeGenerator::State;
} // namespace

TEST (Envelope, ExponentialSegmentsEndOnTimeAndCurveAsTheRatiosSay)
{
    EnvelopeHost host;
    host.Configure (false, 100.0, 100.0, 0.0f, 100.0);

    // Attack 1.3 x (1 - coef^n) with coef^100 = 0.3 / 1.3: halfway at 1.3 x (1 - sqrt (0.3 / 1.3)).
    host.NoteOn (50);
    EXPECT_NEAR (host.eg().GetOutput(), 1.3 * (1.0 - std::sqrt (0.3 / 1.3)), 1e-5);
    host.Process (49);
    EXPECT_LT (host.eg().GetOutput(), 1.0f);
    EXPECT_EQ (host.eg().GetState(), State::attack);
    host.Process (1);
    EXPECT_EQ (host.eg().GetOutput(), 1.0f);
    EXPECT_EQ (host.eg().GetState(), State::decay);

    // Decay towards sustain - 0.001 reaches a sustain of 0 within its 100 steps and holds it.
    host.Process (100);
    EXPECT_EQ (host.eg().GetState(), State::sustainStage);
    EXPECT_EQ (host.eg().GetOutput(), 0.0f);
    host.Process (10);
    EXPECT_EQ (host.eg().GetOutput(), 0.0f);
}

TEST (Envelope, ExponentialDecayAndReleaseHalfwayLevels)
{
    EnvelopeHost host;
    host.Configure (false, 0.0, 100.0, 0.5f, 100.0);

    // Decay: level - (s - 0.001) = (1.001 - s) x coef^n, coef^100 = 0.001 / 1.001.
    const double halfway = std::sqrt (0.001 / 1.001);
    host.NoteOn (1 + 50);
    EXPECT_NEAR (host.eg().GetOutput(), 0.501 * halfway + 0.499, 1e-5);
    host.Process (60);
    EXPECT_EQ (host.eg().GetState(), State::sustainStage);
    EXPECT_EQ (host.eg().GetOutput(), 0.5f);

    // Release from 0.5: level + 0.001 = 0.501 x coef^n.
    host.NoteOff (50);
    EXPECT_NEAR (host.eg().GetOutput(), 0.501 * halfway - 0.001, 1e-5);
    host.Process (50);
    EXPECT_EQ (host.eg().GetState(), State::idle);
    EXPECT_EQ (host.eg().GetOutput(), 0.0f);
    EXPECT_EQ (host.eg().GetInvertedOutput(), 0.0f);
}

TEST (Envelope, LinearSegmentsMoveByOneOverTimePerStep)
{
    EnvelopeHost host;
    host.Configure (true, 50.0, 100.0, 0.5f, 200.0);
    host.NoteOn (25);
    EXPECT_NEAR (host.eg().GetOutput(), 0.5f, 1e-6);
    EXPECT_EQ (host.eg().GetState(), State::attack);

    // A one-step attack lands exactly on 1; the decay then falls 0.01 per step down to the sustain
    // level whatever that level is: 50 steps leave 0.50000006, the 51st ends the decay.
    host.Set ("EG1:Attack", 0.0f);
    host.NoteOff (1);
    host.NoteOn (1);
    ASSERT_EQ (host.eg().GetOutput(), 1.0f);
    host.Process (50);
    EXPECT_EQ (host.eg().GetState(), State::decay);
    EXPECT_NEAR (host.eg().GetOutput(), 0.5f, 1e-6);
    host.Process (1);
    EXPECT_EQ (host.eg().GetState(), State::sustainStage);
    EXPECT_EQ (host.eg().GetOutput(), 0.5f);

    // The release falls by 1/200 per step from the level it starts at.
    host.NoteOff (40);
    EXPECT_NEAR (host.eg().GetOutput(), 0.5f - 40.0f / 200.0f, 1e-5);
    EXPECT_EQ (host.eg().GetInvertedOutput(), -host.eg().GetOutput());
}

TEST (Envelope, ZeroTimesAndFullSustainTakeOneStep)
{
    for (const bool linear : { true, false })
    {
        SCOPED_TRACE (linear ? "linear" : "exponential");
        EnvelopeHost host;
        host.Configure (linear, 0.0, 100.0, 1.0f, 0.0);

        host.NoteOn (1);
        EXPECT_EQ (host.eg().GetOutput(), 1.0f);
        EXPECT_EQ (host.eg().GetState(), State::decay);

        // A sustain of 1 ends the decay at its first step.
        host.Process (1);
        EXPECT_EQ (host.eg().GetState(), State::sustainStage);
        EXPECT_EQ (host.eg().GetOutput(), 1.0f);

        host.NoteOff (1);
        EXPECT_EQ (host.eg().GetState(), State::idle);
        EXPECT_EQ (host.eg().GetOutput(), 0.0f);
    }
}

TEST (Envelope, NoteOffInAttackReleasesFromThereAndNoteOnResumesFromThere)
{
    EnvelopeHost host;
    host.Configure (true, 100.0, 100.0, 0.5f, 100.0);

    host.NoteOn (40);
    host.NoteOff (10);
    EXPECT_EQ (host.eg().GetState(), State::release);
    EXPECT_NEAR (host.eg().GetOutput(), 0.30f, 1e-5);

    // No jump to 0: the attack climbs on from the released level.
    host.NoteOn (10);
    EXPECT_EQ (host.eg().GetState(), State::attack);
    EXPECT_NEAR (host.eg().GetOutput(), 0.40f, 1e-5);
}

TEST (Envelope, SustainChangeTakesEffectAtOnce)
{
    for (const bool linear : { true, false })
    {
        EnvelopeHost host;
        host.Configure (linear, 0.0, 10.0, 0.5f, 10.0);
        host.NoteOn (50);
        ASSERT_EQ (host.eg().GetState(), State::sustainStage);

        host.Set ("EG1:Sustain", 0.25f);
        host.Process (1);
        EXPECT_EQ (host.eg().GetOutput(), 0.25f);
    }
}

TEST (Envelope, StoppedTransportReleasesTheHeldNoteAndFreezesTheLevel)
{
    EnvelopeHost host;
    host.Configure (true, 100.0, 100.0, 0.5f, 100.0);
    host.NoteOn (30);

    host.playHead.playing = false;
    host.Process (64);
    EXPECT_EQ (host.eg().GetState(), State::release);
    EXPECT_NEAR (host.eg().GetOutput(), 0.30f, 1e-5);
    EXPECT_FALSE (host.processor->midiIn->HasHeldNote());

    host.playHead.playing = true;
    host.Process (10);
    EXPECT_NEAR (host.eg().GetOutput(), 0.20f, 1e-5);
}

// Synced times: 1 - knob picks the note value, so a knob of 0.56 (1 - 0.56 = 0.44) is "1/4" and 0.68
// (0.32) is "1/2"; a bar is denominator x 60 / tempo seconds.
TEST (Envelope, SyncedTimesFollowTheNoteValueTempoAndDenominator)
{
    const struct
    {
        float syncedKnob, attackKnob;
        double bpm;
        int denominator;
        double attackSamples;
    } cases[] = {
        { 1.0f, 0.56f, 120.0, 4, 0.5 * rate },     // a quarter of a 2 s bar
        { 1.0f, 0.68f, 120.0, 4, 1.0 * rate },     // half a bar
        { 1.0f, 0.56f, 60.0, 4, 1.0 * rate },
        { 1.0f, 0.56f, 120.0, 8, 1.0 * rate },     // 6/8: a bar of 8 beats
        { 1.0f, 1.0f, 120.0, 4, 1.0 },             // both ends of the knob are zero seconds: one step
        { 1.0f, 0.0f, 120.0, 4, 1.0 },
        // Synced counts by the integer rule: 0.3 rounds to off, so the knob is a free time.
        { 0.3f, 0.001f, 120.0, 4, (double) (0.001f * 60.0f) * rate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "synced " << c.syncedKnob << " knob " << c.attackKnob << " at "
                                         << c.bpm << "/" << c.denominator);
        EnvelopeHost host;
        host.playHead.bpm = c.bpm;
        host.playHead.denominator = c.denominator;
        host.Process (1);   // the first block's tempo check
        host.Set ("EG1:Synced", c.syncedKnob);
        host.Set ("EG1:Attack", c.attackKnob);
        EXPECT_NEAR (host.eg().GetAttackSamples(), c.attackSamples, 1e-6 * c.attackSamples);
    }
}

TEST (Envelope, TempoChangeRetimesASyncedAttackInFlight)
{
    EnvelopeHost host;
    host.Set ("EG1:Curve", 0.0f);    // linear
    host.Set ("EG1:Synced", 1.0f);
    host.Set ("EG1:Attack", 0.56f);  // "1/4": 12800 samples at 120 bpm
    host.NoteOn (6400);
    EXPECT_NEAR (host.eg().GetOutput(), 0.5f, 1e-3);

    // At 60 bpm the quarter lasts 25600 samples: the slope halves from where the attack is.
    host.playHead.bpm = 60.0;
    host.Process (6400);
    EXPECT_NEAR (host.eg().GetOutput(), 0.75f, 1e-3);
    EXPECT_EQ (host.eg().GetState(), State::attack);
}

TEST (Envelope, NonNumberTimeIsOneStep)
{
    for (const bool linear : { true, false })
    {
        EnvelopeGenerator eg;
        eg.SetLinear (linear ? 1 : 0);
        eg.SetAttackSamples (std::numeric_limits<double>::quiet_NaN());
        eg.SetDecaySamples (std::numeric_limits<double>::quiet_NaN());
        EXPECT_EQ (eg.GetAttackSamples(), 1.0);
        EXPECT_EQ (eg.GetDecaySamples(), 1.0);

        eg.SetSustain (0.5f);
        eg.BeginBlock();
        eg.NoteOn();
        eg.ProcessSample();
        EXPECT_EQ (eg.GetOutput(), 1.0f);
        eg.ProcessSample();
        EXPECT_EQ (eg.GetOutput(), 0.5f);
    }
}

TEST (Envelope, TinyLevelsAreFlushedToZero)
{
    // A sustain knob at a denormal level must not put denormals into every module that reads the
    // envelope.
    EnvelopeHost host;
    host.Configure (true, 0.0, 0.0, 1.0e-39f, 100.0);
    host.NoteOn (4);
    EXPECT_EQ (host.eg().GetState(), State::sustainStage);
    EXPECT_EQ (std::fpclassify (host.eg().GetOutput()), FP_ZERO);
    EXPECT_EQ (std::fpclassify (host.eg().GetInvertedOutput()), FP_ZERO);
}

// A decay of seconds aims at a point only 0.001 below the sustain level: near its end a step moves the
// level by less than half the spacing of floats there. Rounded back onto the level, the step would
// leave the envelope short of its sustain level and in its decay for good.
TEST (Envelope, LongExponentialDecaysReachTheirSustainLevel)
{
    const struct { double seconds; float sustain; } cases[] = {
        { 20.0, 0.7f },
        { 60.0, 0.3f },
        { 60.0, 0.99f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.seconds << " s onto " << c.sustain);
        EnvelopeHost host;
        host.Configure (false, 0.0, c.seconds * rate, c.sustain, 100.0);
        host.NoteOn (1);

        for (double done = 1.0; done < c.seconds * rate; done += 512.0)
            host.Process (512);

        EXPECT_EQ (host.eg().GetState(), State::sustainStage);
        EXPECT_EQ (host.eg().GetOutput(), c.sustain);
    }
}
