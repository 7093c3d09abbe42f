#include "TestHost.h"

#include "engine/DelaySlopeModule.h"

#include <cmath>

// Delay slopes driven through the processor. At 25600 Hz a free Time knob of t / (60 x 25600), taken in
// single precision, gives exactly t samples.
namespace
{
constexpr double rate = 25600.0;
constexpr double ratio = DelaySlopeModule::curveRatio;

float FreeTimeKnob (double samples) { return (float) (samples / (60.0 * rate)); }

struct SlopeHost : testhost::Host
{
    SlopeHost() : testhost::Host (OlvarinAudioProcessor::Build::Instrument, rate, 512) {}

    DelaySlopeModule& slope() { return *processor->delaySlope1; }

    void Configure (bool linear, bool down, double samples)
    {
        Set ("DelaySlope1:SyncMode", 0.0f);
        Set ("DelaySlope1:CurveMode", linear ? 0.0f : 1.0f);
        Set ("DelaySlope1:CurveDirection", down ? 1.0f : 0.0f);
        Set ("DelaySlope1:Time", FreeTimeKnob (samples));
    }

    // Steps until the ramp stops; returns the number of steps, or -1 after limit steps.
    int StepsToEnd (int alreadyDone, int limit)
    {
        for (int steps = alreadyDone; steps <= limit; ++steps)
        {
            if (! slope().IsRunning())
                return steps;
            Process (1);
        }
        return -1;
    }
};
} // namespace

TEST (DelaySlope, RampsEndAfterTheirTimeAndFollowTheirCurve)
{
    // value + r = r x m^n rising, (1 + r) x m^n falling: both pass sqrt (r (1 + r)) - r halfway.
    const double halfway = std::sqrt (ratio * (1.0 + ratio)) - ratio;

    const struct { bool linear, down; double samples; int steps; double atHalf; } cases[] = {
        { false, false, 100.0, 100, halfway },
        { false, true, 100.0, 100, halfway },
        { false, false, 44100.0, 44100, halfway },
        { false, true, 44100.0, 44100, halfway },
        // single-precision accumulation of 1/t needs one more step than t
        { true, false, 100.0, 101, 0.5 },
        { true, true, 100.0, 101, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.linear ? "linear " : "exponential ") << (c.down ? "falling " : "rising ")
                                         << c.samples);
        SlopeHost host;
        host.Configure (c.linear, c.down, c.samples);

        host.Process (1, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
        host.Process ((int) c.samples / 2 - 1);
        EXPECT_NEAR (host.slope().GetOutput(), c.atHalf, 1e-4);

        EXPECT_EQ (host.StepsToEnd ((int) c.samples / 2, c.steps + 200), c.steps);
        EXPECT_EQ (host.slope().GetOutput(), c.down ? 0.0f : 1.0f);

        // It holds its end value until the next note.
        host.Process (100);
        EXPECT_EQ (host.slope().GetOutput(), c.down ? 0.0f : 1.0f);
    }
}

TEST (DelaySlope, DefaultSlopeOneIsASyncedLinearRiseOfHalfABar)
{
    // Time 0.68 synced: 1 - 0.68 = 0.32 is "1/2", one second at 120 bpm in 4/4.
    SlopeHost host;
    host.Process (1);
    host.Process (12800, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
    EXPECT_NEAR (host.slope().GetOutput(), 0.5f, 1e-3);
    EXPECT_TRUE (host.slope().IsRunning());

    // At 60 bpm the same note value lasts two seconds; the ramp goes on from where it is.
    host.playHead.bpm = 60.0;
    host.Process (12800);
    EXPECT_NEAR (host.slope().GetOutput(), 0.75f, 1e-3);
}

TEST (DelaySlope, DirectionChangeWhileStoppedOrRunning)
{
    SlopeHost host;
    host.Configure (true, false, 100.0);

    // While stopped only the next start value changes.
    host.Set ("DelaySlope1:CurveDirection", 1.0f);
    EXPECT_EQ (host.slope().GetOutput(), 0.0f);
    host.Process (30, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
    EXPECT_NEAR (host.slope().GetOutput(), 0.7f, 1e-5);

    // While running the ramp turns round where it is.
    host.Set ("DelaySlope1:CurveDirection", 0.0f);
    host.Process (20);
    EXPECT_NEAR (host.slope().GetOutput(), 0.9f, 1e-5);
    EXPECT_TRUE (host.slope().IsRunning());
}

TEST (DelaySlope, EveryAcceptedNoteOnRestartsTheRampWhileTransportStopHoldsIt)
{
    SlopeHost host;
    host.Configure (true, false, 100.0);
    host.Process (40, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
    ASSERT_NEAR (host.slope().GetOutput(), 0.4f, 1e-5);

    // A second note while the first is held is ignored.
    host.Process (10, { { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) } });
    EXPECT_NEAR (host.slope().GetOutput(), 0.5f, 1e-5);

    // Stopped blocks neither advance nor reset the ramp (the stop releases the note).
    host.playHead.playing = false;
    host.Process (64);
    EXPECT_NEAR (host.slope().GetOutput(), 0.5f, 1e-5);
    EXPECT_TRUE (host.slope().IsRunning());

    host.playHead.playing = true;
    host.Process (10, { { 0, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90) } });
    EXPECT_NEAR (host.slope().GetOutput(), 0.1f, 1e-5);
}

TEST (DelaySlope, ZeroTimeJumpsToTheEndValue)
{
    // Slope 2's defaults: free time 0, exponential, falling.
    {
        SlopeHost host;
        host.Process (1, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
        EXPECT_EQ (host.processor->delaySlope2->GetOutput(), 0.0f);
        EXPECT_FALSE (host.processor->delaySlope2->IsRunning());
        host.Process (1000);
        EXPECT_EQ (host.processor->delaySlope2->GetOutput(), 0.0f);
    }

    // Synced knob at either end is zero seconds too; a rising slope lands on 1.
    for (const float knob : { 0.0f, 1.0f })
    {
        SlopeHost host;
        host.Set ("DelaySlope1:Time", knob);
        host.Process (1, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
        EXPECT_EQ (host.slope().GetOutput(), 1.0f);
        EXPECT_FALSE (host.slope().IsRunning());
    }
}

TEST (DelaySlope, TimeSetToZeroStopsARunningRampWhereItIs)
{
    SlopeHost host;
    host.Configure (true, false, 100.0);
    host.Process (25, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });

    host.Set ("DelaySlope1:Time", 0.0f);
    host.Process (100);
    EXPECT_FALSE (host.slope().IsRunning());
    EXPECT_NEAR (host.slope().GetOutput(), 0.25f, 1e-5);
}

TEST (DelaySlope, NeverTimedSlopeStaysBounded)
{
    // A slope that never had a time set: a start must not run on undefined coefficients.
    DelaySlopeModule slope;
    slope.BeginBlock();
    slope.Start();
    for (int i = 0; i < 1000; ++i)
        slope.ProcessSample();
    EXPECT_EQ (slope.GetOutput(), 1.0f);

    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), -50.0 })
    {
        DelaySlopeModule s;
        s.SetLinear (1);
        s.SetTimeSamples (bad);
        s.BeginBlock();
        s.Start();
        s.ProcessSample();
        EXPECT_EQ (s.GetOutput(), 1.0f);
        EXPECT_FALSE (s.IsRunning());
    }
}

TEST (DelaySlope, TimesFarBelowOneSampleEndAtTheFirstStep)
{
    // Knob values a host's automation can reach just above 0: a fraction of a sample, down to the
    // smallest float.
    for (const float knob : { 1.0e-7f, 1.0e-9f, 1.0e-20f, std::numeric_limits<float>::denorm_min() })
        for (const bool linear : { false, true })
            for (const bool down : { false, true })
            {
                SCOPED_TRACE (testing::Message() << "knob " << knob << (linear ? " linear" : " exponential")
                                                 << (down ? " falling" : " rising"));
                SlopeHost host;
                host.Set ("DelaySlope1:SyncMode", 0.0f);
                host.Set ("DelaySlope1:CurveMode", linear ? 0.0f : 1.0f);
                host.Set ("DelaySlope1:CurveDirection", down ? 1.0f : 0.0f);
                host.Set ("DelaySlope1:Time", knob);

                host.Process (1, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) } });
                EXPECT_EQ (host.slope().GetOutput(), down ? 0.0f : 1.0f);
                EXPECT_FALSE (host.slope().IsRunning());
            }
}
