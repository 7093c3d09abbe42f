// Cost of one LFO per sample in each of its configurations: stepped one sample at a time (ProcessLfo,
// as the processor's per-sample walk does) and run over stretches of samples (ProcessLfoRun), both in
// blocks of 512 samples. The first three configurations are the busy patch's LFOs.
//   build/bench/olvarin_lfo_bench                      ns per sample
//   valgrind --tool=callgrind --toggle-collect='CountedSamples*'
//            build/bench/olvarin_lfo_bench --count <configuration> <run|steps> <samples>
// counts instructions for one configuration (divide the total by the samples).

#include "engine/LfoModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int blockSize = 512;
// A note arrives at this sample of every block, splitting the block into two runs.
constexpr int noteAt = 200;

struct Configuration
{
    const char* name;
    int mode;
    int shape;
    int retrigger;
    bool fm;
};

constexpr std::array<Configuration, 9> configurations { {
    { "SyncSineFm", LfoModule::modeSync, LfoModule::shapeSine, LfoModule::retriggerNone, true },
    { "RatioSawDownNoteFm", LfoModule::modeRatio, LfoModule::shapeSawDown, LfoModule::retriggerNote, true },
    { "FreeRandomSineCycleFm", LfoModule::modeFree, LfoModule::shapeRandomSine, LfoModule::retriggerCycle, true },
    { "FreeSine", LfoModule::modeFree, LfoModule::shapeSine, LfoModule::retriggerNone, false },
    { "FreeSineFm", LfoModule::modeFree, LfoModule::shapeSine, LfoModule::retriggerNone, true },
    { "SyncTriangle", LfoModule::modeSync, LfoModule::shapeTriangle, LfoModule::retriggerNone, false },
    { "SyncSquareNote", LfoModule::modeSync, LfoModule::shapeSquare, LfoModule::retriggerNote, false },
    { "FreeUserCycle", LfoModule::modeFree, LfoModule::shapeUser, LfoModule::retriggerCycle, false },
    { "RatioRandomSquareFm", LfoModule::modeRatio, LfoModule::shapeRandomSquare, LfoModule::retriggerNone, true },
} };

// One LFO in a configuration, with the FM input of a block as another module would give it: a slow
// sine, new at every sample.
class Setup
{
public:
    explicit Setup (const Configuration& c)
    {
        for (int i = 0; i < LfoModule::tableSize; ++i)
            userTable[(size_t) i] = std::tanh (3.0 * std::sin (6.283185307179586 * i / LfoModule::tableSize));

        lfo.SetSampleRate (sampleRate);
        lfo.SetMode (c.mode);
        lfo.SetFreeRate (2.3f);
        if (c.mode == LfoModule::modeRatio)
            lfo.SetRatio (3.0, 7.0);
        else if (c.mode == LfoModule::modeSync)
            lfo.SetSyncIndex (12);
        if (c.shape == LfoModule::shapeUser)
            lfo.SetCustomTable (userTable.data());
        else
            lfo.SetShape (c.shape);
        lfo.SetRetriggerMode (c.retrigger);
        lfo.SetRetriggerRateIndex (10);
        lfo.SetStartAngle (0.25f);
        lfo.SeedRandom (7919);

        for (size_t i = 0; i < fmSignal.size(); ++i)
            fmSignal[i] = (float) std::sin (0.7 * 6.283185307179586 * (double) i / sampleRate);

        if (c.fm)
        {
            lfo.SetFmAmount (0.65f);
            lfo.SetFmInput (&fmSource);
        }
    }

    // One block as runs: BeginBlock, a run up to the note, the note, a run to the end.
    void RunBlock() noexcept
    {
        FillFm();
        lfo.BeginBlock();
        const float* const fm = lfo.GetBlockFmInput() != nullptr ? fmValues.data() : nullptr;
        const double ppqPerSample = bpm / 60.0 / sampleRate;

        ProcessLfoRun (lfo, ppq, ppqPerSample, bpm, 4.0, fm, outputs.data(), noteAt);
        lfo.NoteOn();
        ProcessLfoRun (lfo, ppq + noteAt * ppqPerSample, ppqPerSample, bpm, 4.0, fm == nullptr ? nullptr : fm + noteAt,
                       outputs.data() + noteAt, blockSize - noteAt);
        AdvancePosition();
    }

    // The same block one step at a time, the FM input read through its pointer.
    void StepBlock() noexcept
    {
        FillFm();
        lfo.BeginBlock();
        double position = ppq;
        const double ppqPerSample = bpm / 60.0 / sampleRate;

        for (int i = 0; i < blockSize; ++i)
        {
            if (i == noteAt)
                lfo.NoteOn();

            fmSource = fmValues[(size_t) i];
            ProcessLfo (lfo, position, bpm, 4.0);
            outputs[(size_t) i] = lfo.GetOutput();
            position += ppqPerSample;
        }

        AdvancePosition();
    }

    const float* Outputs() const noexcept { return outputs.data(); }

private:
    // The FM input repeats every fmBlocks blocks; the position moves on by whole blocks.
    void FillFm() noexcept
    {
        const auto* block = fmSignal.data() + (size_t) (blocksDone % fmBlocks) * blockSize;
        std::copy (block, block + blockSize, fmValues.begin());
    }

    void AdvancePosition() noexcept
    {
        ++blocksDone;
        ppq = (double) blocksDone * blockSize * (bpm / 60.0 / sampleRate);
    }

    LfoModule lfo;
    std::array<double, LfoModule::tableSize> userTable {};
    float fmSource = 0.0f;
    static constexpr int fmBlocks = 64;
    std::vector<float> fmSignal = std::vector<float> ((size_t) fmBlocks * blockSize);
    long long blocksDone = 0;
    double ppq = 0.0;
    std::array<float, blockSize> fmValues {};
    std::array<float, blockSize> outputs {};
};

void Measure (benchmark::State& state, bool asRuns)
{
    Setup setup (configurations[(size_t) state.range (0)]);

    for (auto _ : state)
    {
        if (asRuns)
            setup.RunBlock();
        else
            setup.StepBlock();

        benchmark::DoNotOptimize (setup.Outputs());
        benchmark::ClobberMemory();
    }

    // Seconds per 1e-9 samples is ns per sample.
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (samples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (configurations[(size_t) state.range (0)].name);
}

void LfoSteps (benchmark::State& state) { Measure (state, false); }
void LfoRun (benchmark::State& state) { Measure (state, true); }

void EveryConfiguration (benchmark::internal::Benchmark* b)
{
    for (size_t c = 0; c < configurations.size(); ++c)
        b->Arg ((int64_t) c);
    b->ArgName ("configuration");
}

BENCHMARK (LfoSteps)->Apply (EveryConfiguration);
BENCHMARK (LfoRun)->Apply (EveryConfiguration);
} // namespace

// Outside the namespace and never inlined, so that callgrind can count exactly this.
__attribute__ ((noinline)) void CountedSamples (Setup& setup, bool asRuns, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        if (asRuns)
            setup.RunBlock();
        else
            setup.StepBlock();

        benchmark::DoNotOptimize (setup.Outputs());
    }
}

int main (int argc, char** argv)
{
    if (argc == 5 && std::strcmp (argv[1], "--count") == 0)
    {
        const int c = std::atoi (argv[2]);
        const long samples = std::atol (argv[4]);

        if (c < 0 || c >= (int) configurations.size() || samples < blockSize)
        {
            std::fprintf (stderr, "usage: olvarin_lfo_bench --count <0..%d> <run|steps> <samples>\n",
                          (int) configurations.size() - 1);
            return 2;
        }

        Setup setup (configurations[(size_t) c]);
        CountedSamples (setup, std::strcmp (argv[3], "run") == 0, (int) (samples / blockSize));
        return 0;
    }

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
