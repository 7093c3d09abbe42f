// The modules against small reference models written from what each module is meant to compute, not
// from the engine's code: the processor is driven as a host drives it (random block sizes, sample rates
// from 8 kHz to 384 kHz, odd tempos and metres) and its audio CV, which carries each VCA's value sample
// by sample, is compared with the models over random and extreme settings.

#include "TestHost.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/LfoModule.h"
#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
//==============================================================================
// Reference computations.

// The note-value grid: the index a knob value selects, and a cycle or time in bars.
int GridIndex (float value)
{
    static const float limits[] = { 0.02f, 0.06f, 0.10f, 0.14f, 0.18f, 0.22f, 0.26f, 0.30f, 0.34f, 0.38f, 0.42f, 0.46f, 0.50f,
                                    0.54f, 0.58f, 0.62f, 0.66f, 0.70f, 0.74f, 0.78f, 0.82f, 0.86f, 0.90f, 0.94f, 0.98f };
    static const int indices[] = { 0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26 };

    for (int k = 0; k < 25; ++k)
        if (value <= limits[k])
            return indices[k];

    return 0;
}

double BarsOfIndex (int index)
{
    static const double bars[] = { 1.0, 32.0, 16.0, 8.0, 4.0, 2.0, 1.5, 1.0, 0.67, 0.75, 0.5, 0.335, 0.375, 0.25,
                                   0.1675, 0.1875, 0.125, 0.08375, 0.09375, 0.0625, 0.041875, 0.046875, 0.03125,
                                   0.0209375, 0.0234375, 0.015625, 0.01046875 };
    return index >= 0 && index <= 26 ? bars[index] : 1.0;
}

// Seconds of a synced envelope or slope time (0 for the outer ranges; one bar is denominator beats).
double SyncedSeconds (float oneMinusValue, double bpm, double denominator)
{
    const int index = GridIndex (oneMinusValue);
    if (index == 0)
        return 0.0;
    double bars = BarsOfIndex (index);
    if (index == 6 || index == 8)
        bars = 1.0;
    return bars * denominator * 60.0 / bpm;
}

// Samples of an envelope stage or slope at its time knob: synced, or up to 60 s free.
double RampSamples (bool synced, float knob, double bpm, double denominator, double sampleRate)
{
    return synced ? SyncedSeconds (1.0f - knob, bpm, denominator) * sampleRate : (double) (knob * 60.0f) * sampleRate;
}

// A slope's step over t samples: value = value * m + add, up or down, straight or bent.
struct SlopeStepOf
{
    SlopeStepOf (bool linear, bool down, double t)
    {
        const double r = 0.007083410280105283, k = std::log ((1 + r) / r);
        m = linear ? 1.0 : std::exp ((down ? -k : k) / t);
        add = linear ? (down ? -1.0 : 1.0) / t : down ? -(r * (1 - m)) : r * (m - 1);
    }

    double m, add;
};

// Samples whose difference from the model is above a tolerance: how many, and the worst.
struct Mismatches
{
    void Take (double difference, int sample, double tolerance)
    {
        if (difference > tolerance)
        {
            if (difference > worst) { worst = difference; worstAt = sample; }
            ++bad;
        }
    }

    int bad = 0, worstAt = -1;
    double worst = 0.0;
};

// The sine as the LFO plays it: 1024 values, read with linear interpolation at phase p in [0, 1).
double SineTableAt (double p)
{
    static const std::vector<double> table = []
    {
        std::vector<double> t (1024);
        for (int i = 0; i < 1024; ++i)
            t[(size_t) i] = std::sin (2.0 * juce::MathConstants<double>::pi * i / 1024.0);
        return t;
    }();
    const double x = 1024.0 * p;
    const int i = std::min (1023, (int) x);
    const int j = (i + 1) % 1024;
    return table[(size_t) i] + (table[(size_t) j] - table[(size_t) i]) * (x - i);
}

// One cycle of a built-in shape at phase p in [0, 1).
double ShapeAt (int shape, double p)
{
    switch (shape)
    {
        case 0: return SineTableAt (p);
        case 1: return p <= 0.5 ? 1.0 : -1.0;
        case 2: return p <= 0.25 ? 4 * p : p <= 0.5 ? 1 - 4 * (p - 0.25) : p <= 0.75 ? 4 * (0.5 - p) : 4 * (p - 0.75) - 1;
        case 3: return 2.0 * (0.5 - p);
        case 4: return 2.0 * (p - 0.5);
        default: return 0.0;
    }
}

double Frac (double p) { return p - std::floor (p); }

// One step of a ramp, level x coef + base stored as a float; a step too short to change the float still
// moves the level by one float, so that a very slow ramp does not stand still short of its end.
float RampStep (float level, double coef, double base)
{
    const double next = (double) level * coef + base;
    const float stepped = (float) next;
    if (stepped == level && next != (double) level)
        return std::nextafter (level, next > (double) level ? 2.0f : -2.0f);
    return stepped;
}

// Distance of two phases on the circle.
double PhaseDistance (double a, double b)
{
    const double d = std::abs (Frac (a) - Frac (b));
    return std::min (d, 1.0 - d);
}

//==============================================================================
// The processor with every VCA passing its SRC 1 input straight to its audio CV bus.
struct Rig
{
    Rig (double rate, int maxBlock)
        : host (OlvarinAudioProcessor::Build::Instrument, rate, maxBlock), p (*host.processor)
    {
        savedCv = audioCvOutputEnabled.load();
        audioCvOutputEnabled = true;
        p.midiOutManager->SetOutMode (2);

        for (int k = 1; k <= 4; ++k)
        {
            const auto vca = "VCA" + juce::String (k) + ":";
            host.Set (vca + "OutputOn", 1.0f);
            host.Set (vca + "InitalGain", 0.0f);
            host.Set (vca + "SRCAmount1", 1.0f);
            host.Set (vca + "SRCAmount2", 0.0f);
            host.Set (vca + "CTRLAmount", 0.5f);
        }
        for (int route = 1; route < OlvarinAudioProcessor::numRoutes; ++route)
            Route (route, 0);
    }

    ~Rig() { audioCvOutputEnabled = savedCv; }

    void Choice (const juce::String& name, int choice)
    {
        auto* parameter = p.FindParameter (name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValue (parameter->NormalisedFromInteger (choice));
    }

    void Route (int route, int source)
    {
        auto& parameter = *p.routeParams[(size_t) route];
        parameter.setValue (parameter.NormalisedFromInteger (source));
    }

    // VCA k (1..4) shows source s.
    void Show (int vca, int source) { Route (7 + 3 * (vca - 1), source); }

    // Runs numSamples in blocks whose sizes nextBlock gives, with events placed by sample from the start;
    // returns each VCA's value at every sample.
    std::array<std::vector<double>, 4> Run (int numSamples, const std::function<int()>& nextBlock,
                                            const std::vector<testhost::MidiEvent>& events = {},
                                            const std::function<void (int)>& beforeBlock = {})
    {
        std::array<std::vector<double>, 4> out;
        int done = 0;

        while (done < numSamples)
        {
            if (beforeBlock)
                beforeBlock (done);
            const int size = std::min (numSamples - done, std::max (1, nextBlock()));
            std::vector<testhost::MidiEvent> inBlock;
            for (const auto& e : events)
                if (e.sample >= done && e.sample < done + size)
                    inBlock.push_back ({ e.sample - done, e.message });

            host.Process (size, inBlock);

            for (int k = 0; k < 4; ++k)
            {
                const int channel = p.getChannelIndexInProcessBlockBuffer (false, k + 1, 0);
                for (int i = 0; i < size; ++i)
                    out[(size_t) k].push_back ((host.audio.getSample (channel, i) + 1.0) / 2.0);
            }
            done += size;
        }
        return out;
    }

    testhost::Host host;
    OlvarinAudioProcessor& p;
    bool savedCv = false;
};

std::function<int()> RandomBlocks (juce::Random& random, int largest)
{
    return [&random, largest] { return random.nextInt (5) == 0 ? 1 : 1 + random.nextInt (largest); };
}

//==============================================================================
// Free LFOs: the phase moves by rate x 2^(4 x FM input x amount) / sample rate per sample from the start
// angle, and the shape follows the phase.
struct FreeLfoCase
{
    double sampleRate;
    float rate;      // knob
    float fmKnob;    // FmAmount knob
    int fmCc;        // controller value feeding the FM input, -1 for none
    float startAngle;
    int shape;
};

class FreeLfoAgainstModel : public ::testing::TestWithParam<FreeLfoCase> {};

TEST_P (FreeLfoAgainstModel, FollowsThePhaseModel)
{
    const auto c = GetParam();
    juce::Random random (1234);
    Rig rig (c.sampleRate, 4096);
    rig.Choice ("LFO1:Mode", 0);
    rig.host.Set ("LFO1:Rate", c.rate);
    rig.Choice ("LFO1:Waveform", c.shape);
    rig.host.Set ("LFO1:FmAmount", c.fmKnob);
    rig.host.Set ("LFO1:StartAngle", c.startAngle);
    rig.Show (1, 11);
    std::vector<testhost::MidiEvent> events;
    if (c.fmCc >= 0)
    {
        rig.Route (2, 22);
        rig.p.midiIn->SetCcNumber (1, 0);
        // The controller is set by a stopped block first, so the FM input holds from the first playing sample.
        rig.host.playHead.playing = false;
        rig.host.Process (16, { { 0, juce::MidiMessage::controllerEvent (1, 1, c.fmCc) } });
        rig.host.playHead.playing = true;
    }

    const int n = (int) std::min (200000.0, c.sampleRate);
    const auto out = rig.Run (n, RandomBlocks (random, 4096));

    const double hz = (double) (c.rate * 20.0f);
    const double factor = c.fmCc >= 0 ? std::pow (2.0, (double) ((float) (c.fmCc / 127.0f) * (2.0f * c.fmKnob - 1.0f)) * 4.0) : 1.0;
    const double step = hz * factor / c.sampleRate;
    double phase = c.startAngle;
    int bad = 0;
    double worst = 0.0;
    int worstAt = -1;

    for (int i = 0; i < n; ++i)
    {
        phase = Frac (phase + step);
        const double expected = ShapeAt (c.shape, phase);
        const double got = out[0][(size_t) i];
        // Shapes with a jump: compare off the jump only.
        const bool nearJump = (c.shape == 1 && (PhaseDistance (phase, 0.5) < 1e-6 || PhaseDistance (phase, 0.0) < 1e-6))
                           || ((c.shape == 3 || c.shape == 4) && PhaseDistance (phase, 0.0) < 1e-6);
        const double diff = std::abs (got - expected);
        if (! nearJump && diff > 2e-4)
        {
            if (diff > worst) { worst = diff; worstAt = i; }
            ++bad;
        }
    }
    EXPECT_EQ (bad, 0) << "worst " << worst << " at sample " << worstAt << " of " << n;
}

INSTANTIATE_TEST_SUITE_P (Extremes, FreeLfoAgainstModel, ::testing::Values (
    FreeLfoCase { 8000.0, 1.0f, 1.0f, 127, 0.0f, 0 },      // 320 Hz at 8 kHz
    FreeLfoCase { 8000.0, 1.0f, 1.0f, 127, 0.7f, 2 },
    FreeLfoCase { 8000.0, 1.0f, 0.0f, 127, 0.3f, 4 },      // bent down 4 octaves
    FreeLfoCase { 384000.0, 1.0f, 1.0f, 127, 0.0f, 3 },
    FreeLfoCase { 384000.0, 0.0001f, 0.5f, -1, 0.9f, 0 },  // 0.002 Hz
    FreeLfoCase { 22050.0, 0.37f, 0.9f, 64, 0.25f, 1 },
    FreeLfoCase { 11025.0, 0.999f, 1.0f, 127, 0.5f, 2 },
    FreeLfoCase { 96000.0, 0.0f, 1.0f, 127, 0.1f, 0 },     // rate 0 stays at the start angle
    FreeLfoCase { 44100.0, 0.5f, 0.5f, -1, 0.0f, 4 }));

//==============================================================================
// Synced and ratio LFOs: the phase is the host position within the cycle (bars x denominator quarter
// notes, shortened by whole octaves of FM), plus the start angle.
struct LockedLfoCase
{
    double sampleRate;
    double bpm;
    int denominator;
    bool ratio;
    float rate;          // knob, sync mode
    int num, den;        // ratio mode
    float fmKnob;
    int fmCc;            // -1 for none
    float startAngle;
    double startPpq;
};

class LockedLfoAgainstModel : public ::testing::TestWithParam<LockedLfoCase> {};

TEST_P (LockedLfoAgainstModel, FollowsTheHostPosition)
{
    const auto c = GetParam();
    juce::Random random (99);
    Rig rig (c.sampleRate, 4096);
    rig.host.playHead.bpm = c.bpm;
    rig.host.playHead.denominator = c.denominator;
    rig.host.playHead.numerator = 7;
    rig.Choice ("LFO1:Mode", c.ratio ? 1 : 2);
    rig.Choice ("LFO1:Waveform", 4);
    rig.host.Set ("LFO1:RatioNum", (float) (c.num - 1) / 63.0f);
    rig.host.Set ("LFO1:RatioDenum", (float) (c.den - 1) / 63.0f);
    rig.host.Set ("LFO1:Rate", c.rate);
    rig.host.Set ("LFO1:FmAmount", c.fmKnob);
    rig.host.Set ("LFO1:StartAngle", c.startAngle);
    rig.Show (1, 11);
    if (c.fmCc >= 0)
    {
        rig.Route (2, 22);
        rig.p.midiIn->SetCcNumber (1, 0);
        rig.host.playHead.playing = false;
        rig.host.Process (16, { { 0, juce::MidiMessage::controllerEvent (1, 1, c.fmCc) } });
        rig.host.playHead.playing = true;
    }
    rig.host.playHead.ppq = c.startPpq;

    const int n = (int) std::min (300000.0, 3.0 * c.sampleRate);
    const auto out = rig.Run (n, RandomBlocks (random, 4096));

    const double bars = c.ratio ? (double) c.num / (double) c.den : BarsOfIndex (GridIndex (c.rate));
    double octaves = 0.0;
    if (c.fmCc >= 0)
    {
        const float amount = 2.0f * c.fmKnob - 1.0f;
        const double e = (double) ((float) (c.fmCc / 127.0f) * amount) * 4.0;
        if (amount != 0.0f)
            octaves = amount >= 0.0f ? std::ceil (e) : std::floor (e);
    }
    const double quarters = bars / std::pow (2.0, octaves) * c.denominator;
    const double ppqPerSample = c.bpm / 60.0 / c.sampleRate;
    Mismatches mismatches;

    for (int i = 0; i < n; ++i)
    {
        const double ppq = c.startPpq + i * ppqPerSample;
        const double expected = Frac (std::fmod (ppq, quarters) / quarters + c.startAngle);
        const double got = (out[0][(size_t) i] + 1.0) / 2.0;  // saw up: (output + 1) / 2 is the phase
        mismatches.Take (PhaseDistance (got, expected), i, 2e-5);
    }
    EXPECT_EQ (mismatches.bad, 0) << "worst " << mismatches.worst << " at sample " << mismatches.worstAt << " of " << n << ", cycle " << quarters << " quarters";
}

INSTANTIATE_TEST_SUITE_P (Extremes, LockedLfoAgainstModel, ::testing::Values (
    LockedLfoCase { 8000.0, 999.0, 32, false, 0.96f, 1, 1, 1.0f, 127, 0.0f, 0.0 },     // 1/64 t, 4 octaves up
    LockedLfoCase { 384000.0, 20.0, 1, false, 0.04f, 1, 1, 0.5f, -1, 0.3f, 0.0 },     // 32 bars of 1/1
    LockedLfoCase { 44100.0, 97.3, 3, false, 0.52f, 1, 1, 0.0f, 127, 0.0f, 5.5 },     // bent down 4 octaves
    LockedLfoCase { 96000.0, 61.7, 7, true, 0.5f, 64, 1, 1.0f, 90, 0.9f, 0.0 },
    LockedLfoCase { 22050.0, 300.0, 2, true, 0.5f, 1, 64, 1.0f, 127, 0.5f, 1000.25 },
    LockedLfoCase { 8000.0, 1.0, 16, true, 0.5f, 3, 7, 0.2f, 50, 0.0f, 0.0 },
    LockedLfoCase { 192000.0, 123.456, 8, false, 1.0f, 1, 1, 0.75f, 127, 0.1f, 3.0 },  // knob at 1: one bar
    LockedLfoCase { 48000.0, 140.0, 4, false, 0.0f, 1, 1, 0.5f, -1, 0.0f, 0.0 }));

//==============================================================================
// Envelopes: the segments follow their recurrences (exponential towards 1.3, towards sustain - 0.001 and
// towards -0.001; linear by 1/t), so that every stage lasts its time.
struct EnvelopeModel
{
    bool linear;
    double a, d, r;   // samples
    float sustain;
    int state = 0;
    float out = 0.0f;
    double ac = 1, ab = 0, dc = 1, db = 0, rc = 1, rb = 0;

    void Prepare()
    {
        const double at = a <= 0 ? 1 : a, dt = d <= 0 ? 1 : d, rt = r <= 0 ? 1 : r;
        if (linear)
        {
            ac = dc = rc = 1.0;
            ab = 1.0 / at; db = -1.0 / dt; rb = -1.0 / rt;
            return;
        }
        const double ar = (double) 0.3f, drr = (double) 0.001f;
        ac = std::exp (-std::log ((1 + ar) / ar) / at);
        ab = (1 - ac) * (1 + ar);
        dc = std::exp (-std::log ((1 + drr) / drr) / dt);
        db = (1 - dc) * (sustain - drr);
        rc = std::exp (-std::log ((1 + drr) / drr) / rt);
        rb = -((1 - rc) * drr);
    }

    void Step()
    {
        switch (state)
        {
            case 1: out = RampStep (out, ac, ab); if (out >= 1.0f) { out = 1.0f; state = 2; } break;
            case 2: out = RampStep (out, dc, db); if (sustain >= out) { out = sustain; state = 3; } break;
            case 3: out = sustain; break;
            case 4: out = RampStep (out, rc, rb); if (0.0f >= out) { out = 0.0f; state = 0; } break;
            default: break;
        }
    }
};

struct EnvelopeCase
{
    double sampleRate;
    bool linear;
    bool synced;
    float attack, decay, sustain, release;   // knobs
    double bpm;
    int denominator;
    int noteOff;     // sample of the note-off; the note-on is at sample 3
    int length;
};

class EnvelopeAgainstModel : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P (EnvelopeAgainstModel, EveryStageLastsItsTime)
{
    const auto c = GetParam();
    juce::Random random (7);
    Rig rig (c.sampleRate, 4096);
    rig.host.playHead.bpm = c.bpm;
    rig.host.playHead.denominator = c.denominator;
    rig.Choice ("EG2:Synced", c.synced ? 1 : 0);
    rig.Choice ("EG2:Curve", c.linear ? 0 : 1);
    rig.host.Set ("EG2:Attack", c.attack);
    rig.host.Set ("EG2:Decay", c.decay);
    rig.host.Set ("EG2:Sustain", c.sustain);
    rig.host.Set ("EG2:Release", c.release);
    rig.Show (1, 3);
    rig.Show (2, 4);

    const auto out = rig.Run (c.length, RandomBlocks (random, 4096),
                              { { 3, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                { c.noteOff, juce::MidiMessage::noteOff (1, 60) } });

    auto samples = [&] (float knob) { return RampSamples (c.synced, knob, c.bpm, c.denominator, c.sampleRate); };
    EnvelopeModel model { c.linear, samples (c.attack), samples (c.decay), samples (c.release), c.sustain };
    model.Prepare();
    Mismatches mismatches;
    int stageStart[5] = { -1, -1, -1, -1, -1 };

    for (int i = 0; i < c.length; ++i)
    {
        if (i == 3) model.state = 1;
        if (i == c.noteOff && model.state != 0) model.state = 4;
        const int before = model.state;
        model.Step();
        if (model.state != before && stageStart[model.state] < 0)
            stageStart[model.state] = i;
        const double d = std::abs (out[0][(size_t) i] - model.out);
        const double inverted = std::abs (out[1][(size_t) i] + (double) model.out);
        mismatches.Take (std::max (d, inverted), i, 1e-5);
    }
    EXPECT_EQ (mismatches.bad, 0) << "worst " << mismatches.worst << " at sample " << mismatches.worstAt << " (model stages at " << stageStart[2]
                       << ", " << stageStart[3] << ", " << stageStart[4] << ", " << stageStart[0] << "; times "
                       << model.a << ", " << model.d << ", " << model.r << ")";
}

INSTANTIATE_TEST_SUITE_P (Extremes, EnvelopeAgainstModel, ::testing::Values (
    EnvelopeCase { 384000.0, false, false, 0.00001f, 0.00001f, 0.3f, 0.00001f, 120.0, 4, 2000, 4000 },   // the shortest times
    EnvelopeCase { 384000.0, true, false, 0.0f, 0.0f, 0.7f, 0.0f, 120.0, 4, 10, 40 },
    EnvelopeCase { 8000.0, false, false, 1.0f, 1.0f, 0.5f, 1.0f, 120.0, 4, 480000 + 480000 / 2, 1500000 },     // 60 s each
    EnvelopeCase { 8000.0, true, false, 1.0f, 0.5f, 0.25f, 1.0f, 120.0, 4, 600000, 1200000 },
    EnvelopeCase { 8000.0, true, true, 0.04f, 0.05f, 0.6f, 0.06f, 1.0, 1, 5000, 20000 },              // 32 bars at 1 bpm
    EnvelopeCase { 192000.0, false, true, 0.96f, 0.9f, 0.1f, 0.8f, 999.0, 32, 30000, 60000 },
    EnvelopeCase { 44100.0, false, true, 1.0f, 0.0f, 0.5f, 0.5f, 77.7, 3, 20000, 90000 },             // synced outer ranges: one step
    EnvelopeCase { 96000.0, true, false, 0.0001f, 0.0002f, 0.0f, 0.0003f, 120.0, 4, 30000, 60000 },
    EnvelopeCase { 22050.0, false, false, 0.001f, 0.002f, 1.0f, 0.001f, 120.0, 4, 10000, 20000 }));

//==============================================================================
// Delay slopes: from the start value to the end value over their time, linear or along r x m^n - r.
struct SlopeCase
{
    double sampleRate;
    bool linear;
    bool down;
    bool synced;
    float time;    // knob
    double bpm;
    int denominator;
    int length;
};

class SlopeAgainstModel : public ::testing::TestWithParam<SlopeCase> {};

TEST_P (SlopeAgainstModel, RampsOverItsTime)
{
    const auto c = GetParam();
    juce::Random random (11);
    Rig rig (c.sampleRate, 4096);
    rig.host.playHead.bpm = c.bpm;
    rig.host.playHead.denominator = c.denominator;
    rig.Choice ("DelaySlope2:SyncMode", c.synced ? 1 : 0);
    rig.Choice ("DelaySlope2:CurveMode", c.linear ? 0 : 1);
    rig.Choice ("DelaySlope2:CurveDirection", c.down ? 1 : 0);
    rig.host.Set ("DelaySlope2:Time", c.time);
    rig.Show (1, 10);

    const auto out = rig.Run (c.length, RandomBlocks (random, 4096), { { 5, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });

    const double t = RampSamples (c.synced, c.time, c.bpm, c.denominator, c.sampleRate);
    ASSERT_GT (t, 0.0);
    const SlopeStepOf step (c.linear, c.down, t);
    float value = 0.0f;
    bool running = false;
    int end = -1;
    Mismatches mismatches;

    for (int i = 0; i < c.length; ++i)
    {
        if (i == 5) { running = true; value = c.down ? 1.0f : 0.0f; }
        if (running)
        {
            value = RampStep (value, step.m, step.add);
            if (c.down ? 0.0f > value : value >= 1.0f) { value = c.down ? 0.0f : 1.0f; running = false; end = i; }
        }
        mismatches.Take (std::abs (out[0][(size_t) i] - value), i, 1e-5);
    }
    EXPECT_EQ (mismatches.bad, 0) << "worst " << mismatches.worst << " at sample " << mismatches.worstAt << " (model ends at " << end << ", time " << t << ")";
    // The ramp lasts its time: exactly for the exponential one, within the single-precision drift for the linear one.
    if (! c.linear)
        EXPECT_NEAR (end - 4, t, 1.0 + 1e-5 * t);
    else
        EXPECT_NEAR ((end - 4) / t, 1.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P (Extremes, SlopeAgainstModel, ::testing::Values (
    SlopeCase { 384000.0, false, false, false, 0.00001f, 120.0, 4, 2000 },
    SlopeCase { 384000.0, true, true, false, 0.00001f, 120.0, 4, 2000 },
    SlopeCase { 8000.0, false, true, false, 1.0f, 120.0, 4, 480100 },
    SlopeCase { 8000.0, true, false, false, 1.0f, 120.0, 4, 490000 },
    SlopeCase { 8000.0, false, false, true, 0.95f, 400.0, 1, 40000 },     // 32 bars of one beat
    SlopeCase { 192000.0, false, true, true, 0.03f, 999.0, 1, 8000 },     // 1/64 t
    SlopeCase { 44100.0, true, true, true, 0.5f, 77.7, 3, 60000 },
    SlopeCase { 96000.0, false, false, false, 0.0001f, 120.0, 4, 2000 }));

//==============================================================================
// VCAs and the crossfader fed by the two MIDI controllers and the note velocity, with random amounts and
// random sets of connected inputs.
TEST (VcaAndCrossfaderAgainstModel, MixTheirInputsByTheirAmounts)
{
    juce::Random random (2024);

    for (int round = 0; round < 60; ++round)
    {
        const double rates[] = { 8000.0, 44100.0, 96000.0, 384000.0 };
        Rig rig (rates[round % 4], 4096);
        rig.p.WalkSampleBySample (round % 3 == 2);   // both ways of running the modules
        rig.p.midiIn->SetCcNumber (1, 0);
        rig.p.midiIn->SetCcNumber (2, 1);

        // Sources: 21 velocity, 22 controller 1, 23 controller 2; 0 leaves the input open.
        auto pick = [&] { const int s[] = { 0, 21, 22, 23 }; return s[random.nextInt (4)]; };
        struct Vca { int ctrl, src1, src2; float gain, ctrlKnob, amount1, amount2; };
        Vca vcas[3];
        for (int k = 0; k < 3; ++k)
        {
            auto& v = vcas[k];
            v = { pick(), pick(), pick(), random.nextFloat(), random.nextFloat(), random.nextFloat(), random.nextFloat() };
            if (round % 5 == 0) { v.ctrlKnob = (float) random.nextInt (3) * 0.5f; }  // the amounts' ends and middle
            const auto name = "VCA" + juce::String (k + 1) + ":";
            rig.host.Set (name + "InitalGain", v.gain);
            rig.host.Set (name + "CTRLAmount", v.ctrlKnob);
            rig.host.Set (name + "SRCAmount1", v.amount1);
            rig.host.Set (name + "SRCAmount2", v.amount2);
            rig.Route (9 + 3 * k, v.ctrl);
            rig.Route (7 + 3 * k, v.src1);
            rig.Route (8 + 3 * k, v.src2);
        }
        const int xCtrl = pick(), xSrc1 = pick(), xSrc2 = pick();
        const float xCtrlKnob = random.nextFloat(), xMix = round % 7 == 0 ? 1.0f : random.nextFloat(), xGain = random.nextFloat();
        rig.host.Set ("XFADE1:CTRLAmount", xCtrlKnob);
        rig.host.Set ("XFADE1:SRCMix", xMix);
        rig.host.Set ("XFADE1:OutGain", xGain);
        rig.Route (21, xCtrl);
        rig.Route (19, xSrc1);
        rig.Route (20, xSrc2);
        rig.Show (4, 24);

        const int n = 20000;
        std::vector<testhost::MidiEvent> events;
        for (int at = 0; at < n; at += 1 + random.nextInt (900))
        {
            switch (random.nextInt (3))
            {
                case 0:  events.push_back ({ at, juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)) }); break;
                case 1:  events.push_back ({ at, juce::MidiMessage::controllerEvent (1, 2, random.nextInt (128)) }); break;
                default: events.push_back ({ at, juce::MidiMessage::noteOn (1, 60, (juce::uint8) (1 + random.nextInt (127))) });
                         events.push_back ({ at + 1 + random.nextInt (300), juce::MidiMessage::noteOff (1, 60) }); break;
            }
        }
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
        const auto out = rig.Run (n, RandomBlocks (random, 4096), events);

        float values[24] {};
        int held = -1;
        size_t next = 0;
        int bad = 0;
        double worst = 0.0;

        float previousX = 0.0f;
        auto input = [&] (int source) { return values[source]; };
        for (int i = 0; i < n; ++i)
        {
            for (; next < events.size() && events[next].sample == i; ++next)
            {
                const auto& m = events[next].message;
                if (m.isNoteOn() && held < 0) { held = m.getNoteNumber(); values[21] = m.getFloatVelocity(); }
                else if (m.isNoteOff() && m.getNoteNumber() == held) { held = -1; values[21] = 0.0f; }
                else if (m.isController()) values[21 + m.getControllerNumber()] = (float) m.getControllerValue() / 127.0f;
            }

            for (int k = 0; k < 3; ++k)
            {
                const auto& v = vcas[k];
                const float a = 2.0f * v.ctrlKnob - 1.0f;
                const float c = v.ctrl != 0 ? input (v.ctrl) : 0.0f;
                const float factor = a > 0 ? a * c + (1 - a) : 1 + a * c;
                float expected = v.gain;
                if (v.src1 != 0 || v.src2 != 0)
                {
                    float mix = 0.0f;
                    if (v.src1 != 0) mix += input (v.src1) * v.amount1;
                    if (v.src2 != 0) mix += input (v.src2) * v.amount2;
                    expected += v.ctrl != 0 ? mix * factor : mix;
                }
                else if (v.ctrl != 0)
                {
                    expected += c * a;
                }
                const double d = std::abs (out[(size_t) k][(size_t) i] - expected);
                worst = std::max (worst, d);
                bad += d > 1e-5 ? 1 : 0;
            }

            // VCA 4 steps before the crossfader, so it shows the crossfader's previous sample.
            const double d = std::abs (out[3][(size_t) i] - previousX);
            worst = std::max (worst, d);
            bad += d > 1e-5 ? 1 : 0;

            const float depth = xMix > 0.5f ? 1.0f - xMix : xMix;
            const float dx = xCtrl != 0 ? depth * (2.0f * xCtrlKnob - 1.0f) * input (xCtrl) : 0.0f;
            float x = 0.0f;
            if (xSrc1 != 0) x += (1.0f - xMix + dx) * input (xSrc1);
            if (xSrc2 != 0) x += (xMix - dx) * input (xSrc2);
            previousX = x * 2.0f * xGain;
        }
        EXPECT_EQ (bad, 0) << "round " << round << ", worst " << worst;
    }
}

//==============================================================================
// MIDI output: at every (sample rate / rate)-th sample, each active target whose converted value changed
// sends it, as a controller (with its fine part), an (N)RPN or a SysEx message.
struct TargetModel
{
    int type = 1;              // 1 controller, 2 SysEx, 3 RPN, 4 NRPN
    int msb = 1, lsb = -1;
    int rangeMin = 0, rangeMax = 127;
    juce::StringArray sysEx;   // tokens
    bool active = true;
    int sentMsb = 0, sentLsb = 0, sent14 = 0;
    int curMsb = 0, curLsb = 0, cur14 = 0;

    void SetValue (float x)
    {
        x = juce::jlimit (0.0f, 1.0f, x);
        const float d = (float) (rangeMax - rangeMin);
        const int v = rangeMin + (int) (x * d);
        if (type == 3 || type == 4) { cur14 = v; return; }
        if (type == 1 && lsb >= 0) { curMsb = (int) std::floor (v / 128.0); curLsb = v - 128 * curMsb; return; }
        curLsb = sentLsb = 0;
        curMsb = v;
    }
    bool Changed() const { return curMsb != sentMsb || curLsb != sentLsb || cur14 != sent14; }
};

using Bytes = std::vector<int>;

struct OutputModel
{
    int channel = 1;
    int checksumMode = 1;
    std::array<TargetModel, 4> targets;

    void Messages (std::vector<Bytes>& out)
    {
        const int status = 0xb0 + channel - 1;
        for (auto& t : targets)
        {
            if (! t.active || ! t.Changed())
                continue;
            if (t.type == 1)
            {
                out.push_back ({ status, t.msb & 127, (t.sentMsb = t.curMsb) & 127 });
                if (t.lsb >= 0)
                    out.push_back ({ status, t.lsb & 127, (t.sentLsb = t.curLsb) & 127 });
            }
            else if (t.type == 3 || t.type == 4)
            {
                const bool fine = t.rangeMax > 127;
                const int v = t.sent14 = t.cur14;
                out.push_back ({ status, t.type == 4 ? 98 : 100, t.msb & 127 });
                out.push_back ({ status, t.type == 4 ? 99 : 101, (t.msb >> 7) & 127 });
                if (fine)
                    out.push_back ({ status, 38, v & 127 });
                out.push_back ({ status, 6, (fine ? v >> 7 : v) & 127 });
            }
            else if (t.type == 2 && ! t.sysEx.isEmpty())
            {
                int sum = 0;
                bool on = false, hasValue = false;
                Bytes body { 0xf0 };
                auto mix = [&] (int b) { sum = checksumMode == 2 ? (sum ^ b) & 255 : (sum + b) & 255; };
                auto check = [&]
                {
                    const int c = sum & 127;
                    if (checksumMode == 0) { sum = (128 - c) & 255; return c == 0 ? 0 : sum; }
                    sum = c;
                    return c;
                };
                for (const auto& token : t.sysEx)
                {
                    if (token == "#s" || token == "#t" || token == "#x") { checksumMode = token == "#s" ? 1 : token == "#t" ? 0 : 2; on = true; }
                    else if (token == "f0") { if (on) mix (127); }
                    else if (token == "f7") { if (on) body.push_back (check()); }
                    else if (token == "##") { body.push_back (check()); on = false; }
                    else
                    {
                        int b;
                        if (token == "--") b = channel - 1;
                        else if (token == "xx") { b = t.curMsb; hasValue = true; }
                        else b = token.getHexValue32();
                        b &= 127;   // data bytes stay data bytes
                        body.push_back (b);
                        if (on) mix (b);
                    }
                }
                body.push_back (0xf7);
                out.push_back (body);
                if (hasValue)
                    t.sentMsb = t.curMsb;
            }
        }
    }
};

struct OutputCase
{
    double sampleRate;
    int msgRate;
    int mode;   // 0 controllers (type from the targets), 1 SysEx
    int types[4];
    int ranges[4][2];
    int lsbs[4];
    const char* sysEx[4];
};

class MidiOutputAgainstModel : public ::testing::TestWithParam<OutputCase> {};

TEST_P (MidiOutputAgainstModel, SendsEachChangedValueAtItsTicks)
{
    const auto c = GetParam();
    juce::Random random (555);
    Rig rig (c.sampleRate, 4096);
    auto& out = *rig.p.midiOutManager;
    out.SetOutMode (c.mode);
    out.SelectDevice ((int) out.GetDeviceNames().size());
    out.SetMsgRate (c.msgRate);
    const int channel = 1 + random.nextInt (15);
    out.SetChannel (channel);
    rig.p.midiIn->SetCcNumber (20, 0);

    OutputModel model;
    model.channel = channel;
    float gains[4], amounts[4];
    for (int k = 0; k < 4; ++k)
    {
        auto& t = model.targets[(size_t) k];
        t.type = c.types[k];
        t.msb = 1 + random.nextInt (16000);
        out.SetTargetCcMsb (t.msb, k);
        if (c.lsbs[k] >= 0)
        {
            t.lsb = c.lsbs[k];
            out.SetTargetCcLsb (t.lsb, k);
        }
        t.rangeMin = c.ranges[k][0];
        t.rangeMax = c.ranges[k][1];
        out.SetTargetRangeMin (t.rangeMin, k);
        out.SetTargetRangeMax (t.rangeMax, k);
        if (c.sysEx[k] != nullptr)
        {
            out.SetTargetSysEx (c.sysEx[k], k);
            t.sysEx.addTokens (c.sysEx[k], " ;:", "\"");
            if (t.sysEx.isEmpty() || t.sysEx[t.sysEx.size() - 1] != "f7")
                t.sysEx.clear();
        }
        if (c.mode == 0 && t.type != 1)
            out.SetEventType (t.type, k);
        t.active = k != 2 || random.nextBool();
        rig.host.Set ("VCA" + juce::String (k + 1) + ":OutputOn", t.active ? 1.0f : 0.0f);

        // VCA k: its gain plus the controller times its CTRL amount, so from below 0 to above 1.
        gains[k] = random.nextFloat();
        amounts[k] = random.nextFloat();
        rig.host.Set ("VCA" + juce::String (k + 1) + ":InitalGain", gains[k]);
        rig.host.Set ("VCA" + juce::String (k + 1) + ":CTRLAmount", amounts[k]);
        rig.Route (9 + 3 * k, 22);
    }

    const int n = (int) std::min (400000.0, 2.0 * c.sampleRate);
    std::vector<testhost::MidiEvent> events;
    for (int at = 0; at < n; at += 1 + random.nextInt (3000))
        events.push_back ({ at, juce::MidiMessage::controllerEvent (16, 20, random.nextInt (128)) });

    // Between blocks the transport stops and starts and the gains are automated; a stopped VCA puts out
    // its gain.
    struct BlockStart { int at; bool playing; float gains[4]; bool active[4]; };
    bool active[4];
    for (int k = 0; k < 4; ++k)
        active[k] = model.targets[(size_t) k].active;
    std::vector<BlockStart> starts;
    std::vector<std::pair<int, Bytes>> got;
    int done = 0;
    auto blocks = RandomBlocks (random, 4096);
    while (done < n)
    {
        if (done > 0 && random.nextInt (6) == 0)
            rig.host.playHead.playing = ! rig.host.playHead.playing;
        if (done > 0 && random.nextInt (6) == 0)
        {
            const int k = random.nextInt (4);
            gains[k] = random.nextFloat();
            rig.host.Set ("VCA" + juce::String (k + 1) + ":InitalGain", gains[k]);
        }
        if (done > 0 && random.nextInt (8) == 0)
        {
            const int k = random.nextInt (4);
            active[k] = ! active[k];
            rig.host.Set ("VCA" + juce::String (k + 1) + ":OutputOn", active[k] ? 1.0f : 0.0f);
        }
        starts.push_back ({ done, rig.host.playHead.playing, { gains[0], gains[1], gains[2], gains[3] },
                           { active[0], active[1], active[2], active[3] } });
        const int size = std::min (n - done, blocks());
        std::vector<testhost::MidiEvent> inBlock;
        for (const auto& e : events)
            if (e.sample >= done && e.sample < done + size)
                inBlock.push_back ({ e.sample - done, e.message });
        for (const auto m : rig.host.Process (size, inBlock))
        {
            const auto message = m.getMessage();
            if (message.getChannel() == 16 && message.isControllerOfType (20) && message.getRawDataSize() == 3)
                continue;  // the incoming controller, passed on
            got.push_back ({ done + m.samplePosition, Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize()) });
        }
        done += size;
    }

    std::vector<std::pair<int, Bytes>> expected;
    const int samplesPerMessage = (int) (c.sampleRate / c.msgRate);
    float cc = 0.0f;
    size_t next = 0, block = 0;
    bool playing = true;
    for (int i = 0; i < n; ++i)
    {
        if (block < starts.size() && starts[block].at == i)
        {
            playing = starts[block].playing;
            std::copy (starts[block].gains, starts[block].gains + 4, gains);
            for (int k = 0; k < 4; ++k)
                model.targets[(size_t) k].active = starts[block].active[k];
            ++block;
        }
        for (; next < events.size() && events[next].sample == i; ++next)
            cc = (float) events[next].message.getControllerValue() / 127.0f;
        for (int k = 0; k < 4; ++k)
        {
            const float a = 2.0f * amounts[k] - 1.0f;
            model.targets[(size_t) k].SetValue (playing ? cc * a + gains[k] : gains[k]);
        }
        if (samplesPerMessage <= 1 || i % samplesPerMessage == 0)
        {
            std::vector<Bytes> messages;
            model.Messages (messages);
            for (auto& m : messages)
                expected.push_back ({ i, m });
        }
    }

    ASSERT_EQ (got.size(), expected.size());
    for (size_t m = 0; m < got.size(); ++m)
    {
        ASSERT_EQ (got[m].first, expected[m].first) << "message " << m;
        ASSERT_EQ (got[m].second, expected[m].second) << "message " << m << " at " << got[m].first;
    }
}

INSTANTIATE_TEST_SUITE_P (Extremes, MidiOutputAgainstModel, ::testing::Values (
    OutputCase { 8000.0, 32, 0, { 1, 1, 1, 1 }, { { 0, 127 }, { 127, 0 }, { 30, 90 }, { 0, 16383 } }, { -1, -1, -1, 40 }, {} },
    OutputCase { 384000.0, 500, 0, { 1, 1, 1, 1 }, { { 0, 16383 }, { 16383, 0 }, { 100, 200 }, { 5, 6 } }, { 33, 34, -1, -1 }, {} },
    OutputCase { 44100.0, 500, 0, { 3, 4, 4, 3 }, { { 0, 16383 }, { 0, 127 }, { 16383, 0 }, { 127, 0 } }, { -1, -1, -1, -1 }, {} },
    OutputCase { 96000.0, 7, 0, { 4, 1, 3, 1 }, { { 0, 1000 }, { 0, 127 }, { 0, 127 }, { 0, 128 } }, { -1, 63, -1, -1 }, {} },
    OutputCase { 8000.0, 500, 0, { 1, 4, 1, 4 }, { { 0, 127 }, { 0, 16383 }, { 0, 127 }, { 0, 127 } }, { -1, -1, -1, -1 }, {} },
    OutputCase { 48000.0, 64, 1, { 2, 2, 2, 2 }, { { 0, 127 }, { 127, 0 }, { 0, 100 }, { 0, 127 } }, { -1, -1, -1, -1 },
                 { "f0 41 10 #t 40 00 xx ## f7", "f0 43 -- #s 7f xx f7", "f0;7e:#x xx 01 f7", "f0 01 02 f7" } },
    OutputCase { 8000.0, 500, 1, { 2, 2, 2, 2 }, { { 0, 16383 }, { 0, 127 }, { 0, 127 }, { 0, 127 } }, { -1, -1, -1, -1 },
                 { "f0 7d xx f7", "f0 7d xx f7 ", "f0 41 #s xx ## 11 f7", "f0 00 xx 7F f7" } }));

//==============================================================================
// Envelopes and slopes under random notes, random automation between blocks and tempo changes, at random
// sample rates, with knobs often at their ends.
TEST (EnvelopeAndSlopeAgainstModel, FollowNotesAutomationAndTempo)
{
    juce::Random random (31337);
    const double rates[] = { 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    const double tempos[] = { 1.0, 20.0, 33.3, 97.3, 120.0, 180.5, 300.0, 999.0 };
    const int denominators[] = { 1, 2, 3, 4, 8, 16, 32 };
    auto knob = [&]
    {
        switch (random.nextInt (6))
        {
            case 0:  return 0.0f;
            case 1:  return 1.0f;
            case 2:  return random.nextFloat() * 0.0002f;
            case 3:  return 0.02f + 0.04f * (float) random.nextInt (25);   // on a grid border
            default: return random.nextFloat() * (random.nextBool() ? 0.01f : 1.0f);
        }
    };

    for (int round = 0; round < 40; ++round)
    {
        const double rate = rates[random.nextInt (9)];
        Rig rig (rate, 4096);
        rig.p.WalkSampleBySample (round % 2 == 1);   // both ways of running the modules
        auto& head = rig.host.playHead;
        head.bpm = tempos[random.nextInt (8)];
        head.denominator = denominators[random.nextInt (7)];

        // EG3 on VCA 1, slope 2 on VCA 2.
        const bool synced = random.nextBool(), linear = random.nextBool();
        float attack = knob(), decay = knob(), sustain = random.nextBool() ? (float) random.nextInt (2) : random.nextFloat(), release = knob();
        const bool slopeSynced = random.nextBool();
        bool slopeLinear = random.nextBool(), down = random.nextBool();
        float slopeTime = knob();
        while (! slopeSynced && slopeTime * 60.0f * rate < 1.0) slopeTime = random.nextFloat();
        while (slopeSynced && GridIndex (1.0f - slopeTime) == 0) slopeTime = random.nextFloat();

        rig.Choice ("EG3:Synced", synced ? 1 : 0);
        rig.Choice ("EG3:Curve", linear ? 0 : 1);
        rig.host.Set ("EG3:Attack", attack);
        rig.host.Set ("EG3:Decay", decay);
        rig.host.Set ("EG3:Sustain", sustain);
        rig.host.Set ("EG3:Release", release);
        rig.Choice ("DelaySlope2:SyncMode", slopeSynced ? 1 : 0);
        rig.Choice ("DelaySlope2:CurveMode", slopeLinear ? 0 : 1);
        rig.Choice ("DelaySlope2:CurveDirection", down ? 1 : 0);
        rig.host.Set ("DelaySlope2:Time", slopeTime);
        rig.Show (1, 5);
        rig.Show (2, 10);

        const int n = (int) std::min (400000.0, rate * (2.0 + random.nextInt (4)));
        std::vector<testhost::MidiEvent> events;
        for (int at = random.nextInt (100); at < n; at += 1 + random.nextInt ((int) (rate * 0.7)))
            events.push_back ({ at, random.nextInt (3) == 0 ? juce::MidiMessage::noteOff (1, 60 + random.nextInt (2))
                                                            : juce::MidiMessage::noteOn (1, 60 + random.nextInt (2), (juce::uint8) (1 + random.nextInt (127))) });

        // The model: times in samples from the knobs at the tempo a setting takes.
        EnvelopeModel eg { linear, 0, 0, 0, sustain };
        double modelBpm = head.bpm;
        auto egSamples = [&] (float v, double bpm)
        {
            return RampSamples (synced, v, bpm, head.denominator, rate);
        };
        auto setEg = [&] (double bpm)
        {
            eg.a = egSamples (attack, bpm); eg.d = egSamples (decay, bpm); eg.r = egSamples (release, bpm);
            eg.Prepare();
        };
        setEg (modelBpm);
        double slopeM = 1.0, slopeAdd = 0.0, slopeT = 0.0;
        bool modelSlopeLinear = slopeLinear, modelDown = down;
        float modelSlopeTime = slopeTime;
        auto slopeCoefficients = [&]
        {
            const SlopeStepOf step (modelSlopeLinear, modelDown, slopeT);
            slopeM = step.m;
            slopeAdd = step.add;
        };
        auto setSlope = [&] (double bpm)
        {
            slopeT = RampSamples (slopeSynced, modelSlopeTime, bpm, head.denominator, rate);
            slopeCoefficients();
        };
        setSlope (modelBpm);
        float slopeValue = 0.0f;
        bool slopeRunning = false;
        int held = -1;

        // Automation and tempo changes between blocks, applied to the processor and noted for the model.
        std::vector<std::pair<int, std::function<void()>>> changes;
        auto beforeBlock = [&] (int at)
        {
            if (at == 0 || random.nextInt (4) != 0)
                return;
            const int kind = random.nextInt (9);
            switch (kind)
            {
                case 0: attack = knob(); rig.host.Set ("EG3:Attack", attack);
                        changes.push_back ({ at, [&, bpm = (double) (float) head.bpm, v = attack] { eg.a = egSamples (v, bpm); eg.Prepare(); } }); break;
                case 1: decay = knob(); rig.host.Set ("EG3:Decay", decay);
                        changes.push_back ({ at, [&, bpm = (double) (float) head.bpm, v = decay] { eg.d = egSamples (v, bpm); eg.Prepare(); } }); break;
                case 2: release = knob(); rig.host.Set ("EG3:Release", release);
                        changes.push_back ({ at, [&, bpm = (double) (float) head.bpm, v = release] { eg.r = egSamples (v, bpm); eg.Prepare(); } }); break;
                case 3: sustain = random.nextFloat(); rig.host.Set ("EG3:Sustain", sustain);
                        changes.push_back ({ at, [&, v = sustain] { eg.sustain = v; if (! eg.linear) eg.db = (1 - eg.dc) * (v - (double) 0.001f); } }); break;
                case 6: slopeLinear = ! slopeLinear; rig.Choice ("DelaySlope2:CurveMode", slopeLinear ? 0 : 1);
                        changes.push_back ({ at, [&, v = slopeLinear] { modelSlopeLinear = v; slopeCoefficients(); } }); break;
                case 7: down = ! down; rig.Choice ("DelaySlope2:CurveDirection", down ? 1 : 0);
                        changes.push_back ({ at, [&, v = down] { modelDown = v; slopeCoefficients(); } }); break;
                case 8:
                    do slopeTime = knob(); while ((! slopeSynced && slopeTime * 60.0f * rate < 1.0) || (slopeSynced && GridIndex (1.0f - slopeTime) == 0));
                    rig.host.Set ("DelaySlope2:Time", slopeTime);
                    changes.push_back ({ at, [&, bpm = (double) (float) head.bpm, v = slopeTime] { modelSlopeTime = v; setSlope (bpm); } }); break;
                default:
                    head.bpm = tempos[random.nextInt (8)];
                    changes.push_back ({ at, [&, bpm = head.bpm, a = attack, d = decay, r = release]
                    {
                        // Synced times follow at once; free ones stay.
                        if (synced) { eg.a = egSamples (a, bpm); eg.d = egSamples (d, bpm); eg.r = egSamples (r, bpm); eg.Prepare(); }
                        if (slopeSynced) setSlope (bpm);
                    } });
                    break;
            }
        };
        const auto out = rig.Run (n, RandomBlocks (random, 4096), events, beforeBlock);

        size_t next = 0, nextChange = 0;
        int badEg = 0, badSlope = 0, firstBad = -1;
        for (int i = 0; i < n; ++i)
        {
            for (; nextChange < changes.size() && changes[nextChange].first == i; ++nextChange)
                changes[nextChange].second();
            for (; next < events.size() && events[next].sample == i; ++next)
            {
                const auto& m = events[next].message;
                if (m.isNoteOn() && held < 0)
                {
                    held = m.getNoteNumber();
                    eg.state = 1;
                    slopeRunning = true;
                    slopeValue = modelDown ? 1.0f : 0.0f;
                }
                else if (m.isNoteOff() && m.getNoteNumber() == held)
                {
                    held = -1;
                    if (eg.state != 0) eg.state = 4;
                }
            }
            eg.Step();
            if (slopeRunning)
            {
                slopeValue = RampStep (slopeValue, slopeM, slopeAdd);
                if (modelDown ? 0.0f > slopeValue : slopeValue >= 1.0f) { slopeValue = modelDown ? 0.0f : 1.0f; slopeRunning = false; }
            }
            const bool egBad = std::abs (out[0][(size_t) i] - eg.out) > 1e-5;
            const bool slopeBad = std::abs (out[1][(size_t) i] - slopeValue) > 1e-5;
            badEg += egBad ? 1 : 0;
            badSlope += slopeBad ? 1 : 0;
            if ((egBad || slopeBad) && firstBad < 0)
                firstBad = i;
        }
        EXPECT_EQ (badEg + badSlope, 0) << "round " << round << " at " << rate << " Hz, " << head.bpm << " bpm /" << head.denominator
                                        << ": envelope " << badEg << ", slope " << badSlope << " samples off, first at " << firstBad
                                        << " (synced " << synced << ", linear " << linear << "; slope synced " << slopeSynced
                                        << ", linear " << slopeLinear << ", down " << down << ")";
    }
}

//==============================================================================
// LFOs in every mode with note and cycle retrigger, FM from a controller, from a VCA beyond 1 and from
// another LFO, under random notes, stops, relocations, tempo changes and start-angle automation.
struct LfoModel
{
    int mode = 0;          // 0 free, 1 sync, 2 ratio
    int retrigger = 0;     // 0 none, 1 cycle, 2 note
    double hz = 0.0, cycleBars = 1.0, retriggerBars = 1.0;
    float fmAmount = 0.0f;
    double offset = 0.0, phase = 0.0, lastCycle = 1.0, notePhase = 0.0;
    double shown = 0.0;    // the phase of the output last put out
    bool notePending = false;

    void Stop() { phase = offset; lastCycle = 1.0; }
    void NoteOn()
    {
        if (retrigger != 2) return;
        if (mode == 0) phase = offset;
        else notePending = true;
    }
    void SetOffset (double x) { phase += x - offset; offset = x; }

    double Step (double ppq, double denominator, double sampleRate, const float* fm)
    {
        if (ppq < 0.0)
            return shown;   // before the song's start the output holds
        double factor = 1.0;
        if (fm != nullptr && fmAmount != 0.0f)
        {
            double e = (double) (*fm * fmAmount) * 4.0;
            if (mode != 0) e = fmAmount >= 0.0f ? std::ceil (e) : std::floor (e);
            factor = std::pow (2.0, e);
        }
        if (mode != 0)
        {
            const double length = cycleBars / factor * denominator;
            double q = std::fmod (ppq, length) / length;
            if (retrigger == 2)
            {
                if (notePending)
                {
                    notePhase = std::fmod (ppq, cycleBars * denominator) / (cycleBars * denominator);
                    notePending = false;
                }
                q = Frac (q - std::fmod (notePhase * factor, 1.0));
            }
            phase = Frac (q + offset);
        }
        else
        {
            if (retrigger == 1)
            {
                const double period = retriggerBars * denominator;
                const double x = std::fmod (ppq, period) / period;
                if (lastCycle > x) phase = offset;
                lastCycle = x;
            }
            phase = Frac (phase + hz * factor / sampleRate);
        }
        return shown = phase;
    }
};

TEST (LfoAgainstModel, FollowsNotesTransportAndFm)
{
    juce::Random random (4242);
    const double rates[] = { 8000.0, 11025.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    const double tempos[] = { 1.0, 20.0, 33.3, 97.3, 120.0, 180.5, 300.0, 999.0 };
    const int denominators[] = { 1, 2, 3, 4, 8, 16, 32 };
    const int retriggerIndices[] = { 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 };
    int roundsWithMismatch = 0;

    for (int round = 0; round < 60; ++round)
    {
        const double rate = rates[random.nextInt (7)];
        Rig rig (rate, 4096);
        rig.p.WalkSampleBySample (round % 2 == 1);   // both ways of running the modules
        auto& head = rig.host.playHead;
        head.bpm = tempos[random.nextInt (8)];
        head.denominator = denominators[random.nextInt (7)];
        head.ppq = random.nextInt (3) == 0 ? 0.0 : random.nextDouble() * 100.0;
        rig.p.midiIn->SetCcNumber (1, 0);
        rig.p.midiIn->SetCcNumber (2, 1);

        LfoModel models[2];
        for (int l = 0; l < 2; ++l)
        {
            auto& m = models[l];
            const auto name = "LFO" + juce::String (l + 1) + ":";
            const int modeChoice = random.nextInt (3);          // 0 free, 1 ratio, 2 sync
            m.mode = modeChoice == 0 ? 0 : modeChoice == 1 ? 2 : 1;
            const float rateKnob = random.nextInt (4) == 0 ? (float) random.nextInt (2) : random.nextFloat();
            const int num = 1 + random.nextInt (64), den = 1 + random.nextInt (64);
            const int retriggerChoice = random.nextInt (4);     // 0 none, 1 note, 2 cycle, 3 none
            m.retrigger = retriggerChoice == 1 ? 2 : retriggerChoice == 2 ? 1 : 0;
            const int retriggerRate = random.nextInt (21);
            const float fmKnob = random.nextInt (4) == 0 ? (float) random.nextInt (2) : random.nextFloat();
            const float angle = random.nextFloat();

            rig.Choice (name + "Mode", modeChoice);
            rig.host.Set (name + "RatioNum", (float) (num - 1) / 63.0f);
            rig.host.Set (name + "RatioDenum", (float) (den - 1) / 63.0f);
            rig.host.Set (name + "Rate", rateKnob);
            rig.Choice (name + "Waveform", 4);
            rig.Choice (name + "RetriggMode", retriggerChoice);
            rig.Choice (name + "RetriggRate", retriggerRate);
            rig.host.Set (name + "FmAmount", fmKnob);
            rig.host.Set (name + "StartAngle", angle);

            m.hz = (double) (rateKnob * 20.0f);
            m.cycleBars = m.mode == 2 ? (double) num / den : BarsOfIndex (GridIndex (rateKnob));
            m.retriggerBars = BarsOfIndex (retriggerIndices[retriggerRate]);
            m.fmAmount = 2.0f * fmKnob - 1.0f;
            m.offset = m.phase = angle;
        }

        // LFO 1's FM: none, controller 1, or VCA 3 (its gain plus controller 2, up to 2); LFO 2's FM: LFO 1.
        const int fmSource = random.nextInt (3);
        if (fmSource == 1) rig.Route (2, 22);
        if (fmSource == 2)
        {
            rig.host.Set ("VCA3:InitalGain", 1.0f);
            rig.Route (13, 23);
            rig.Route (2, 19);
        }
        const bool lfo2Fm = random.nextBool();
        if (lfo2Fm) rig.Route (4, 11);
        rig.Show (1, 11);
        rig.Show (2, 13);

        const int n = (int) std::min (300000.0, rate * 3.0);
        std::vector<testhost::MidiEvent> events;
        for (int at = random.nextInt (300); at < n; at += 1 + random.nextInt ((int) (rate * 0.3)))
        {
            switch (random.nextInt (4))
            {
                case 0:  events.push_back ({ at, juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)) }); break;
                case 1:  events.push_back ({ at, juce::MidiMessage::controllerEvent (1, 2, random.nextInt (128)) }); break;
                case 2:  events.push_back ({ at, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) }); break;
                default: events.push_back ({ at, juce::MidiMessage::noteOff (1, 60) }); break;
            }
        }

        // The transport and the start angles as each block sees them.
        struct BlockStart { int at; bool playing; double ppq, bpm; int denominator; float angles[2]; double hz[2], bars[2]; float fm[2]; };
        std::vector<BlockStart> starts;
        float angles[2] = { (float) models[0].offset, (float) models[1].offset };
        double hz[2] = { models[0].hz, models[1].hz }, bars[2] = { models[0].cycleBars, models[1].cycleBars };
        float fm[2] = { models[0].fmAmount, models[1].fmAmount };
        auto beforeBlock = [&] (int at)
        {
            if (at > 0)
            {
                switch (random.nextInt (12))
                {
                    case 0: head.playing = ! head.playing; break;
                    case 1: head.ppq = random.nextDouble() * 200.0 - (random.nextBool() ? 0.0 : 201.0); break;
                    case 2: head.bpm = tempos[random.nextInt (8)]; break;
                    case 3: head.denominator = denominators[random.nextInt (7)]; break;
                    case 4: { const int l = random.nextInt (2); angles[l] = random.nextFloat();
                              rig.host.Set ("LFO" + juce::String (l + 1) + ":StartAngle", angles[l]); break; }
                    case 5: { // the rate knob: hertz when free, a note value when synced, nothing at a ratio
                              const int l = random.nextInt (2);
                              const float knob = random.nextBool() ? random.nextFloat() : (float) random.nextInt (2);
                              rig.host.Set ("LFO" + juce::String (l + 1) + ":Rate", knob);
                              if (models[l].mode == 0) hz[l] = (double) (knob * 20.0f);
                              if (models[l].mode == 1) bars[l] = BarsOfIndex (GridIndex (knob));
                              break; }
                    case 6: { const int l = random.nextInt (2); const float knob = random.nextFloat();
                              rig.host.Set ("LFO" + juce::String (l + 1) + ":FmAmount", knob);
                              fm[l] = 2.0f * knob - 1.0f; break; }
                    default: break;
                }
            }
            starts.push_back ({ at, head.playing, head.ppq, head.bpm, head.denominator, { angles[0], angles[1] },
                                { hz[0], hz[1] }, { bars[0], bars[1] }, { fm[0], fm[1] } });
        };
        const auto out = rig.Run (n, RandomBlocks (random, 4096), events, beforeBlock);

        float cc[3] {};
        int held = -1;
        size_t next = 0, block = 0;
        int bad = 0, firstBad = -1;
        bool playing = true;
        double ppq = 0.0, step = 0.0, denominator = 4.0;
        float vca3Before = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            if (block < starts.size() && starts[block].at == i)
            {
                const auto& b = starts[block++];
                playing = b.playing;
                ppq = b.ppq;
                step = b.bpm / 60.0 / rate;
                denominator = b.denominator;
                for (int l = 0; l < 2; ++l)
                {
                    if ((double) b.angles[l] != models[l].offset)
                        models[l].SetOffset (b.angles[l]);
                    models[l].hz = b.hz[l];
                    models[l].cycleBars = b.bars[l];
                    models[l].fmAmount = b.fm[l];
                }
            }
            for (; next < events.size() && events[next].sample == i; ++next)
            {
                const auto& m = events[next].message;
                if (m.isController()) cc[m.getControllerNumber()] = (float) m.getControllerValue() / 127.0f;
                else if (m.isNoteOn() && held < 0) { held = 60; for (auto& model : models) model.NoteOn(); }
                else if (m.isNoteOff() && held == 60) held = -1;
            }
            if (! playing)
            {
                held = -1;
                for (auto& model : models) model.Stop();
                continue;
            }
            const float* fm1 = fmSource == 1 ? &cc[1] : fmSource == 2 ? &vca3Before : nullptr;
            const double p1 = models[0].Step (ppq, denominator, rate, fm1);
            const float lfo1 = (float) (2.0 * (p1 - 0.5));
            const double p2 = models[1].Step (ppq, denominator, rate, lfo2Fm ? &lfo1 : nullptr);
            vca3Before = (float) out[2][(size_t) i];
            ppq += step;

            const double d = std::max (PhaseDistance ((out[0][(size_t) i] + 1.0) / 2.0, p1),
                                       PhaseDistance ((out[1][(size_t) i] + 1.0) / 2.0, p2));
            if (d > 1e-4)
            {
                firstBad = firstBad < 0 ? i : firstBad;
                ++bad;
            }
        }
        if (bad > 0)
        {
            ++roundsWithMismatch;
            ADD_FAILURE() << "round " << round << " at " << rate << " Hz: " << bad << " samples off, first at " << firstBad
                          << " (modes " << models[0].mode << "/" << models[1].mode << ", retrigger " << models[0].retrigger
                          << "/" << models[1].retrigger << ", fm " << fmSource << "/" << lfo2Fm << ")";
        }
    }
    EXPECT_EQ (roundsWithMismatch, 0);
}

//==============================================================================
// Random shapes: each half cycle takes one amplitude among 0.01 .. 1.00; the square is that amplitude with
// the half cycle's sign, the sine the table scaled by it; a new amplitude comes only where the sign changes.
TEST (RandomShapesAgainstModel, KeepOneAmplitudePerHalfCycle)
{
    struct Case { double sampleRate; int mode; float rate; int fmCc; };
    const Case cases[] = { { 8000.0, 0, 1.0f, 127 }, { 384000.0, 0, 1.0f, 127 }, { 8000.0, 2, 0.96f, 127 },
                           { 44100.0, 1, 0.5f, 60 }, { 11025.0, 0, 0.3f, -1 } };

    for (const auto& c : cases)
    {
        for (int shape = 5; shape <= 6; ++shape)
        {
            juce::Random random (77);
            Rig rig (c.sampleRate, 4096);
            rig.host.playHead.bpm = 999.0;
            rig.host.playHead.denominator = 1;
            rig.Choice ("LFO1:Mode", c.mode);
            rig.host.Set ("LFO1:Rate", c.rate);
            rig.host.Set ("LFO1:RatioNum", 0.0f);
            rig.host.Set ("LFO1:RatioDenum", 63.0f / 63.0f);
            rig.host.Set ("LFO1:FmAmount", 1.0f);
            rig.Choice ("LFO1:Waveform", shape);
            // LFO 2 (saw up, the same settings, no randomness) shows LFO 1's phase.
            rig.Choice ("LFO2:Mode", c.mode);
            rig.host.Set ("LFO2:Rate", c.rate);
            rig.host.Set ("LFO2:RatioNum", 0.0f);
            rig.host.Set ("LFO2:RatioDenum", 63.0f / 63.0f);
            rig.host.Set ("LFO2:FmAmount", 1.0f);
            rig.Choice ("LFO2:Waveform", 4);
            if (c.fmCc >= 0)
            {
                rig.p.midiIn->SetCcNumber (1, 0);
                rig.Route (2, 22);
                rig.Route (4, 22);
                rig.host.playHead.playing = false;
                rig.host.Process (8, { { 0, juce::MidiMessage::controllerEvent (1, 1, c.fmCc) } });
                rig.host.playHead.playing = true;
            }
            rig.Show (1, 11);
            rig.Show (2, 13);
            const int n = (int) std::min (200000.0, c.sampleRate * 2.0);
            const auto out = rig.Run (n, RandomBlocks (random, 4096));

            int bad = 0, firstBad = -1, changes = 0;
            double amplitude = -1.0, lastSign = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double p = (out[1][(size_t) i] + 1.0) / 2.0;
                const double sign = p <= 0.5 ? 1.0 : -1.0;
                const double value = out[0][(size_t) i];
                const double wave = shape == 6 ? sign : SineTableAt (p);
                const double a = std::abs (wave) > 0.05 ? value / wave : amplitude;
                bool ok = true;
                // The saw shows the phase to single precision: at the turns its sign is not known.
                const bool atTurn = PhaseDistance (p, 0.5) < 1e-6 || PhaseDistance (p, 0.0) < 1e-6;
                if (std::abs (wave) > 0.05 && ! atTurn)
                {
                    // One of the hundred amplitudes.
                    ok = a > 0.0099 && a < 1.0001 && std::abs (a * 100.0 - std::round (a * 100.0)) < 2e-3;
                    if (sign == lastSign && amplitude >= 0.0 && std::abs (a - amplitude) > 1e-4)
                        ok = false;   // changed within a half cycle
                    if (sign != lastSign && std::abs (a - amplitude) > 1e-4)
                        ++changes;
                    amplitude = a;
                    lastSign = sign;
                }
                if (! ok) { ++bad; firstBad = firstBad < 0 ? i : firstBad; }
            }
            EXPECT_EQ (bad, 0) << c.sampleRate << " Hz, mode " << c.mode << ", shape " << shape << ": first at " << firstBad;
            EXPECT_GT (changes, 2);
        }
    }
}

//==============================================================================
// Every source number into every kind of input: the input reads the output the table names (nothing for
// 0, 12, 14, 16, 29 and beyond), at the same sample from a module stepped before, one sample back from
// one stepped after.
TEST (RoutingAgainstModel, EverySourceReachesEveryKindOfInput)
{
    for (int source = 0; source <= 29; ++source)
    {
        Rig rig (48000.0, 4096);
        auto& p = rig.p;
        for (int k = 1; k <= 4; ++k)
        {
            rig.host.Set ("EG" + juce::String (k) + ":Attack", 0.001f * (float) k);
            rig.host.Set ("EG" + juce::String (k) + ":Sustain", 0.2f * (float) k);
        }
        rig.host.Set ("DelaySlope1:Time", 0.4f);
        rig.host.Set ("DelaySlope2:Time", 0.002f);
        for (int l = 1; l <= 3; ++l)
        {
            rig.Choice ("LFO" + juce::String (l) + ":Mode", 0);
            rig.host.Set ("LFO" + juce::String (l) + ":Rate", 0.1f * (float) l);
            rig.Choice ("LFO" + juce::String (l) + ":Waveform", l);
        }
        p.midiIn->SetCcNumber (1, 0);
        p.midiIn->SetCcNumber (2, 1);

        // VCA 1 through SRC 1, VCA 2 through SRC 2, VCA 3 through CTRL alone (amount 1), the crossfader
        // through SRC 1 (mix 0, gain 1) shown by VCA 4.
        rig.host.Set ("VCA2:SRCAmount1", 0.0f);
        rig.host.Set ("VCA2:SRCAmount2", 1.0f);
        rig.host.Set ("VCA3:CTRLAmount", 1.0f);
        rig.host.Set ("XFADE1:SRCMix", 0.0f);
        rig.host.Set ("XFADE1:OutGain", 0.5f);
        const bool vcaSource = source >= 17 && source <= 20;
        rig.Route (7, source);
        rig.Route (11, source);
        rig.Route (15, source);
        rig.Route (19, source);
        rig.Show (4, vcaSource ? 0 : 24);

        auto expectedOf = [&] (int s) -> double
        {
            switch (s)
            {
                case 1: case 3: case 5: case 7: return p.envelopes[(size_t) (s - 1) / 2]->GetOutput();
                case 2: case 4: case 6: case 8: return p.envelopes[(size_t) (s - 2) / 2]->GetInvertedOutput();
                case 9: case 10: return p.delaySlopes[(size_t) (s - 9)]->GetOutput();
                case 11: case 13: case 15: return p.lfos[(size_t) (s - 11) / 2]->GetOutput();
                case 17: case 18: case 19: case 20: return p.vcas[(size_t) (s - 17)]->GetOutput();
                case 21: return p.midiIn->GetVelocity();
                case 22: case 23: return *p.midiIn->GetCcValueAddress (s - 22);
                case 24: return p.xfade->GetOutput();
                default: return 0.0;   // nothing, and the hosted sequencer's outputs while none is loaded
            }
        };

        double previous = 0.0, previousVcas[4] {};
        int bad = 0;
        for (int i = 0; i < 600; ++i)
        {
            std::vector<testhost::MidiEvent> events;
            if (i == 2) events = { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 77) },
                                   { 0, juce::MidiMessage::controllerEvent (1, 1, 30) },
                                   { 0, juce::MidiMessage::controllerEvent (1, 2, 100) } };
            const auto out = rig.Run (1, [] { return 1; }, events);
            const double now = expectedOf (source);
            double vcas[4];
            for (int k = 0; k < 4; ++k) vcas[k] = p.vcas[(size_t) k]->GetOutput();

            // VCA k reads VCA j at this sample when j < k, one sample back otherwise.
            auto seen = [&] (int k) { return vcaSource && source - 17 >= k ? previousVcas[source - 17] : now; };
            const double expected[4] = { seen (0), seen (1), seen (2), vcaSource ? 0.0 : previous };
            for (int k = 0; k < 4; ++k)
                if (std::abs (out[(size_t) k][0] - expected[k]) > 1e-6)
                {
                    if (bad++ < 3)
                        ADD_FAILURE() << "source " << source << ", sample " << i << ", VCA " << k + 1 << ": "
                                      << out[(size_t) k][0] << " where " << expected[k] << " was due";
                }
            previous = now;
            std::copy (vcas, vcas + 4, previousVcas);
        }
        EXPECT_EQ (bad, 0) << "source " << source;
    }
}

//==============================================================================
// FM without bounds: a VCA feeding itself grows without end (to infinity) and bends the LFO's rate past
// any number. The LFO still puts out a value of its shape, never one outside -1..1 nor one that is no number.
TEST (LfoAgainstModel, StaysInItsRangeWhateverTheFm)
{
    for (int mode = 0; mode < 3; ++mode)
        for (int shape = 0; shape <= 6; ++shape)
            for (const float fmKnob : { 0.0f, 1.0f })
            {
                Rig rig (8000.0, 4096);
                rig.Choice ("LFO1:Mode", mode);
                rig.host.Set ("LFO1:Rate", 1.0f);
                rig.Choice ("LFO1:Waveform", shape);
                rig.host.Set ("LFO1:FmAmount", fmKnob);
                rig.Choice ("LFO1:RetriggMode", 2);
                // VCA 4: gain 1 plus 1.5 x itself, one sample back: to infinity within a few hundred samples.
                rig.host.Set ("VCA4:InitalGain", 1.0f);
                rig.host.Set ("VCA4:SRCAmount1", 1.0f);
                rig.host.Set ("VCA4:SRCAmount2", 0.5f);
                rig.Route (16, 20);
                rig.Route (17, 20);
                rig.Route (2, 20);
                rig.Show (1, 11);
                juce::Random random (mode * 100 + shape);
                const auto out = rig.Run (6000, RandomBlocks (random, 700));
                int bad = 0;
                for (const double v : out[0])
                    bad += std::isfinite (v) && v >= -1.0 - 1e-6 && v <= 1.0 + 1e-6 ? 0 : 1;
                EXPECT_EQ (bad, 0) << "mode " << mode << ", shape " << shape << ", FM knob " << fmKnob;
            }
}

//==============================================================================
// User waveforms: Waveform 7 + n plays user waveform n, its 1024 values read with linear interpolation at
// the phase; the parameter's last choice, one past the ten waveforms, plays the last of them.
TEST (UserWaveformsAgainstModel, PlayTheirOwnTable)
{
    for (int choice = 7; choice <= 17; ++choice)
    {
        juce::Random random (choice);
        Rig rig (44100.0, 4096);

        // Each waveform a level of its own, waveform 3 a rise from the bottom to the top, waveform 9 a fall.
        for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
        {
            auto& curve = *rig.p.customWaveforms[(size_t) w];
            const int y = 8 + 14 * w;
            using Point = ModuleParams::BezierCurvePoint;
            std::vector<Point> points;
            if (w == 3)
                points = std::vector<Point> { Point { 0, 160, 0, 0, 188, 107, true, 0 }, Point { 564, 0, 376, 53, 564, 0, true, 0 } };
            else if (w == 9)
                points = std::vector<Point> { Point { 0, 0, 0, 0, 188, 53, true, 0 }, Point { 564, 160, 376, 107, 564, 0, true, 0 } };
            else
                points = std::vector<Point> { Point { 0, y, 0, 0, 20, y, true, 0 }, Point { 564, y, 544, y, 564, 0, true, 0 } };
            ModuleParams::BezierCurveData data;
            data.points = std::move (points);
            data.points.resize ((size_t) curve.maxPoints);
            data.numPoints = 2;
            data.numSegments = 1;
            curve.SetCurveData (data);
            curve.RenderWavetable();
        }

        rig.Choice ("LFO1:Mode", 0);
        rig.host.Set ("LFO1:Rate", 0.37f);
        rig.host.Set ("LFO1:StartAngle", 0.2f);
        rig.Choice ("LFO1:Waveform", choice);
        rig.Show (1, 11);
        const int n = 20000;
        const auto out = rig.Run (n, RandomBlocks (random, 4096));

        const double* table = rig.p.customWaveforms[(size_t) std::min (choice - 7, 9)]->GetTable();
        const double step = (double) (0.37f * 20.0f) / 44100.0;
        double phase = 0.2, worst = 0.0;
        double lowest = 2.0, highest = -2.0;
        for (int i = 0; i < n; ++i)
        {
            phase = Frac (phase + step);
            const double x = 1024.0 * phase;
            const int a = std::min (1023, (int) x), b = (a + 1) % 1024;
            const double expected = table[a] + (table[b] - table[a]) * (x - a);
            worst = std::max (worst, std::abs (out[0][(size_t) i] - expected));
            lowest = std::min (lowest, out[0][(size_t) i]);
            highest = std::max (highest, out[0][(size_t) i]);
        }
        EXPECT_LT (worst, 1e-5) << "Waveform " << choice;
        EXPECT_GE (lowest, -1.0 - 1e-6) << "Waveform " << choice;
        EXPECT_LE (highest, 1.0 + 1e-6) << "Waveform " << choice;
        if (choice - 7 == 3 || choice - 7 >= 9)
        {
            EXPECT_GT (highest - lowest, 1.5) << "Waveform " << choice;   // the whole range, not a level
        }
    }
}
} // namespace
