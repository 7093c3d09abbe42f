// A run of steps (ProcessLfoRun) puts out exactly the bytes that the same steps made one at a time
// (ProcessLfo) put out, whatever the settings, run lengths and inputs: two LFOs set up alike, one
// stepped and one run, through blocks with notes, transport stops, tempo and setting changes between
// them and FM inputs of every kind, are compared bit for bit.

#include "engine/LfoModule.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>
#include <gtest/gtest.h>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Case
{
    int mode;
    int shape;
    int retrigger;
    bool fm;
};

std::string Describe (const Case& c)
{
    return "mode " + std::to_string (c.mode) + ", shape " + std::to_string (c.shape) + ", retrigger "
           + std::to_string (c.retrigger) + (c.fm ? ", FM" : ", no FM");
}

// The two LFOs under comparison, and what the script does to both alike.
class Pair
{
public:
    Pair (const Case& c, const double* userTable) : table (userTable)
    {
        Both ([&] (LfoModule& lfo)
        {
            lfo.SetSampleRate (48000.0);
            lfo.SetMode (c.mode);
            lfo.SetFreeRate (3.7f);
            if (c.mode == LfoModule::modeRatio)
                lfo.SetRatio (3.0, 7.0);
            else if (c.mode == LfoModule::modeSync)
                lfo.SetSyncIndex (14);
            if (c.shape == LfoModule::shapeUser)
                lfo.SetCustomTable (table);
            else
                lfo.SetShape (c.shape);
            lfo.SetRetriggerMode (c.retrigger);
            lfo.SetRetriggerRateIndex (16);
            lfo.SetStartAngle (0.1f);
            lfo.SeedRandom (4242);
            lfo.SetFmAmount (0.6f);
        });

        if (c.fm)
        {
            stepped.SetFmInput (&steppedFm);
            run.SetFmInput (&runFm);
        }
    }

    template <class Change>
    void Both (Change change)
    {
        change (stepped);
        change (run);
    }

    // One of the settings a host or the interface may change between blocks.
    void ChangeSomething (std::mt19937& gen)
    {
        const auto pick = [&gen] (auto... values)
        {
            const std::array<std::common_type_t<decltype (values)...>, sizeof...(values)> all { values... };
            return all[std::uniform_int_distribution<size_t> (0, all.size() - 1) (gen)];
        };

        switch (std::uniform_int_distribution<int> (0, 11) (gen))
        {
            case 0: { const float hz = pick (0.1f, 3.7f, 19.0f, 0.0f, -2.0f, 800.0f); Both ([&] (LfoModule& l) { l.SetFreeRate (hz); }); break; }
            case 1: { const int index = pick (0, 1, 9, 14, 26); Both ([&] (LfoModule& l) { l.SetSyncIndex (index); }); break; }
            case 2: { const double n = pick (1.0, 3.0, 64.0), d = pick (1.0, 7.0, 64.0); Both ([&] (LfoModule& l) { l.SetRatio (n, d); }); break; }
            case 3: { const int mode = pick (0, 1, 2); Both ([&] (LfoModule& l) { l.SetMode (mode); }); break; }
            case 4:
            {
                // The shapes of the case mostly, now and then another one, the user table or one out of range.
                const int shape = pick (0, 1, 2, 3, 4, 5, 6, 7, 9);
                Both ([&] (LfoModule& l) { shape == LfoModule::shapeUser ? l.SetCustomTable (table) : l.SetShape (shape); });
                break;
            }
            case 5: { const int mode = pick (0, 1, 2, 3); Both ([&] (LfoModule& l) { l.SetRetriggerMode (mode); }); break; }
            case 6: { const int index = pick (1, 12, 16, 20); Both ([&] (LfoModule& l) { l.SetRetriggerRateIndex (index); }); break; }
            case 7: { const float angle = pick (0.0f, 0.1f, 0.5f, 0.99f, -0.3f, 7.3f); Both ([&] (LfoModule& l) { l.SetStartAngle (angle); }); break; }
            case 8: { const float amount = pick (0.6f, -0.6f, 0.0f, 1.0f, -1.0f, 0.5f, 1.0e30f, -inf, nan); Both ([&] (LfoModule& l) { l.SetFmAmount (amount); }); break; }
            case 9: { const double rate = pick (48000.0, 44100.0, 96000.0, 22050.0); Both ([&] (LfoModule& l) { l.SetSampleRate (rate); }); break; }
            case 10: { const float hz = pick (0.5f, 5.0f); Both ([&] (LfoModule& l) { l.SetFreeRate (hz); l.SetMode (LfoModule::modeFree); }); break; }
            default: { const int shape = pick (5, 6); Both ([&] (LfoModule& l) { l.SetShape (shape); }); break; }
        }
    }

    LfoModule stepped, run;
    float steppedFm = 0.0f, runFm = 0.0f;

private:
    const double* table;
};

// The FM input of one run: smooth, held, stepped, noisy, right at and beside whole octaves (for amounts
// of 1, -1 and 0.5), or with values no module should put out.
std::vector<float> FmValues (std::mt19937& gen, int length)
{
    std::vector<float> values ((size_t) length);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const float start = unit (gen);

    switch (std::uniform_int_distribution<int> (0, 5) (gen))
    {
        case 5:
            for (auto& v : values)
            {
                const float octave = (float) std::uniform_int_distribution<int> (-40, 40) (gen) * 0.25f;
                const int side = std::uniform_int_distribution<int> (-1, 1) (gen);
                v = side == 0 ? octave : std::nextafter (octave, side * inf);
            }
            break;
        case 0:
            for (int i = 0; i < length; ++i)
                values[(size_t) i] = (float) std::sin (start + 0.003 * i);
            break;
        case 1:
            std::fill (values.begin(), values.end(), start);
            break;
        case 2:
            for (int i = 0; i < length; ++i)
                values[(size_t) i] = start + (float) (i / 7) * 0.125f;
            break;
        case 3:
            for (auto& v : values)
                v = unit (gen);
            break;
        default:
        {
            const float odd[] = { nan, inf, -inf, 1.0e30f, -1.0e30f, 1.0e-40f, 0.0f, -0.0f, 0.3f, 0.3f, 3.0e9f };
            for (auto& v : values)
                v = odd[std::uniform_int_distribution<size_t> (0, std::size (odd) - 1) (gen)];
            break;
        }
    }

    return values;
}

// A block's transport: where it starts, how far each sample moves, tempo and denominator.
struct Transport
{
    double ppq, ppqPerSample, tempo, denominator;
};

Transport NextTransport (std::mt19937& gen, const Transport& last, double endOfLast)
{
    Transport t = last;
    t.ppq = endOfLast;
    const auto chance = [&gen] (double p) { return std::bernoulli_distribution (p) (gen); };

    if (chance (0.25))
    {
        const double tempos[] = { 120.0, 97.3, 300.0, 40.0, 0.0, 1.0e6 };
        t.tempo = tempos[std::uniform_int_distribution<size_t> (0, std::size (tempos) - 1) (gen)];
        t.ppqPerSample = t.tempo / 60.0 / 48000.0;
    }

    if (chance (0.15))
    {
        const double denominators[] = { 4.0, 8.0, 2.0, 3.0, 0.0, std::nan (""), 16.0 };
        t.denominator = denominators[std::uniform_int_distribution<size_t> (0, std::size (denominators) - 1) (gen)];
    }

    // Now and then the host jumps: a loop back to the start or by a little, pre-roll before the start, no
    // position, a far position, a position that runs backwards or is no number from the second sample on.
    if (chance (0.25))
    {
        switch (std::uniform_int_distribution<int> (0, 7) (gen))
        {
            case 0: t.ppq = 0.0; break;
            case 7: t.ppq = t.ppq > 2.0 ? t.ppq - std::uniform_real_distribution<double> (0.0, 2.0) (gen) : 0.5; break;
            case 1: t.ppq = -0.004; break;
            case 2: t.ppq = -3.0; break;
            case 3: t.ppq = std::nan (""); break;
            case 4: t.ppq = 1.0e17 + 3.0; break;
            case 5: t.ppq = 2.5; t.ppqPerSample = -0.001; break;
            default: t.ppq = 1.0; t.ppqPerSample = std::nan (""); break;
        }
    }
    else if (! (t.ppq >= 0.0) || ! (t.ppqPerSample >= 0.0) || t.ppq > 1.0e9)
    {
        // Back to an ordinary position after a jump.
        t.ppq = 8.0;
        t.ppqPerSample = t.tempo / 60.0 / 48000.0;
    }

    return t;
}

std::vector<double> UserTable()
{
    std::vector<double> table (LfoModule::tableSize);
    for (int i = 0; i < LfoModule::tableSize; ++i)
        table[(size_t) i] = std::tanh (3.0 * std::sin (6.283185307179586 * i / LfoModule::tableSize)) * 0.9 + 0.05;
    return table;
}

// Every mode, shape and retrigger mode, with and without FM.
std::vector<Case> EveryCase()
{
    std::vector<Case> cases;
    for (int mode : { LfoModule::modeFree, LfoModule::modeSync, LfoModule::modeRatio })
        for (int shape = LfoModule::shapeSine; shape <= LfoModule::shapeUser; ++shape)
            for (int retrigger : { LfoModule::retriggerNone, LfoModule::retriggerCycle, LfoModule::retriggerNote })
                for (bool fm : { false, true })
                    cases.push_back ({ mode, shape, retrigger, fm });
    return cases;
}

// Runs one case through its script; the first difference found, or an empty string.
std::string Compare (const Case& c, unsigned seed, const std::vector<double>& table)
{
    std::mt19937 gen (seed);
    Pair pair (c, table.data());
    Transport transport { 0.0, 120.0 / 60.0 / 48000.0, 120.0, 4.0 };
    double position = 0.0;
    const int lengths[] = { 1, 2, 31, 32, 500 };
    std::vector<float> stepped, run;

    for (int block = 0; block < 40; ++block)
    {
        if (block > 0 && std::bernoulli_distribution (0.4) (gen))
            pair.ChangeSomething (gen);

        transport = NextTransport (gen, transport, position);
        position = transport.ppq;
        pair.Both ([] (LfoModule& l) { l.BeginBlock(); });
        const int runs = std::uniform_int_distribution<int> (1, 5) (gen);

        for (int r = 0; r < runs; ++r)
        {
            // Between runs: a note, or a stopped stretch that holds the start angle.
            const int event = std::uniform_int_distribution<int> (0, 9) (gen);
            if (event < 3)
                pair.Both ([] (LfoModule& l) { l.NoteOn(); });
            else if (event == 3)
                pair.Both ([] (LfoModule& l) { l.ResetPhase(); });

            const int length = lengths[std::uniform_int_distribution<size_t> (0, std::size (lengths) - 1) (gen)];
            const auto fm = FmValues (gen, length);
            stepped.assign ((size_t) length, 0.0f);
            run.assign ((size_t) length, -7.0f);

            double ppq = position;
            for (int i = 0; i < length; ++i)
            {
                pair.steppedFm = fm[(size_t) i];
                ProcessLfo (pair.stepped, ppq, transport.tempo, transport.denominator);
                stepped[(size_t) i] = pair.stepped.GetOutput();
                ppq += transport.ppqPerSample;
            }

            const double after = ProcessLfoRun (pair.run, position, transport.ppqPerSample, transport.tempo, transport.denominator,
                                                pair.run.GetBlockFmInput() != nullptr ? fm.data() : nullptr, run.data(), length);
            position = ppq;

            // The position after the run is the one the steps reached, to the bit (NaN as NaN).
            if (std::memcmp (&after, &ppq, sizeof (double)) != 0 && ! (std::isnan (after) && std::isnan (ppq)))
                return Describe (c) + ": block " + std::to_string (block) + ", run " + std::to_string (r)
                       + ": position after " + std::to_string (after) + ", stepped to " + std::to_string (ppq);

            const float steppedLast = pair.stepped.GetOutput(), runLast = pair.run.GetOutput();

            if (std::memcmp (stepped.data(), run.data(), stepped.size() * sizeof (float)) != 0
                || std::memcmp (&steppedLast, &runLast, sizeof (float)) != 0)
            {
                size_t i = 0;
                while (i < stepped.size() && std::memcmp (&stepped[i], &run[i], sizeof (float)) == 0)
                    ++i;

                return Describe (c) + ": block " + std::to_string (block) + ", run " + std::to_string (r)
                       + " of length " + std::to_string (length) + ", sample " + std::to_string (i) + ": stepped "
                       + std::to_string (i < stepped.size() ? stepped[i] : steppedLast) + ", run "
                       + std::to_string (i < run.size() ? run[i] : runLast);
            }
        }
    }

    return {};
}

void CompareEveryCase (unsigned scripts, unsigned firstSeed)
{
    const auto table = UserTable();
    const auto cases = EveryCase();

    for (size_t n = 0; n < cases.size(); ++n)
        for (unsigned script = 0; script < scripts; ++script)
        {
            const auto difference = Compare (cases[n], (unsigned) (n * scripts + script + firstSeed), table);
            EXPECT_TRUE (difference.empty()) << difference << " (script " << script << ")";
        }
}

TEST (LfoRun, PutsOutTheBytesOfTheSameStepsOneByOne)
{
    CompareEveryCase (3, 1);
}

// The processor runs its blocks with denormals flushed to zero, which changes what some products and
// comparisons give: the run must follow the steps there too.
TEST (LfoRun, PutsOutTheBytesOfTheStepsWithDenormalsFlushed)
{
    const juce::ScopedNoDenormals flushed;
    CompareEveryCase (2, 100000);
}

// The user table is read as it is when the step is made: a waveform edited between runs shows in the
// next run's output at once, in both.
TEST (LfoRun, ReadsAUserTableEditedBetweenRuns)
{
    auto table = UserTable();
    Pair pair ({ LfoModule::modeFree, LfoModule::shapeUser, LfoModule::retriggerNone, false }, table.data());
    pair.Both ([] (LfoModule& l) { l.BeginBlock(); });
    std::vector<float> stepped (64), run (64);

    for (int r = 0; r < 4; ++r)
    {
        for (auto& v : table)
            v = -v * 0.5 + 0.01 * r;

        for (int i = 0; i < 64; ++i)
        {
            ProcessLfo (pair.stepped, 1.0, 120.0, 4.0);
            stepped[(size_t) i] = pair.stepped.GetOutput();
        }

        ProcessLfoRun (pair.run, 1.0, 0.0, 120.0, 4.0, nullptr, run.data(), 64);
        EXPECT_EQ (std::memcmp (stepped.data(), run.data(), 64 * sizeof (float)), 0) << r;
    }
}
} // namespace

// A block takes the settings, and chooses the loop its runs take, only when one of them was set since the
// last block. Each setter, used between blocks, must show in the next block's output exactly as it does
// in an LFO that is made to take every setting afresh at every block (its FM input and start angle set
// again to what they are) and in one stepped sample by sample, and differently from an LFO that was left
// as it was.
TEST (LfoRun, EverySetterTakesEffectAtTheNextBlock)
{
    const auto table = UserTable();

    struct Row
    {
        const char* name;
        std::function<void (LfoModule&)> setUp;
        std::function<void (LfoModule&, const float* fmInput)> change;
    };

    const auto nothing = [] (LfoModule&) {};
    const Row rows[] = {
        { "sample rate", nothing, [] (LfoModule& l, const float*) { l.SetSampleRate (44100.0); } },
        { "free rate", nothing, [] (LfoModule& l, const float*) { l.SetFreeRate (11.0f); } },
        { "note value", [] (LfoModule& l) { l.SetMode (LfoModule::modeSync); }, [] (LfoModule& l, const float*) { l.SetSyncIndex (9); } },
        { "ratio", [] (LfoModule& l) { l.SetMode (LfoModule::modeRatio); }, [] (LfoModule& l, const float*) { l.SetRatio (5.0, 3.0); } },
        { "retrigger rate", [] (LfoModule& l) { l.SetRetriggerMode (LfoModule::retriggerCycle); },
          [] (LfoModule& l, const float*) { l.SetRetriggerRateIndex (26); } },
        { "mode", nothing, [] (LfoModule& l, const float*) { l.SetMode (LfoModule::modeSync); } },
        { "retrigger mode", nothing, [] (LfoModule& l, const float*) { l.SetRetriggerMode (LfoModule::retriggerCycle); } },
        { "shape", nothing, [] (LfoModule& l, const float*) { l.SetShape (LfoModule::shapeRandomSine); } },
        { "user table", nothing, [&table] (LfoModule& l, const float*) { l.SetCustomTable (table.data()); } },
        { "FM amount", nothing, [] (LfoModule& l, const float*) { l.SetFmAmount (-0.9f); } },
        { "FM amount off", nothing, [] (LfoModule& l, const float*) { l.SetFmAmount (0.0f); } },
        { "shape of a synced LFO", [] (LfoModule& l) { l.SetMode (LfoModule::modeSync); },
          [] (LfoModule& l, const float*) { l.SetShape (LfoModule::shapeTriangle); } },
        { "start angle", nothing, [] (LfoModule& l, const float*) { l.SetStartAngle (0.4f); } },
        { "FM input off", nothing, [] (LfoModule& l, const float*) { l.SetFmInput (nullptr); } },
        { "FM input on", [] (LfoModule& l) { l.SetFmInput (nullptr); }, [] (LfoModule& l, const float* in) { l.SetFmInput (in); } },
    };

    constexpr int blockSize = 32;
    constexpr double ppqPerSample = 120.0 / 60.0 / 48000.0;

    for (const auto& row : rows)
    {
        // changed: the setter only; refreshed: the setter, then every block takes all settings afresh;
        // stepped: the setter, stepped one sample at a time; unchanged: none of it.
        LfoModule changed, refreshed, stepped, unchanged;
        LfoModule* const all[] = { &changed, &refreshed, &stepped, &unchanged };
        // What the LFOs' FM inputs point at: the runs are given their values apart, the stepped LFO reads them here.
        float runFm = 0.0f, steppedFm = 0.0f;
        const auto fmOf = [&] (const LfoModule& lfo) { return &lfo == &stepped ? &steppedFm : &runFm; };
        std::vector<float> outputs[4];

        for (auto* lfo : all)
        {
            lfo->SetSampleRate (48000.0);
            lfo->SetFreeRate (3.7f);
            lfo->SetSyncIndex (14);
            lfo->SetMode (LfoModule::modeFree);
            lfo->SetRetriggerRateIndex (16);
            lfo->SetStartAngle (0.1f);
            lfo->SetFmAmount (0.6f);
            lfo->SetFmInput (fmOf (*lfo));
            lfo->SeedRandom (4242);
            row.setUp (*lfo);
        }

        double ppq = 1.0;

        for (int block = 0; block < 80; ++block)
        {
            if (block == 8)
                for (auto* lfo : { &changed, &refreshed, &stepped })
                    row.change (*lfo, fmOf (*lfo));

            // Set again to what they are: the next block takes every setting.
            refreshed.SetFmInput (refreshed.GetFmInput());
            refreshed.SetStartAngle (block >= 8 && row.name == std::string ("start angle") ? 0.4f : 0.1f);

            float fm[blockSize];
            for (int i = 0; i < blockSize; ++i)
                fm[i] = (float) std::sin (0.01 * (block * blockSize + i)) * 0.8f;

            double after = ppq;

            for (int n = 0; n < 4; ++n)
            {
                all[n]->BeginBlock();
                float out[blockSize];

                if (all[n] == &stepped)
                {
                    double position = ppq;

                    for (int i = 0; i < blockSize; ++i)
                    {
                        steppedFm = fm[i];
                        ProcessLfo (stepped, position, 120.0, 4.0);
                        out[i] = stepped.GetOutput();
                        position += ppqPerSample;
                    }
                }
                else
                {
                    after = ProcessLfoRun (*all[n], ppq, ppqPerSample, 120.0, 4.0,
                                           all[n]->GetBlockFmInput() != nullptr ? fm : nullptr, out, blockSize);
                }

                outputs[n].insert (outputs[n].end(), out, out + blockSize);
            }

            ppq = after;
        }

        const auto same = [&outputs] (int a, int b)
        {
            return std::memcmp (outputs[a].data(), outputs[b].data(), outputs[a].size() * sizeof (float)) == 0;
        };

        EXPECT_TRUE (same (0, 1)) << row.name << ": as when every setting is taken afresh";
        EXPECT_TRUE (same (0, 2)) << row.name << ": as when stepped one sample at a time";
        EXPECT_FALSE (same (1, 3)) << row.name << ": the change shows";
    }
}
