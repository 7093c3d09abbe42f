// The three LFOs driven through processBlock: shapes, free, ratio and synced rates, FM, start angle,
// retrigger and the transport's effect on the phase.

#include "TestHost.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/LfoModule.h"

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double twoPi = 6.283185307179586;
// A 1024-entry table read with linear interpolation stays within 5e-6 of the sine.
constexpr double tableTolerance = 2e-5;

double Sine (double phase) { return std::sin (twoPi * phase); }
double Frac (double x) { return x - std::floor (x); }

// The table read of the oscillator: linear interpolation, wrapping from the last entry to the first.
double TableAt (const double* table, double phase)
{
    const double x = 1024.0 * phase;
    const int i = (int) x;
    const double next = table[(i + 1) % 1024];
    return table[i] + (next - table[i]) * (x - i);
}

class Lfo : public ::testing::Test
{
protected:
    OlvarinAudioProcessor& Processor() { return *host.processor; }
    LfoModule& Lfo1() { return *Processor().lfo1; }
    LfoModule& Lfo2() { return *Processor().lfo2; }

    GenericParameter& Param (const juce::String& name)
    {
        for (auto* p : Processor().paramSlots)
            if (p != nullptr && p->name == name)
                return *p;

        throw std::runtime_error (("no parameter " + name).toStdString());
    }

    void Set (const juce::String& name, float normalised) { Param (name).setValue (normalised); }
    void SetChoice (const juce::String& name, int choice) { Set (name, Param (name).NormalisedFromInteger (choice)); }
    void SetReal (const juce::String& name, float real) { Set (name, Param (name).range.convertTo0to1 (real)); }

    // LFO 1 locked to the position with one cycle per bar ("1/1").
    void SyncOneBar (int waveform = LfoModule::shapeSine)
    {
        SetChoice ("LFO1:Mode", 2);
        Set ("LFO1:Rate", 0.24f);
        SetChoice ("LFO1:Waveform", waveform);
    }

    // One sample at the given position.
    float OutputAt (const LfoModule& lfo, double ppq)
    {
        host.playHead.ppq = ppq;
        host.Process (1);
        return lfo.GetOutput();
    }

    // numSamples more samples in host-sized blocks; the output of the last one.
    float Run (const LfoModule& lfo, int numSamples)
    {
        for (int done = 0; done < numSamples;)
        {
            const int block = std::min (host.blockSize, numSamples - done);
            host.Process (block);
            done += block;
        }
        return lfo.GetOutput();
    }

    // A stopped block holds every LFO at its start angle; the next playing sample starts from there.
    void StopAndRestart()
    {
        host.playHead.playing = false;
        host.Process (16);
        host.playHead.playing = true;
    }

    testhost::Host host { OlvarinAudioProcessor::Build::Instrument, sampleRate, 512 };
};

//==============================================================================
TEST_F (Lfo, BuiltInShapesAtChosenPhases)
{
    struct Case { int waveform; double phase; double expected; };
    const Case cases[] = {
        { LfoModule::shapeSine, 0.1, Sine (0.1) }, { LfoModule::shapeSine, 0.25, 1.0 },
        { LfoModule::shapeSine, 0.6, Sine (0.6) }, { LfoModule::shapeSine, 0.75, -1.0 },
        { LfoModule::shapeSquare, 0.1, 1.0 }, { LfoModule::shapeSquare, 0.5, 1.0 },
        { LfoModule::shapeSquare, 0.6, -1.0 },
        { LfoModule::shapeTriangle, 0.1, 0.4 }, { LfoModule::shapeTriangle, 0.25, 1.0 },
        { LfoModule::shapeTriangle, 0.4, 0.4 }, { LfoModule::shapeTriangle, 0.6, -0.4 },
        { LfoModule::shapeTriangle, 0.75, -1.0 }, { LfoModule::shapeTriangle, 0.9, -0.4 },
        { LfoModule::shapeSawDown, 0.1, 0.8 }, { LfoModule::shapeSawDown, 0.5, 0.0 },
        { LfoModule::shapeSawDown, 0.8, -0.6 },
        { LfoModule::shapeSawUp, 0.1, -0.8 }, { LfoModule::shapeSawUp, 0.5, 0.0 },
        { LfoModule::shapeSawUp, 0.8, 0.6 },
    };

    for (const auto& c : cases)
    {
        SyncOneBar (c.waveform);
        EXPECT_NEAR (OutputAt (Lfo1(), 4.0 * c.phase), c.expected, tableTolerance)
            << "waveform " << c.waveform << " at phase " << c.phase;
    }
}

// Each half cycle of a random shape takes one amplitude among 0.01 ... 1.00, held for the whole half.
TEST_F (Lfo, RandomShapesScaleEachHalfCycle)
{
    for (int waveform : { LfoModule::shapeRandomSine, LfoModule::shapeRandomSquare })
    {
        SyncOneBar (waveform);
        std::set<long> distinct;

        for (int half = 0; half < 24; ++half)
        {
            SCOPED_TRACE (half);
            // Two points inside the half cycle (a bar is four quarter notes, half a cycle two).
            const double early = 2.0 * half + 0.5, late = 2.0 * half + 1.5;
            const auto base = [&] (double ppq)
            {
                const double phase = Frac (ppq / 4.0);
                return waveform == LfoModule::shapeRandomSine ? Sine (phase) : (phase <= 0.5 ? 1.0 : -1.0);
            };

            const double amplitude = OutputAt (Lfo1(), early) / base (early);
            EXPECT_NEAR (OutputAt (Lfo1(), late) / base (late), amplitude, 1e-4);
            EXPECT_GE (amplitude, 0.01 - 1e-4);
            EXPECT_LE (amplitude, 1.0 + 1e-4);
            EXPECT_NEAR (amplitude * 100.0, std::round (amplitude * 100.0), 1e-2);
            distinct.insert (std::lround (amplitude * 100.0));
        }

        EXPECT_GT (distinct.size(), 3u) << "the amplitude does not change between half cycles";
    }
}

TEST_F (Lfo, UserWaveformsReadTheirOwnTable)
{
    // Each user waveform gets a line of its own height, so a wrong table shows.
    for (int k = 0; k < OlvarinAudioProcessor::numUserWaveforms; ++k)
    {
        const int y = 8 + 14 * k;
        ModuleParams::BezierCurveData curve;
        curve.points = { { 0, y, 0, 0, 20, y, true, 0 }, { 564, y, 544, y, 564, 0, true, 0 } };
        curve.numPoints = 2;
        curve.numSegments = 1;
        Processor().customWaveforms[(size_t) k]->SetCurveData (curve);
        Processor().customWaveforms[(size_t) k]->RenderWavetable();
    }
    ASSERT_NE (TableAt (Processor().customWaveforms[0]->GetTable(), 0.5),
               TableAt (Processor().customWaveforms[9]->GetTable(), 0.5));

    struct Case { int waveform; int table; };
    // Choice 17 names no user waveform: it plays the last one rather than reading past the list.
    const Case cases[] = { { 7, 0 }, { 12, 5 }, { 16, 9 }, { 17, 9 } };

    for (const auto& c : cases)
    {
        SyncOneBar (c.waveform);
        const double* table = Processor().customWaveforms[(size_t) c.table]->GetTable();

        for (double phase : { 0.25, 0.7 })
            EXPECT_NEAR (OutputAt (Lfo1(), 4.0 * phase), TableAt (table, phase), 1e-6) << c.waveform;
    }

    // Back to a built-in shape: the sine table again.
    SyncOneBar (LfoModule::shapeSine);
    EXPECT_NEAR (OutputAt (Lfo1(), 1.0), 1.0, tableTolerance);
}

//==============================================================================
TEST_F (Lfo, FreeRateRunsFromTheStartAngle)
{
    Set ("LFO2:Rate", 0.5f);  // 10 Hz
    StopAndRestart();

    const double increment = 10.0 / sampleRate;
    EXPECT_NEAR (Run (Lfo2(), 1), Sine (increment), tableTolerance);
    EXPECT_NEAR (Run (Lfo2(), 1199), 1.0, tableTolerance);                // a quarter cycle: 1200 samples
    EXPECT_NEAR (Run (Lfo2(), 2400), -1.0, tableTolerance);               // half a cycle later

    Set ("LFO2:StartAngle", 0.25f);
    StopAndRestart();
    EXPECT_NEAR (Run (Lfo2(), 1), Sine (0.25 + increment), tableTolerance);
}

// Turning the start angle while free mode runs moves the running phase by the difference, wrapped.
TEST_F (Lfo, StartAngleMovesTheRunningPhase)
{
    Set ("LFO2:Rate", 0.5f);
    SetChoice ("LFO2:Waveform", LfoModule::shapeSawUp);
    StopAndRestart();
    Run (Lfo2(), 1200);  // phase 0.25

    const double increment = 10.0 / sampleRate;
    double phase = 0.25;

    for (float angle : { 0.9f, 0.0f, 1.0f, 0.3f })
    {
        const double previous = Param ("LFO2:StartAngle").getValue();
        Set ("LFO2:StartAngle", angle);
        phase = Frac (phase + (double) angle - previous + increment);
        EXPECT_NEAR (Run (Lfo2(), 1), 2.0 * (phase - 0.5), 1e-5) << angle;
    }
}

// prepareToPlay applies the defaults: LFO 1 synced to quarter notes, LFO 2 and 3 free at 10.002 and 0.002 Hz.
TEST_F (Lfo, DefaultsAfterPrepare)
{
    EXPECT_NEAR (OutputAt (Lfo1(), 7.25), 1.0, tableTolerance);

    StopAndRestart();
    Run (Lfo2(), 1200);
    EXPECT_NEAR (Lfo2().GetOutput(), Sine (1200.0 * (double) (0.5001f * 20.0f) / sampleRate), tableTolerance);
    EXPECT_NEAR (Processor().lfo3->GetOutput(), Sine (1200.0 * (double) (0.0001f * 20.0f) / sampleRate), tableTolerance);
}

//==============================================================================
TEST_F (Lfo, SyncedRateFollowsThePosition)
{
    struct Case { float rate; int denominator; double ppq; double phase; };
    const Case cases[] = {
        { 0.52f, 4, 0.375, 0.5 },        // "1/8 d": 0.1875 bars = 0.75 quarter notes
        { 0.52f, 4, 0.1875 + 7.5, 0.25 },
        { 0.44f, 4, 10.25, 0.25 },       // "1/4" (LFO 1's default)
        { 0.0f, 4, 1.0, 0.25 },          // the outer ranges: one cycle per bar, like "1/1"
        { 1.0f, 4, 3.0, 0.75 },
        { 0.24f, 8, 2.0, 0.25 },         // a bar of denominator 8 lasts 8 quarter notes here
        { 0.04f, 4, 64.0, 0.5 },         // "32/1": 128 quarter notes
        { 0.24f, 0, 0.25, 0.25 },        // a denominator of 0 counts as 1
    };

    SetChoice ("LFO1:Mode", 2);
    SetChoice ("LFO1:Waveform", LfoModule::shapeSawUp);

    for (const auto& c : cases)
    {
        Set ("LFO1:Rate", c.rate);
        host.playHead.denominator = c.denominator;
        EXPECT_NEAR (OutputAt (Lfo1(), c.ppq), 2.0 * (c.phase - 0.5), 1e-6) << c.rate << " at " << c.ppq;
    }
}

TEST_F (Lfo, RatioModeCyclesOverNumeratorOverDenominatorBars)
{
    SetChoice ("LFO1:Mode", 1);
    SetChoice ("LFO1:Waveform", LfoModule::shapeSawUp);
    SetReal ("LFO1:RatioNum", 3.0f);
    SetReal ("LFO1:RatioDenum", 4.0f);  // 0.75 bars = 3 quarter notes in 4/4

    struct Case { double ppq; double phase; };
    for (const auto& c : { Case { 0.75, 0.25 }, Case { 3.0 + 1.5, 0.5 }, Case { 30.0 + 2.25, 0.75 } })
        EXPECT_NEAR (OutputAt (Lfo1(), c.ppq), 2.0 * (c.phase - 0.5), 1e-5) << c.ppq;

    // The ratio applies only while the mode is ratio; a later ratio change in sync mode changes nothing.
    SetChoice ("LFO1:Mode", 2);
    Set ("LFO1:Rate", 0.24f);
    SetReal ("LFO1:RatioNum", 1.0f);
    EXPECT_NEAR (OutputAt (Lfo1(), 1.0), 2.0 * (0.25 - 0.5), 1e-6);
}

//==============================================================================
// FM bends the rate in octaves: input x amount x 4. Locked to the position only whole octaves count,
// rounded up for a positive amount and down for a negative one.
TEST_F (Lfo, FmInSyncModeRoundsToWholeOctaves)
{
    float fm = 0.0f;
    SyncOneBar();
    Lfo1().SetFmInput (&fm);

    struct Case { float amountParameter; float input; double cycleQuarters; };
    const Case cases[] = {
        { 0.55f, 0.2f, 2.0 },   // amount 0.1: e = 0.08, raised to 1: the cycle halves
        { 0.55f, -0.2f, 4.0 },  // e = -0.08, raised to 0: no change
        { 0.45f, 0.2f, 8.0 },   // amount -0.1: e = -0.08, lowered to -1: the cycle doubles
        { 1.0f, 1.0f, 0.25 },   // four octaves
        { 0.5f, 1.0f, 4.0 },    // amount 0: no FM
    };

    for (const auto& c : cases)
    {
        Set ("LFO1:FmAmount", c.amountParameter);
        fm = c.input;
        EXPECT_NEAR (OutputAt (Lfo1(), 0.5 + 16.0), Sine (Frac (16.5 / c.cycleQuarters)), tableTolerance)
            << c.amountParameter << " " << c.input;
    }
}

TEST_F (Lfo, FmInFreeModeScalesTheFrequency)
{
    float fm = 1.0f;
    Set ("LFO2:Rate", 0.5f);  // 10 Hz
    Lfo2().SetFmInput (&fm);

    struct Case { float amountParameter; float input; double hz; };
    const Case cases[] = { { 1.0f, 1.0f, 160.0 }, { 1.0f, 0.5f, 40.0 }, { 0.75f, 0.5f, 10.0 * std::pow (2.0, 1.0) },
                           { 0.0f, 0.25f, 5.0 }, { 0.5f, 1.0f, 10.0 } };

    for (const auto& c : cases)
    {
        Set ("LFO2:FmAmount", c.amountParameter);
        fm = c.input;
        StopAndRestart();
        EXPECT_NEAR (Run (Lfo2(), 75), Sine (Frac (75.0 * c.hz / sampleRate)), tableTolerance) << c.hz;
    }

    // Disconnecting the input returns to the plain rate.
    Lfo2().SetFmInput (nullptr);
    StopAndRestart();
    EXPECT_NEAR (Run (Lfo2(), 1200), 1.0, tableTolerance);
}

// An input that holds from one block to the next bends the rate anew when the way it bends changes:
// whole octaves once locked, the exact power once free.
TEST_F (Lfo, HeldFmInputIsTakenAfreshWhenTheModeChanges)
{
    float fm = 0.2f;
    Lfo1().SetFmInput (&fm);
    Set ("LFO1:FmAmount", 0.55f);   // amount 0.1: 0.08 octaves free, one whole octave locked

    const double freeHz = 10.0 * std::pow (2.0, 0.08);

    // Free, then locked: the cycle of one bar halves.
    SetChoice ("LFO1:Mode", 0);
    Set ("LFO1:Rate", 0.5f);        // 10 Hz
    StopAndRestart();
    EXPECT_NEAR (Run (Lfo1(), 75), Sine (75.0 * freeHz / sampleRate), tableTolerance);
    SyncOneBar();
    EXPECT_NEAR (OutputAt (Lfo1(), 0.5 + 16.0), Sine (Frac (16.5 / 2.0)), tableTolerance);

    // Locked, then free: the exact power again.
    SetChoice ("LFO1:Mode", 0);
    Set ("LFO1:Rate", 0.5f);
    StopAndRestart();
    EXPECT_NEAR (Run (Lfo1(), 75), Sine (75.0 * freeHz / sampleRate), tableTolerance);
}

// The FM input as the routing wires it: MIDI controller 1 (source 22) into LFO 1's FM input (route 2).
TEST_F (Lfo, RoutedControllerBendsTheRate)
{
    SetChoice ("ROUTE2", 22);
    Set ("LFO1:FmAmount", 1.0f);
    SetChoice ("LFO1:Mode", 0);
    Set ("LFO1:Rate", 0.5f);  // 10 Hz
    StopAndRestart();

    host.Process (1, { { 0, juce::MidiMessage::controllerEvent (1, 1, 127) } });  // input 1: four octaves
    EXPECT_NEAR (Lfo1().GetOutput(), Sine (160.0 / sampleRate), tableTolerance);
    EXPECT_NEAR (Run (Lfo1(), 74), 1.0, tableTolerance);  // a quarter cycle of 160 Hz is 75 samples

    SetChoice ("ROUTE2", 0);
    EXPECT_NEAR (Run (Lfo1(), 1), Sine (0.25 + 10.0 / sampleRate), tableTolerance);
}

// Whatever arrives at the FM input, the phase stays in the table and the output stays a number in -1..1.
TEST_F (Lfo, RunawayFmKeepsTheOutputInRange)
{
    float fm = 0.0f;
    Lfo1().SetFmInput (&fm);
    Lfo2().SetFmInput (&fm);
    Set ("LFO1:FmAmount", 1.0f);
    Set ("LFO2:FmAmount", 0.0f);
    Set ("LFO2:Rate", 1.0f);

    const float inf = std::numeric_limits<float>::infinity();
    for (float input : { 1e30f, -1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 300.0f, -300.0f })
    {
        fm = input;
        for (int mode : { 0, 1, 2 })
        {
            SetChoice ("LFO1:Mode", mode);
            Run (Lfo1(), 700);
            for (auto* lfo : Processor().lfos)
            {
                EXPECT_TRUE (std::isfinite (lfo->GetOutput())) << input << " mode " << mode;
                EXPECT_LE (std::abs (lfo->GetOutput()), 1.0f + 1e-6f);
            }
        }
    }
}

//==============================================================================
TEST_F (Lfo, StartAngleShiftsTheSyncedPhase)
{
    SyncOneBar (LfoModule::shapeSawUp);

    struct Case { float angle; double ppq; double phase; };
    for (const auto& c : { Case { 0.25f, 0.0, 0.25 }, Case { 0.5f, 3.0, 0.25 }, Case { 1.0f, 1.0, 0.25 },
                           Case { 0.75f, 2.0, 0.25 } })
    {
        Set ("LFO1:StartAngle", c.angle);
        EXPECT_NEAR (OutputAt (Lfo1(), c.ppq), 2.0 * (c.phase - 0.5), 1e-6) << c.angle;
    }
}

// A note-on restarts a locked LFO's cycle at the note's sample; it then counts from there.
TEST_F (Lfo, NoteRetriggerInSyncModeRestartsAtTheNote)
{
    SyncOneBar (LfoModule::shapeSawUp);
    SetChoice ("LFO1:RetriggMode", 1);

    // The note arrives at sample 10 of a block, at position 10.3.
    const double ppqPerSample = 120.0 / 60.0 / sampleRate;
    host.playHead.ppq = 10.3 - 10 * ppqPerSample;
    host.Process (11, { { 10, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    EXPECT_NEAR (Lfo1().GetOutput(), -1.0, 1e-6);                 // phase 0 at the note
    EXPECT_NEAR (OutputAt (Lfo1(), 11.3), -0.5, 1e-6);           // a quarter of the bar later
    EXPECT_NEAR (OutputAt (Lfo1(), 12.3 + 4.0), 0.0, 1e-6);      // the cycle keeps the note's alignment

    Set ("LFO1:StartAngle", 0.25f);
    EXPECT_NEAR (OutputAt (Lfo1(), 10.3 + 8.0), -0.5, 1e-6);     // phase 0 plus the start angle

    // Without note retrigger a new note changes nothing: the phase follows the bar again.
    SetChoice ("LFO1:RetriggMode", 0);
    host.playHead.ppq = 1.0;
    host.Process (1, { { 0, juce::MidiMessage::noteOff (1, 60) } });
    host.Process (1, { { 0, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) } });
    EXPECT_NEAR (Lfo1().GetOutput(), 2.0 * (Frac (0.25 + (1.0 + ppqPerSample) / 4.0) - 0.5), 1e-6);
}

TEST_F (Lfo, NoteRetriggerInFreeModeRestartsThePhase)
{
    Set ("LFO2:Rate", 0.5f);
    SetChoice ("LFO2:RetriggMode", 1);
    StopAndRestart();
    Run (Lfo2(), 1000);

    host.Process (1, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    EXPECT_NEAR (Lfo2().GetOutput(), Sine (10.0 / sampleRate), tableTolerance);
}

// Cycle retrigger in free mode: the phase returns to the start angle at every period of the position.
TEST_F (Lfo, CycleRetriggerRestartsEveryQuarterNote)
{
    Set ("LFO2:Rate", 0.35f);  // 7 Hz: 3.5 cycles per quarter note at 120 bpm
    Set ("LFO2:StartAngle", 0.25f);
    SetChoice ("LFO2:RetriggMode", 2);
    SetChoice ("LFO2:RetriggRate", 10);  // "1/4"
    StopAndRestart();

    const double increment = 7.0 / sampleRate;
    const int samplesPerQuarter = 24000;

    for (int quarter = 0; quarter < 3; ++quarter)
    {
        SCOPED_TRACE (quarter);
        host.playHead.ppq = quarter;
        EXPECT_NEAR (Run (Lfo2(), 1), Sine (0.25 + increment), tableTolerance);  // restarted at the boundary
        // The last sample before the next boundary has run 3.5 cycles: the opposite side of the cycle.
        EXPECT_NEAR (Run (Lfo2(), samplesPerQuarter - 1), Sine (0.25 + samplesPerQuarter * increment), tableTolerance);
    }

    // Without retrigger the boundary passes unnoticed.
    SetChoice ("LFO2:RetriggMode", 0);
    StopAndRestart();
    host.playHead.ppq = 0.0;
    EXPECT_NEAR (Run (Lfo2(), samplesPerQuarter + 1), Sine (0.25 + (samplesPerQuarter + 1) * increment), tableTolerance);
}

//==============================================================================
TEST_F (Lfo, StoppedTransportHoldsTheStartAngleAndPreRollFreezes)
{
    SyncOneBar (LfoModule::shapeSawUp);
    const float atOne = OutputAt (Lfo1(), 1.0);
    EXPECT_NEAR (atOne, -0.5, 1e-6);

    for (double ppq : { -4.0, -0.001 })
        EXPECT_EQ (OutputAt (Lfo1(), ppq), atOne) << ppq;

    Set ("LFO2:Rate", 0.5f);
    Set ("LFO2:StartAngle", 0.5f);
    Run (Lfo2(), 300);
    StopAndRestart();
    EXPECT_NEAR (Run (Lfo2(), 1), Sine (0.5 + 10.0 / sampleRate), tableTolerance);
}

// Inputs no parameter can produce still keep every table read in bounds.
TEST (LfoModuleEdges, OutOfRangeSettingsKeepTheOutputDefined)
{
    LfoModule lfo;
    lfo.SetSampleRate (48000.0);
    lfo.SetShape (LfoModule::shapeSine);

    // Settings reach the LFO at the start of a block, as in the processor.
    const auto step = [&lfo] (double ppq, double tempo, double denominator)
    {
        lfo.BeginBlock();
        ProcessLfo (lfo, ppq, tempo, denominator);
    };

    lfo.SetMode (LfoModule::modeRatio);
    lfo.SetRatio (3.0, 0.0);
    step (5.0, 120.0, 4.0);
    EXPECT_TRUE (std::isfinite (lfo.GetOutput()));

    lfo.SetRatio (0.0, 4.0);
    step (5.0, 120.0, 0.0);
    EXPECT_TRUE (std::isfinite (lfo.GetOutput()));

    lfo.SetMode (LfoModule::modeFree);
    lfo.SetStartAngle (7.3f);
    lfo.SetFreeRate (std::numeric_limits<float>::infinity());
    for (int i = 0; i < 10; ++i)
        step (5.0 + i, 0.0, 0.0);
    EXPECT_TRUE (std::isfinite (lfo.GetOutput()));

    lfo.SetShape (42);
    step (20.0, 120.0, 4.0);
    EXPECT_EQ (lfo.GetOutput(), 0.0f);
}
} // namespace
