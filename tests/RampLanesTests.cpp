#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/RampLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

// Slopes and envelopes stepped side by side put out what each puts out stepping alone, to the bit, with
// ramps ending in the same sample, at a stretch's last sample, after one step, and never.
namespace
{
struct EnvelopeCase
{
    bool linear;
    double attack, decay;
    float sustain;
    double release;
};

struct SlopeCase
{
    bool linear, down;
    double time;
};

struct Modules
{
    std::array<DelaySlopeModule, 2> slopes;
    std::array<EnvelopeGenerator, 4> envelopes;

    void Set (const std::array<SlopeCase, 2>& s, const std::array<EnvelopeCase, 4>& e)
    {
        for (size_t k = 0; k < 2; ++k)
        {
            slopes[k].SetLinear (s[k].linear ? 1 : 0);
            slopes[k].SetDirection (s[k].down ? 1 : 0);
            slopes[k].SetTimeSamples (s[k].time);
        }

        for (size_t k = 0; k < 4; ++k)
        {
            envelopes[k].SetLinear (e[k].linear ? 1 : 0);
            envelopes[k].SetAttackSamples (e[k].attack);
            envelopes[k].SetDecaySamples (e[k].decay);
            envelopes[k].SetSustain (e[k].sustain);
            envelopes[k].SetReleaseSamples (e[k].release);
        }
    }

    void BeginBlock()
    {
        for (auto& s : slopes)
            s.BeginBlock();
        for (auto& e : envelopes)
            e.BeginBlock();
    }

    // A note on starts every slope and envelope; a note off releases the envelopes.
    void Note (bool on)
    {
        for (auto& s : slopes)
            if (on)
                s.Start();
        for (auto& e : envelopes)
            on ? e.NoteOn() : e.Release();
    }
};
} // namespace

TEST (RampLanes, SideBySideStepsPutOutWhatEachModuleAloneDoes)
{
    const std::array<SlopeCase, 2> slopeCases[] = {
        { { { false, false, 300.0 }, { true, true, 57.0 } } },
        { { { true, false, 1.0 }, { false, true, 1.0 } } },        // one step
        { { { false, true, 128.0 }, { false, true, 128.0 } } },    // the same ramp twice: ends in the same sample
        { { { true, true, 0.0 }, { false, false, 5000.0 } } },     // none, and one outlasting the run
    };

    const std::array<EnvelopeCase, 4> envelopeCases[] = {
        { { { false, 100.0, 90.0, 0.4f, 70.0 }, { true, 30.0, 20.0, 0.0f, 10.0 },
            { false, 0.0, 5.0, 1.0f, 1.0 }, { true, 1.0, 1.0, 0.5f, 1.0 } } },
        // Four alike: every lane ends in the same sample.
        { { { false, 64.0, 64.0, 0.3f, 64.0 }, { false, 64.0, 64.0, 0.3f, 64.0 },
            { false, 64.0, 64.0, 0.3f, 64.0 }, { false, 64.0, 64.0, 0.3f, 64.0 } } },
        { { { true, 128.0, 1.0, 1.0e-13f, 3.0 }, { false, 2000.0, 2000.0, 0.9f, 2000.0 },
            { true, 7.0, 300.0, 0.25f, 11.0 }, { false, 0.0, 0.0, 0.0f, 0.0 } } },
    };

    std::mt19937 random (7391);

    for (const auto& slopes : slopeCases)
    {
        for (const auto& envelopes : envelopeCases)
        {
            Modules alone, together;
            alone.Set (slopes, envelopes);
            together.Set (slopes, envelopes);
            RampLanes lanes;
            // The lanes' rows, kept from stretch to stretch as the processor keeps them.
            float actual[6][2][128] {};

            for (int stretch = 0; stretch < 400; ++stretch)
            {
                // Notes between stretches, as events end them, and now and then a new sustain level, which
                // a sustaining envelope takes without a ramp.
                const auto roll = random() % 16;
                if (roll == 2)
                {
                    const float sustain = (float) (random() % 5) * 0.25f;
                    for (size_t k = 0; k < 4; ++k)
                    {
                        alone.envelopes[k].SetSustain (sustain);
                        together.envelopes[k].SetSustain (sustain);
                    }
                }

                alone.BeginBlock();
                together.BeginBlock();

                if (roll < 2)
                {
                    alone.Note (roll == 0);
                    together.Note (roll == 0);
                }

                const int length = stretch % 7 == 0 ? 128 : 1 + (int) (random() % 128);
                float expected[6][2][128];

                for (size_t k = 0; k < 2; ++k)
                    alone.slopes[k].ProcessRun (expected[k][0], length);
                for (size_t k = 0; k < 4; ++k)
                    alone.envelopes[k].ProcessRun (expected[2 + k][0], expected[2 + k][1], length);

                DelaySlopeModule* slopeModules[] = { &together.slopes[0], &together.slopes[1] };
                float* slopeOutputs[] = { actual[0][0], actual[1][0] };
                EnvelopeGenerator* envelopeModules[4];
                float* envelopeOutputs[4];
                float* envelopeInverted[4];
                for (size_t k = 0; k < 4; ++k)
                {
                    envelopeModules[k] = &together.envelopes[k];
                    envelopeOutputs[k] = actual[2 + k][0];
                    envelopeInverted[k] = actual[2 + k][1];
                }

                lanes.Run (slopeModules, slopeOutputs, 2, envelopeModules, envelopeOutputs, envelopeInverted, 4, length);

                for (size_t m = 0; m < 6; ++m)
                    for (size_t half = 0; half < (m < 2 ? 1u : 2u); ++half)
                        ASSERT_EQ (std::memcmp (expected[m][half], actual[m][half], sizeof (float) * (size_t) length), 0)
                            << "module " << m << (half == 0 ? " output" : " inverted output") << ", stretch " << stretch;

                for (size_t k = 0; k < 2; ++k)
                {
                    ASSERT_EQ (alone.slopes[k].GetOutput(), together.slopes[k].GetOutput());
                    ASSERT_EQ (alone.slopes[k].IsRunning(), together.slopes[k].IsRunning());
                }
                for (size_t k = 0; k < 4; ++k)
                {
                    ASSERT_EQ (alone.envelopes[k].GetState(), together.envelopes[k].GetState());
                    ASSERT_EQ (std::memcmp (alone.envelopes[k].GetOutputAddress(), together.envelopes[k].GetOutputAddress(), sizeof (float)), 0);
                    ASSERT_EQ (std::memcmp (alone.envelopes[k].GetInvertedOutputAddress(), together.envelopes[k].GetInvertedOutputAddress(), sizeof (float)), 0);
                }
            }
        }
    }
}

// Ramps of tens of millions of steps (a long synced slope or attack at a high sample rate) step by less
// than half the spacing of floats near their ends. Each is set going just before the level where such a
// step would round back onto the level and stand there; stepped alone (a stretch or one sample at a time)
// and side by side, each must reach its end all the same.
TEST (RampLanes, RampsOfManyMillionStepsReachTheirEnds)
{
    const struct
    {
        const char* name;
        bool isSlope, linear;
        double time;
        float sustain, from, end;
    } cases[] = {
        { "linear rising slope", true, true, 40.0e6, 0.0f, 0.4999f, 1.0f },
        { "exponential attack", false, false, 30.0e6, 1.0f, 0.999f, 1.0f },
        { "linear attack", false, true, 40.0e6, 1.0f, 0.4999f, 1.0f },
        { "exponential decay", false, false, 11.52e6, 0.5f, 0.55f, 0.5f },
    };

    for (const auto& c : cases)
    {
        for (const int way : { 0, 1, 2 })
        {
            const bool sideBySide = way == 2;
            const int stretch = way == 1 ? 1 : RampLanes::maxStretch;
            SCOPED_TRACE (testing::Message() << c.name
                                             << (sideBySide ? " side by side" : way == 1 ? " sample by sample" : " alone"));
            DelaySlopeModule slope;
            EnvelopeGenerator envelope;

            if (c.isSlope)
            {
                slope.SetLinear (c.linear ? 1 : 0);
                slope.SetTimeSamples (c.time);
                slope.BeginBlock();
                slope.Start();
                slope.SetLevel (c.from);
            }
            else
            {
                // The decay case gets there through a one-step attack; the attacks end on a full sustain.
                const bool decay = c.end < 1.0f;
                envelope.SetLinear (c.linear ? 1 : 0);
                envelope.SetAttackSamples (decay ? 1.0 : c.time);
                envelope.SetDecaySamples (decay ? c.time : 1.0);
                envelope.SetSustain (c.sustain);
                envelope.BeginBlock();
                envelope.NoteOn();
                if (decay)
                    envelope.ProcessSample();
                envelope.SetLevel (c.from);
            }

            const auto running = [&]
            { return c.isSlope ? slope.IsRunning() : envelope.GetState() != EnvelopeGenerator::sustainStage; };

            RampLanes lanes;
            float outputs[RampLanes::maxStretch], inverted[RampLanes::maxStretch];
            DelaySlopeModule* slopes[] = { &slope };
            EnvelopeGenerator* envelopes[] = { &envelope };
            float* outputRows[] = { outputs };
            float* invertedRows[] = { inverted };
            // Well past what the ramp has left to go at one float spacing a step.
            double steps = 0.0;

            for (; running() && steps < c.time; steps += stretch)
            {
                if (sideBySide)
                    lanes.Run (slopes, outputRows, c.isSlope ? 1 : 0, envelopes, outputRows, invertedRows,
                               c.isSlope ? 0 : 1, stretch);
                else if (c.isSlope)
                    slope.ProcessRun (outputs, stretch);
                else
                    envelope.ProcessRun (outputs, inverted, stretch);
            }

            EXPECT_FALSE (running());
            EXPECT_EQ (c.isSlope ? slope.GetOutput() : envelope.GetOutput(), c.end);
        }
    }
}
