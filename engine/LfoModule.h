#pragma once

#include "engine/ExactFmod.h"
#include "engine/WavetableOscillator.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

// One LFO: free-running in hertz, or locked to the host position with a cycle on the note-value grid
// (sync) or a ratio of bars (ratio). Seven built-in shapes read the sine table; user waveforms read their
// own 1024-entry table. An FM input bends the rate in octaves; the phase can restart on each note or at a
// fixed musical period.
//
// Setters run on whichever thread changes a parameter, several at once at times (host automation and
// the interface), and only store their raw inputs atomically and count the change. The audio thread
// takes them with BeginBlock at the first block after a change, deriving the rate and cycle length from
// one set of them, so a change lands at the next block (a block after none keeps what it took); it
// then runs ProcessLfo (one step) or ProcessLfoRun (a stretch of steps, the same bytes), NoteOn and
// ResetPhase on plain copies.
class LfoModule
{
public:
    enum Mode { modeFree = 0, modeSync = 1, modeRatio = 2 };
    // 3 also means no retrigger: the handler's choice list maps both ends onto "none".
    enum RetriggerMode { retriggerNone = 0, retriggerCycle = 1, retriggerNote = 2 };
    enum Shape { shapeSine = 0, shapeSquare, shapeTriangle, shapeSawDown, shapeSawUp, shapeRandomSine,
                 shapeRandomSquare, shapeUser };

    // Every table the LFO reads, the user waveforms included, has this many entries.
    static constexpr int tableSize = 1024;

    LfoModule();

    void SetSampleRate (double sampleRate) noexcept { oscillator.SetSampleRate (sampleRate); SettingsChanged(); }
    void SetFreeRate (float hz) noexcept;
    // A note value 0..26 of the tempo-sync grid.
    void SetSyncIndex (int index) noexcept;
    // A cycle of numerator / denominator bars; each part is held within 1..64.
    void SetRatio (double numerator, double denominator) noexcept;
    // Whether the stored ratio is the one SetRatio would store for these parts.
    bool HoldsRatio (double numerator, double denominator) const noexcept;
    void SetRetriggerRateIndex (int index) noexcept;
    // Restarts the phase at the start angle (at the next block, on the audio thread).
    void SetMode (int newMode) noexcept;
    void SetRetriggerMode (int newMode) noexcept { retriggerMode.store (newMode, std::memory_order_relaxed); SettingsChanged(); }
    // A built-in shape 0..6 on the sine table.
    void SetShape (int newShape) noexcept;
    // A user waveform: tableSize values that stay valid for the LFO's life.
    void SetCustomTable (const double* userTable) noexcept;
    void SetFmAmount (float amount) noexcept { fmAmount.store (amount, std::memory_order_relaxed); SettingsChanged(); }
    void SetStartAngle (float angle) noexcept { oscillator.SetPhaseOffset (angle); SettingsChanged(); }

    // Routed inputs (null = not connected). The main input is wired by the routing like any other but
    // changes nothing in the LFO's output; the FM input bends the rate.
    void SetInput (const float* source) noexcept { input.store (source, std::memory_order_relaxed); }
    void SetFmInput (const float* source) noexcept { fmInput.store (source, std::memory_order_relaxed); SettingsChanged(); }
    const float* GetInput() const noexcept { return input.load (std::memory_order_relaxed); }
    const float* GetFmInput() const noexcept { return fmInput.load (std::memory_order_relaxed); }

    // Audio thread, before the samples of each block: takes the settings, when any has been set since
    // the last block.
    void BeginBlock() noexcept
    {
        if (const auto version = settingsVersion.load (std::memory_order_acquire); version != takenVersion)
        {
            takenVersion = version;
            TakeSettings();
        }

        tempoTaken = false;
    }

    // Makes the random shapes repeat from run to run (benchmarks, tests). Before playback, or on the
    // audio thread.
    void SeedRandom (juce::int64 seed) noexcept { random.setSeed (seed); }

    // The rate and cycle the audio thread derived at its last block.
    struct RateSettings
    {
        double hz = 1.0, cycleBars = 1.0;
        bool operator== (const RateSettings& o) const noexcept { return hz == o.hz && cycleBars == o.cycleBars; }
    };

    const RateSettings& GetRateSettings() const noexcept { return derivedRate; }
    // Audio thread: a stopped transport holds the phase at the start angle.
    void ResetPhase() noexcept;
    // Audio thread: an accepted note-on restarts the phase when the retrigger mode asks for it.
    void NoteOn() noexcept;

    // The LFO's value, -1..1; the address stays the same for the LFO's life so the routing can point at it.
    float GetOutput() const noexcept { return output; }
    const float* GetOutputAddress() const noexcept { return &output; }

    // The FM input this block took (null: none); a run of steps is given its values sample by sample.
    const float* GetBlockFmInput() const noexcept { return blockFmInput; }

    friend void ProcessLfo (LfoModule&, double ppq, double tempo, double denominator) noexcept;
    friend double ProcessLfoRun (LfoModule&, double ppq, double ppqPerSample, double tempo, double denominator,
                                 const float* fmValues, float* outputs, int numSamples) noexcept;

private:
    // FM input x amount x 4 gives octaves; ordinary inputs (-1..1) stay within 4. A runaway input (a
    // feedback loop, a hosted plug-in's output) is held at this many octaves so that rates and cycle
    // lengths stay finite.
    static constexpr double maxFmOctaves = 32.0;

    // The step is made of the small functions below, shared by the single step (ProcessLfo) and the run
    // (RunSteps). They work on the running state handed to them: the members, which a run steps in
    // place. They are defined in the header so that they inline; what only runs on a change (a new
    // tempo, a new random amplitude) stays out of line.

    // The tempo is the block's: checked at the first step of a block only.
    void ApplyTempo (double tempo, double denominator) noexcept
    {
        if (tempoTaken)
            return;

        tempoTaken = true;

        if (tempo != seenTempo || denominator != seenDenominator)
            NewTempo (tempo, denominator);
    }

    // Every setter ends by counting a change, after storing its value: a block that sees the new
    // count finds the value.
    void SettingsChanged() noexcept { settingsVersion.fetch_add (1, std::memory_order_release); }
    void TakeSettings() noexcept;

    void NewTempo (double tempo, double denominator) noexcept;
    void RetuneToTempo (double tempo, double denominator, int currentMode) noexcept;
    void DeriveRate() noexcept;

    // How the FM input bends the rate, kept from sample to sample: the input, octaves and power of the
    // last change (NaN: none yet) and the factor in force.
    struct FmState
    {
        // NaN when the next input must be taken afresh (a new amount or mode, FM off).
        float inputSeen = std::numeric_limits<float>::quiet_NaN();
        double octaves = std::numeric_limits<double>::quiet_NaN();
        double factorOfOctaves = 1.0;
        double factor = 1.0;
    };

    // Takes the FM input of one sample into fm.factor.
    static void TakeFmInput (FmState& fm, float in, float amount, bool isLocked) noexcept
    {
        // The same input as at the last sample bends the rate as it did then (NaN never matches).
        if (in == fm.inputSeen)
            return;

        fm.inputSeen = in;
        double octaves = (double) (in * amount) * 4.0;
        octaves = std::isfinite (octaves) ? juce::jlimit (-maxFmOctaves, maxFmOctaves, octaves) : 0.0;

        // Locked to the position, only whole octaves keep the cycle aligned with the bar.
        if (isLocked)
            octaves = amount >= 0.0f ? WholeAbove (octaves) : WholeBelow (octaves);

        // The input mostly moves within one octave (always so when locked): the power is only
        // recomputed when the octaves change.
        if (octaves != fm.octaves)
        {
            fm.octaves = octaves;
            fm.factorOfOctaves = std::exp2 (octaves);
        }

        fm.factor = fm.factorOfOctaves;
    }

    // std::ceil and std::floor for the octaves, which are finite and within maxFmOctaves: truncation
    // to an integer is exact there and costs two conversions rather than the library's rounding
    // (without SSE4.1 the compiler cannot inline it). Only the sign of a zero may differ, and 2 to the
    // power of either zero is 1.
    static double WholeAbove (double x) noexcept
    {
        const auto whole = (double) (long long) x;
        return whole < x ? whole + 1.0 : whole;
    }

    static double WholeBelow (double x) noexcept
    {
        const auto whole = (double) (long long) x;
        return whole > x ? whole - 1.0 : whole;
    }

    // The cycle in bars bent by FM. Dividing by a factor of exactly 1 changes nothing, and the quotient of
    // the last sample is mostly the one needed again: a division only when either operand changes.
    struct BarsQuotient
    {
        double dividend = std::numeric_limits<double>::quiet_NaN();
        double divisor = 1.0, bars = 1.0;
    };

    static double BarsWithFm (BarsQuotient& q, double bars, double factor) noexcept
    {
        if (factor == 1.0)
            return bars;

        if (bars != q.dividend || factor != q.divisor)
        {
            q.dividend = bars;
            q.divisor = factor;
            q.bars = bars / factor;
        }

        return q.bars;
    }

    // Where in its cycle a note restarted a locked phase, bent by FM. The note's phase moves only with a
    // new note or another FM octave: the modulo only when either changes (NaN: none yet).
    struct NoteShift
    {
        double phaseSeen = std::numeric_limits<double>::quiet_NaN();
        double factorSeen = 1.0, shift = 0.0;
    };

    static double ShiftOfNote (NoteShift& n, double notePhase, double factor) noexcept
    {
        if (notePhase != n.phaseSeen || factor != n.factorSeen)
        {
            n.phaseSeen = notePhase;
            n.factorSeen = factor;
            n.shift = ExactFmod (notePhase * factor, 1.0);
        }

        return n.shift;
    }

    // The locked phase, 0..1 in a cycle of cycleBeats; and the same restarted where a note came (shift).
    static double LockedPhase (double ppq, double cycleBeats, FmodCursor& cursor) noexcept
    {
        return ExactFmod (ppq, cycleBeats, cursor) / cycleBeats;
    }

    static double ShiftedPhase (double phase, double shift) noexcept
    {
        phase -= shift;

        if (phase < 0.0)
            phase += 1.0;
        else if (phase >= 1.0)
            phase -= 1.0;

        return phase;
    }

    // The note's position in the unbent cycle, taken at the first step after the note.
    void TakeNotePosition (double ppq) noexcept
    {
        const double noteCycleBeats = cycleBars * beatsPerBar;
        notePhase = ExactFmod (ppq, noteCycleBeats) / noteCycleBeats;
        notePending = false;
    }

    // The shapes as the run chooses them: the sine and user shapes differ only in their table, and so do
    // the two random ones built on a table; anything else puts out 0.
    enum ShapeKind { kindTable, kindSquare, kindTriangle, kindSawDown, kindSawUp, kindRandomTable,
                     kindRandomSquare, kindNone };

    static constexpr bool IsRandom (int kind) noexcept { return kind == kindRandomTable || kind == kindRandomSquare; }

    // The output for phase p (0 <= p < 1) and the random shapes' amplitude of this half cycle; only the
    // table shapes read the table.
    template <int kind, WavetableOscillator::Shared shared>
    static float ShapeValue (double p, const double* table, float amplitude) noexcept
    {
        if constexpr (kind == kindTable)
            return (float) WavetableOscillator::ReadAt<shared, tableSize> (table, p);
        else if constexpr (kind == kindSquare)
            return p <= 0.5 ? 1.0f : -1.0f;
        else if constexpr (kind == kindTriangle)
        {
            if (p <= 0.25) return (float) (4.0 * p);
            if (p <= 0.5)  return (float) (1.0 - 4.0 * (p - 0.25));
            if (p <= 0.75) return (float) (4.0 * (0.5 - p));
            return (float) (4.0 * (p - 0.75) - 1.0);
        }
        else if constexpr (kind == kindSawDown)
            return 2.0f * (float) (0.5 - p);
        else if constexpr (kind == kindSawUp)
            return (float) (2.0 * (p - 0.5));
        else if constexpr (kind == kindRandomTable)
            return (float) WavetableOscillator::ReadAt<shared, tableSize> (table, p) * amplitude;
        else if constexpr (kind == kindRandomSquare)
            return (p <= 0.5 ? 1.0f : -1.0f) * amplitude;
        else
            return 0.0f;
    }

    // The sign of the half cycle that phase p is in.
    static float HalfOf (double p) noexcept { return p <= 0.5 ? 1.0f : -1.0f; }

    // The output at phase p, drawing a new amplitude (held in sign and amplitude) when a random shape
    // enters another half cycle.
    template <int kind, WavetableOscillator::Shared shared>
    float ShapeAt (double p, const double* table, float& sign, float& amplitude) noexcept
    {
        if constexpr (IsRandom (kind))
        {
            const float half = HalfOf (p);

            if (half != sign)
            {
                sign = half;
                amplitude = DrawRandomAmplitude (half);
            }
        }

        return ShapeValue<kind, shared> (p, table, amplitude);
    }

    // The amplitude of a new half cycle of the given sign.
    float DrawRandomAmplitude (float sign) noexcept;

    // The single step, on the members.
    double ApplyFm() noexcept
    {
        if (! fmActive)
            return baseRate;

        TakeFmInput (fm, *blockFmInput, blockFmAmount, locked);
        return fm.factor * baseRate;
    }

    void StepLockedPhase (double ppq) noexcept
    {
        double phase = LockedPhase (ppq, BarsWithFm (barsQuotient, cycleBars, fm.factor) * beatsPerBar, lockedCursor);

        if (blockRetriggerMode == retriggerNote)
        {
            if (notePending)
                TakeNotePosition (ppq);

            phase = ShiftedPhase (phase, ShiftOfNote (noteShift, notePhase, fm.factor));
        }

        oscillator.MoveToPhase (phase);
    }

    // The position's place in the cycle retrigger's period; true when the period has wrapped since the
    // last sample.
    static bool PeriodWrapped (double ppq, double periodBeats, FmodCursor& cursor, double& lastPosition) noexcept
    {
        const double position = ExactFmod (ppq, periodBeats, cursor) / periodBeats;
        const bool wrapped = lastPosition > position;
        lastPosition = position;
        return wrapped;
    }

    void StepFreePhase (double ppq, double hz) noexcept
    {
        if (blockRetriggerMode == retriggerCycle
            && PeriodWrapped (ppq, retriggerBars * beatsPerBar, retriggerCursor, lastCyclePhase))
            oscillator.ResetPhase();

        oscillator.Advance (hz);
    }

    float ShapeOutput (double p) noexcept
    {
        using Shared = WavetableOscillator::Shared;
        // The sine table is never written after construction.
        const double* const table = oscillator.GetBlockTable();
        const bool plain = table == sineTable;

        switch (blockShape)
        {
            case shapeSine:
            case shapeUser:
                return plain ? ShapeAt<kindTable, Shared::no> (p, table, currentSign, randomAmplitude)
                             : ShapeAt<kindTable, Shared::yes> (p, table, currentSign, randomAmplitude);
            case shapeSquare:       return ShapeAt<kindSquare, Shared::no> (p, table, currentSign, randomAmplitude);
            case shapeTriangle:     return ShapeAt<kindTriangle, Shared::no> (p, table, currentSign, randomAmplitude);
            case shapeSawDown:      return ShapeAt<kindSawDown, Shared::no> (p, table, currentSign, randomAmplitude);
            case shapeSawUp:        return ShapeAt<kindSawUp, Shared::no> (p, table, currentSign, randomAmplitude);
            case shapeRandomSine:
                return plain ? ShapeAt<kindRandomTable, Shared::no> (p, table, currentSign, randomAmplitude)
                             : ShapeAt<kindRandomTable, Shared::yes> (p, table, currentSign, randomAmplitude);
            case shapeRandomSquare: return ShapeAt<kindRandomSquare, Shared::no> (p, table, currentSign, randomAmplitude);
            default:                return 0.0f;
        }
    }

    // The run: numSamples steps from ppq on, every one of them past the pre-roll, the tempo taken and
    // fmValues given when FM is active, in the loop for the settings taken last. Returns the position
    // after the last step.
    double RunSteps (double ppq, double ppqPerSample, const float* fmValues, float* outputs, int numSamples) noexcept
    {
        return runner (*this, ppq, ppqPerSample, fmValues, outputs, numSamples);
    }

    // The loop of one choice of settings, chosen when they are taken.
    using Runner = double (*) (LfoModule&, double ppq, double ppqPerSample, const float* fmValues, float* outputs,
                               int numSamples) noexcept;
    Runner ChooseRunner() const noexcept;

    template <bool isLocked, bool retriggers, bool withFm>
    Runner RunnerOfShape() const noexcept;

    // A run in the loop of one choice.
    template <bool isLocked, bool retriggers, bool withFm, int kind, WavetableOscillator::Shared shared>
    static double RunAs (LfoModule&, double ppq, double ppqPerSample, const float* fmValues, float* outputs, int numSamples) noexcept;

    // The steps of one choice of settings, with what the settings fix in its own fields (LfoModule.cpp).
    template <bool isLocked, bool retriggers, bool withFm, int kind, WavetableOscillator::Shared shared>
    struct Run;

    float output = 0.0f;
    std::atomic<const float*> input { nullptr };
    std::atomic<const float*> fmInput { nullptr };
    // One table for every LFO of the process: computed once, never written again.
    const double* const sineTable;

    // The raw rate inputs: which kind of rate was set last (free or a note value/ratio), and each kind's
    // value; rateChanged tells the audio thread to derive the rate again.
    std::atomic<bool> freeRateChosen { true };
    std::atomic<float> freeRate { 1.0f };
    std::atomic<int> syncIndex { 0 };
    std::atomic<double> ratioNumerator { 1.0 }, ratioDenominator { 1.0 };
    std::atomic<bool> rateChanged { false };
    WavetableOscillator oscillator;
    std::atomic<int> shape { shapeSine };
    std::atomic<const double*> customTable { nullptr };
    std::atomic<double> retriggerBarsSetting { 1.0 };
    std::atomic<int> mode { modeFree };
    std::atomic<int> retriggerMode { retriggerNone };
    std::atomic<bool> phaseResetPending { false };
    // Written as -1 by SetShape so that a new random shape starts on a fresh half cycle.
    std::atomic<float> lastSign { -1.0f };
    std::atomic<float> fmAmount { 0.0f };
    std::atomic<unsigned> settingsVersion { 0 };

    // Audio thread only: the count of changes the settings below were taken at (none yet: the first
    // block takes them),
    unsigned takenVersion = ~0u;
    // the tempo and denominator the rate was last converted with,
    double lastBpm = 1.0, lastDenominator = 1.0;
    // the rate and cycle derived from the inputs (a tempo change in sync mode retunes the rate),
    RateSettings derivedRate;
    // the settings of this block,
    bool locked = false;
    int blockShape = shapeSine;
    int blockRetriggerMode = retriggerNone;
    double cycleBars = 1.0;
    double retriggerBars = 1.0;
    double baseRate = 1.0;
    bool fmActive = false;
    const float* blockFmInput = nullptr;
    float blockFmAmount = 0.0f;
    float currentSign = -1.0f;
    // the tempo and denominator of the last step (NaN: none yet) and the beats of a bar they give,
    double seenTempo = std::numeric_limits<double>::quiet_NaN();
    double seenDenominator = std::numeric_limits<double>::quiet_NaN();
    double beatsPerBar = 1.0;
    bool tempoTaken = false;
    // and the running state.
    double lastCyclePhase = 1.0;
    float randomAmplitude = 0.0f;
    double notePhase = 0.0;
    FmState fm;
    BarsQuotient barsQuotient;
    NoteShift noteShift;
    // Where the position was in its cycles (and retrigger periods) at the last sample: mostly in the same
    // one at the next, which spares the modulo its division.
    FmodCursor lockedCursor;
    FmodCursor retriggerCursor;
    bool notePending = false;
    // Per-LFO generator: the shared system generator would lock (or race) on the audio thread.
    juce::Random random;
    // The loop for the settings taken last.
    Runner runner;

    JUCE_DECLARE_NON_COPYABLE (LfoModule)
};

// The per-sample step: position in quarter notes, tempo in beats per minute, time-signature denominator;
// tempo and denominator are the block's, the same at every step between two BeginBlock calls.
// Inline: the processor runs it for three LFOs at every sample, after BeginBlock.
inline void ProcessLfo (LfoModule& lfo, double ppq, double tempo, double denominator) noexcept
{
    // Pre-roll (and a position that is no number): the output holds still.
    if (! (ppq >= 0.0))
        return;

    lfo.ApplyTempo (tempo, denominator);
    const double hz = lfo.ApplyFm();

    if (lfo.locked)
        lfo.StepLockedPhase (ppq);
    else
        lfo.StepFreePhase (ppq, hz);

    lfo.output = lfo.ShapeOutput (lfo.oscillator.GetPhase());
}

// numSamples steps in a row, exactly as many ProcessLfo calls would make them: the position starts at
// ppq and grows by ppqPerSample after each step; fmValues holds the FM input's value at each step and
// must be given whenever the block took an FM input (GetBlockFmInput), null otherwise; outputs
// receives the output after each step. Returns the position after the last step: ppq with ppqPerSample
// added once per step, as the caller would add it. Audio thread, after BeginBlock.
inline double ProcessLfoRun (LfoModule& lfo, double ppq, double ppqPerSample, double tempo, double denominator,
                             const float* fmValues, float* outputs, int numSamples) noexcept
{
    // A position that moves back (or by no number), or an FM input without its values: one step at a
    // time, reading the routed input, which may be this LFO's own output.
    if (! (ppqPerSample >= 0.0) || (fmValues == nullptr && lfo.fmActive))
    {
        const float* const routed = lfo.blockFmInput;

        for (int i = 0; i < numSamples; ++i)
        {
            if (fmValues != nullptr)
                lfo.blockFmInput = fmValues + i;

            ProcessLfo (lfo, ppq, tempo, denominator);
            outputs[i] = lfo.output;
            ppq += ppqPerSample;
        }

        lfo.blockFmInput = routed;
        return ppq;
    }

    // Pre-roll (and a position that is no number) holds the output; once the position is past it, it
    // stays past it, since it only grows.
    int first = 0;

    for (; first < numSamples && ! (ppq >= 0.0); ++first)
    {
        outputs[first] = lfo.output;
        ppq += ppqPerSample;
    }

    if (first >= numSamples)
        return ppq;

    lfo.ApplyTempo (tempo, denominator);
    return lfo.RunSteps (ppq, ppqPerSample, fmValues != nullptr ? fmValues + first : nullptr, outputs + first, numSamples - first);
}
