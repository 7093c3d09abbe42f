#include "engine/LfoModule.h"

#include "engine/TempoSync.h"

#include <cmath>
#include <algorithm>
#include <type_traits>

namespace
{
constexpr double initialSampleRate = 44100.0;

// Ratio parts outside the parameters' range (1..64) would give a cycle of zero or infinite length.
double RatioPart (double x) noexcept { return std::isfinite (x) ? juce::jlimit (1.0, 64.0, x) : 1.0; }

// Built by the first LFO of the process (C++ makes that thread-safe) and never destroyed, so every
// LFO of every instance reads the same 8 KB, even one that outlives the others at unload.
const double* SharedSineTable()
{
    struct Table
    {
        Table()
        {
            for (int i = 0; i < LfoModule::tableSize; ++i)
                values[i] = std::sin (juce::MathConstants<double>::twoPi * i / LfoModule::tableSize);
        }

        double values[LfoModule::tableSize];
    };

    static const Table table;
    return table.values;
}
} // namespace

LfoModule::LfoModule()
    : sineTable (SharedSineTable()),
      oscillator (sineTable, initialSampleRate, 0.0),
      runner (ChooseRunner())
{
}

void LfoModule::SetFreeRate (float hz) noexcept
{
    freeRate.store (hz, std::memory_order_relaxed);
    freeRateChosen.store (true, std::memory_order_relaxed);
    rateChanged.store (true, std::memory_order_release);
    SettingsChanged();
}

void LfoModule::SetSyncIndex (int index) noexcept
{
    syncIndex.store (index, std::memory_order_relaxed);
    freeRateChosen.store (false, std::memory_order_relaxed);
    rateChanged.store (true, std::memory_order_release);
    SettingsChanged();
}

void LfoModule::SetRatio (double numerator, double denominator) noexcept
{
    ratioNumerator.store (RatioPart (numerator), std::memory_order_relaxed);
    ratioDenominator.store (RatioPart (denominator), std::memory_order_relaxed);
    syncIndex.store (TempoSync::ratioIndex, std::memory_order_relaxed);
    freeRateChosen.store (false, std::memory_order_relaxed);
    rateChanged.store (true, std::memory_order_release);
    SettingsChanged();
}

bool LfoModule::HoldsRatio (double numerator, double denominator) const noexcept
{
    return ratioNumerator.load (std::memory_order_relaxed) == RatioPart (numerator)
        && ratioDenominator.load (std::memory_order_relaxed) == RatioPart (denominator)
        && syncIndex.load (std::memory_order_relaxed) == TempoSync::ratioIndex;
}

void LfoModule::DeriveRate() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const int index = syncIndex.load (relaxed);
    const double numerator = ratioNumerator.load (relaxed), denominator = ratioDenominator.load (relaxed);

    // The cycle follows the last note value or ratio set, even while a free rate plays.
    derivedRate.cycleBars = index == TempoSync::ratioIndex ? numerator / denominator : TempoSync::CycleBars (index);

    if (freeRateChosen.load (relaxed))
        derivedRate.hz = freeRate.load (relaxed);
    else if (index == TempoSync::ratioIndex)
        derivedRate.hz = (float) TempoSync::SyncRateHz (index, lastBpm, lastDenominator, numerator, denominator);
    else
        derivedRate.hz = TempoSync::SyncRateHz (index, lastBpm, lastDenominator, 0.0, 0.0);
}

void LfoModule::SetRetriggerRateIndex (int index) noexcept
{
    retriggerBarsSetting.store (TempoSync::CycleBars (index), std::memory_order_relaxed);
    SettingsChanged();
}

void LfoModule::SetMode (int newMode) noexcept
{
    mode.store (newMode, std::memory_order_relaxed);
    // The phase belongs to the audio thread: it restarts there at the start of the next block.
    phaseResetPending.store (true, std::memory_order_relaxed);
    SettingsChanged();
}

void LfoModule::SetShape (int newShape) noexcept
{
    lastSign.store (-1.0f, std::memory_order_relaxed);
    shape.store (newShape, std::memory_order_relaxed);
    SettingsChanged();
}

void LfoModule::SetCustomTable (const double* userTable) noexcept
{
    if (userTable == nullptr)
    {
        SetShape (shapeSine);
        return;
    }

    customTable.store (userTable, std::memory_order_relaxed);
    shape.store (shapeUser, std::memory_order_relaxed);
    SettingsChanged();
}

void LfoModule::TakeSettings() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    if (phaseResetPending.load (relaxed))
        ResetPhase();

    if (rateChanged.load (relaxed) && rateChanged.exchange (false, std::memory_order_acquire))
        DeriveRate();

    // The user shape reads its own table, every other shape the sine table (or none).
    blockShape = shape.load (relaxed);
    const double* userTable = blockShape == shapeUser ? customTable.load (relaxed) : nullptr;
    oscillator.SetTable (userTable != nullptr ? userTable : sineTable);
    oscillator.BeginBlock();

    // What the FM input last taken gave holds for the same input while the amount and the way it bends
    // (locked or free) stay: only then may this block's first step take it as seen. (A block without FM
    // forgets it.)
    const bool wasLocked = locked;
    const float previousFmAmount = blockFmAmount;

    const int currentMode = mode.load (relaxed);
    locked = currentMode == modeSync || currentMode == modeRatio;
    blockRetriggerMode = retriggerMode.load (relaxed);
    cycleBars = derivedRate.cycleBars;
    retriggerBars = retriggerBarsSetting.load (relaxed);
    baseRate = derivedRate.hz;
    blockFmInput = fmInput.load (relaxed);
    blockFmAmount = fmAmount.load (relaxed);
    fmActive = blockFmInput != nullptr && blockFmAmount != 0.0f;
    currentSign = lastSign.load (relaxed);

    if (! (fmActive && locked == wasLocked && blockFmAmount == previousFmAmount))
        fm.inputSeen = std::numeric_limits<float>::quiet_NaN();

    if (! fmActive)
        fm.factor = 1.0;

    runner = ChooseRunner();
}

void LfoModule::ResetPhase() noexcept
{
    phaseResetPending.store (false, std::memory_order_relaxed);
    oscillator.ResetPhase();
    lastCyclePhase = 1.0;
}

void LfoModule::NoteOn() noexcept
{
    if (blockRetriggerMode != retriggerNote)
        return;

    // The locked modes compute their phase from the position, so the note's position is captured at the
    // next step; free mode simply restarts.
    if (locked)
        notePending = true;
    else
        oscillator.ResetPhase();
}

//==============================================================================
void LfoModule::NewTempo (double tempo, double denominator) noexcept
{
    seenTempo = tempo;
    seenDenominator = denominator;
    // A host may report a denominator of 0 (or nothing); a bar then has one beat, as in the rate conversion.
    beatsPerBar = std::isfinite (denominator) && denominator >= 1.0 ? denominator : 1.0;

    if (tempo != lastBpm || denominator != lastDenominator)
    {
        RetuneToTempo (tempo, denominator, mode.load (std::memory_order_relaxed));
        baseRate = derivedRate.hz;
    }
}

void LfoModule::RetuneToTempo (double tempo, double denominator, int currentMode) noexcept
{
    lastBpm = tempo;
    lastDenominator = denominator;

    if (currentMode == modeSync)
    {
        // The stored ratio matters when the last rate set was a ratio: index 27 has no rate of its own.
        derivedRate.hz = TempoSync::SyncRateHz (syncIndex.load (std::memory_order_relaxed), tempo, denominator,
                                                ratioNumerator.load (std::memory_order_relaxed),
                                                ratioDenominator.load (std::memory_order_relaxed));
    }
}

float LfoModule::DrawRandomAmplitude (float sign) noexcept
{
    // One of 0.01, 0.02 ... 1.00.
    lastSign.store (sign, std::memory_order_relaxed);
    return (float) (random.nextInt (100) + 1) * 0.01f;
}

//==============================================================================
LfoModule::Runner LfoModule::ChooseRunner() const noexcept
{
    // The loop is chosen once for the settings: locked or free, whether the retrigger mode acts in that
    // mode, FM, and the shape. Inside it none of these is asked again.
    const bool retriggers = blockRetriggerMode == (locked ? retriggerNote : retriggerCycle);
    const int choice = (locked ? 4 : 0) + (retriggers ? 2 : 0) + (fmActive ? 1 : 0);

    switch (choice)
    {
        case 0: return RunnerOfShape<false, false, false>();
        case 1: return RunnerOfShape<false, false, true>();
        case 2: return RunnerOfShape<false, true, false>();
        case 3: return RunnerOfShape<false, true, true>();
        case 4: return RunnerOfShape<true, false, false>();
        case 5: return RunnerOfShape<true, false, true>();
        case 6: return RunnerOfShape<true, true, false>();
        default: return RunnerOfShape<true, true, true>();
    }
}

// A run keeps what the block fixed in its own fields and steps the running state where it lives, in the
// LFO: a stretch starts with no copy of it to make and ends with none to store back.
//
// Most steps are ordinary: the FM input stays within the octave of the last sample, the position stays
// in the cycle (and retrigger period) of the last sample, the phase wraps at most once and a random
// shape stays in its half cycle. FastStep makes such a step without calling anything, so that nothing
// has to leave the registers; it changes nothing the full step would not leave the same unless it
// completes. Any other step (a new octave when
// locked, a new cycle, a retrigger, a new random amplitude, a runaway input or phase) is left to
// FullStep, the step exactly as ProcessLfo makes it.
//
// A locked step takes the FM input of its sample. A free step takes its phase increment instead: the FM
// input decides nothing else there, so while it moves the increments of a stretch are found first
// (FreeIncrements), apart from the steps, and the power it needs at each new input is the only call in
// that loop; while it holds, the steps share the last increment.
template <bool isLocked, bool retriggers, bool withFm, int kind, WavetableOscillator::Shared shared>
struct LfoModule::Run
{
    using StepInput = std::conditional_t<isLocked, float, double>;

    Run (LfoModule& owner, double firstPpq) noexcept
        : lfo (owner),
          rate (owner.baseRate), bars (owner.cycleBars), beatsPerBar (owner.beatsPerBar),
          periodBeats (owner.retriggerBars * owner.beatsPerBar),
          inverseSampleRate (owner.oscillator.GetBlockInverseSampleRate()),
          phaseOffset (owner.oscillator.GetAppliedPhaseOffset()),
          table (owner.oscillator.GetBlockTable()),
          amount (owner.blockFmAmount), octavesUp (owner.blockFmAmount >= 0.0f), turnedAmount (octavesUp ? amount : -amount),
          fm (owner.fm), quotient (owner.barsQuotient), shift (owner.noteShift),
          cursor (isLocked ? owner.lockedCursor : owner.retriggerCursor),
          phase (owner.oscillator.RunningPhase()), cyclePosition (owner.lastCyclePhase), notePhase (owner.notePhase),
          sign (owner.currentSign), amplitude (owner.randomAmplitude), out (owner.output)
    {
        if constexpr (isLocked)
            Derive();

        Settle (firstPpq);
    }

    // Free with cycle retrigger: the position in the period that the last fast steps left pending.
    void SettlePeriodPosition() noexcept
    {
        if constexpr (! isLocked && retriggers)
        {
            if (periodPositionPending)
                cyclePosition = pendingRemainder / periodBeats;

            periodPositionPending = false;
        }
    }

    // Free: the increment of each step, the rate bent by that step's FM input (without FM the rate alone).
    double SteadyIncrement() const noexcept { return rate * inverseSampleRate; }

    void FreeIncrements (const float* in, double* increments, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            TakeFmInput (fm, in[i], amount, false);
            increments[i] = HeldIncrement();
        }
    }

    // The increment of a step whose FM input is the one taken last (which leaves the FM state as it is).
    double HeldIncrement() const noexcept { return fm.factor * rate * inverseSampleRate; }

    // Locked: what the FM factor gives, found again whenever the factor changes: none of it depends on
    // anything else that a run can change. Afterwards fm.factor == factorUsed, at every step.
    void Derive() noexcept
    {
        factorUsed = fm.factor;
        cycleBeats = BarsWithFm (quotient, bars, factorUsed) * beatsPerBar;

        if constexpr (retriggers)
            noteShift = ShiftOfNote (shift, notePhase, factorUsed);
    }

    // After a full step (or before the first) at ppq, what the fast steps after it may take for granted:
    // whether the cursor's anchor serves for this divisor (see ExactFmod; the position only grows in a
    // run, so once it is past the smallest position it stays past it), and which FM inputs keep the
    // factor in use.
    void Settle (double ppq) noexcept
    {
        // The remainders the anchor gives lie below this bound (NaN: the anchor does not serve).
        const double divisor = isLocked ? cycleBeats : periodBeats;
        const bool anchorUsable = cursor.anchored && cursor.divisor == divisor && ppq >= ExactFmodDetail::smallest;
        remainderBound = anchorUsable ? divisor : std::numeric_limits<double>::quiet_NaN();

        if constexpr (IsRandom (kind))
        {
            // The phases (0 <= p < 1) of the half cycle whose amplitude is drawn: above halfLow, up to
            // halfHigh (none for a sign of neither half).
            halfLow = sign == -1.0f ? 0.5 : (sign == 1.0f ? -1.0 : 2.0);
            halfHigh = sign == -1.0f ? 2.0 : (sign == 1.0f ? 0.5 : -1.0);
        }

        if constexpr (isLocked && withFm)
        {
            // The factor in use is the power of k whole octaves; an input gives k octaves when 4 x (input x
            // amount) rounds to k, up (amount >= 0) or down: input x amount lies in (k - 1, k] / 4 or in
            // [k, k + 1) / 4, whose ends are floats. With the product's sign turned for rounding down
            // (exact) both are (fmLow, fmHigh]. Within the limits that is all the full step does, and at
            // the limits it clamps to k as well. Anything else (no such k) leaves every new input to the
            // full step.
            const double k = fm.octaves;
            const bool usable = fm.factorOfOctaves == factorUsed && std::abs (k) <= maxFmOctaves && WholeAbove (k) == k;
            constexpr float none = std::numeric_limits<float>::quiet_NaN();
            fmLow = usable ? (float) ((octavesUp ? k - 1.0 : -(k + 1.0)) * 0.25) : none;
            fmHigh = usable ? (float) ((octavesUp ? k : -k) * 0.25) : none;
        }
    }

    // The remainder of the position in the cursor's cycle, as ExactFmod finds it without a division.
    bool RemainderFromAnchor (double ppq, double& remainder) const noexcept
    {
        remainder = (ppq - cursor.anchor) - cursor.anchorError;
        return remainder >= 0.0 && remainder < remainderBound;
    }

    void FullStep (double ppq, StepInput input) noexcept
    {
        if constexpr (isLocked)
        {
            if constexpr (withFm)
            {
                TakeFmInput (fm, input, amount, true);

                if (fm.factor != factorUsed)
                    Derive();
            }

            double p = LockedPhase (ppq, cycleBeats, cursor);

            if constexpr (retriggers)
                p = ShiftedPhase (p, noteShift);

            phase = WavetableOscillator::WrapPhase (p + phaseOffset);
        }
        else
        {
            if constexpr (retriggers)
            {
                SettlePeriodPosition();

                if (PeriodWrapped (ppq, periodBeats, cursor, cyclePosition))
                {
                    lfo.oscillator.ResetPhase();
                }
            }

            phase = WavetableOscillator::WrapPhase (phase + input);
        }

        out = lfo.ShapeAt<kind, shared> (phase, table, sign, amplitude);
        Settle (ppq);
    }

    // The FM part of a locked fast step: an input that keeps the factor. Taking it before the rest of the
    // step fails changes nothing: the full step then finds the input taken and the factor the same, as
    // it would have left them.
    bool FastFm (float in, float& inputSeen) noexcept
    {
        const float scaled = in * turnedAmount;

        if (! (scaled > fmLow && scaled <= fmHigh))
            return false;

        inputSeen = in;
        return true;
    }

    // What fast steps change of the LFO's state, held in locals while they run (where the compiler can
    // keep them in registers) and written back before anything else reads it.
    struct Held
    {
        double phase;
        float out, inputSeen;
    };

    Held Hold() const noexcept { return { phase, out, fm.inputSeen }; }

    void WriteBack (const Held& held) noexcept
    {
        phase = held.phase;
        out = held.out;

        if constexpr (isLocked && withFm)
            fm.inputSeen = held.inputSeen;
    }

    bool FastStep (double ppq, StepInput input, Held& held) noexcept
    {
        double next, remainder = 0.0;

        if constexpr (isLocked)
        {
            if constexpr (withFm)
                if (! FastFm (input, held.inputSeen))
                    return false;

            if (! RemainderFromAnchor (ppq, remainder))
                return false;

            next = remainder / cycleBeats;

            if constexpr (retriggers)
                next = ShiftedPhase (next, noteShift);

            next += phaseOffset;
        }
        else
        {
            if constexpr (retriggers)
            {
                if (! RemainderFromAnchor (ppq, remainder))
                    return false;

                // Once a fast step has found the position past the last full step's, the positions after
                // it in the same period only grow: their remainders grow with the position, and so do
                // the rounded quotients. Only the last one is needed, when the run leaves the fast steps.
                if (! periodPositionPending && cyclePosition > remainder / periodBeats)
                    return false;
            }

            next = held.phase + input;
        }

        // WrapPhase without its far part.
        if (next >= 1.0)
            next -= 1.0;

        if (! (next >= 0.0 && next < 1.0))
            return false;

        if constexpr (IsRandom (kind))
            if (! (next > halfLow && next <= halfHigh))
                return false;

        if constexpr (! isLocked && retriggers)
        {
            periodPositionPending = true;
            pendingRemainder = remainder;
        }

        held.phase = next;
        held.out = ShapeValue<kind, shared> (next, table, amplitude);
        return true;
    }

    // count steps from ppq on, step i given inputAt (i); ppq ends past the last.
    template <class InputAt>
    void Steps (double& ppq, double ppqPerSample, InputAt inputAt, float* outputs, int count) noexcept
    {
        // A local position: the caller's might share memory with the inputs.
        double position = ppq;

        for (int i = 0; i < count;)
        {
            // Ordinary steps in a row, then one that needs more.
            Held held = Hold();

            for (; i < count; ++i, position += ppqPerSample)
            {
                if (! FastStep (position, inputAt (i), held))
                    break;

                outputs[i] = held.out;
            }

            WriteBack (held);

            if (i < count)
            {
                FullStep (position, inputAt (i));
                outputs[i] = out;
                ++i;
                position += ppqPerSample;
            }
        }

        ppq = position;
    }

    LfoModule& lfo;
    const double rate, bars, beatsPerBar, periodBeats, inverseSampleRate, phaseOffset;
    const double* const table;
    const float amount;
    const bool octavesUp;
    // The amount with its sign turned for rounding down: the input times it is exactly the product with
    // its sign turned.
    const float turnedAmount;

    FmState& fm;
    BarsQuotient& quotient;
    NoteShift& shift;
    FmodCursor& cursor;
    double& phase;
    double& cyclePosition;
    const double& notePhase;
    float& sign;
    float& amplitude;
    float& out;

    double factorUsed = 1.0, cycleBeats = 1.0, noteShift = 0.0;
    float fmLow = 0.0f, fmHigh = 0.0f;
    double halfLow = 0.0, halfHigh = 0.0;
    double pendingRemainder = 0.0;
    bool periodPositionPending = false;
    double remainderBound = 0.0;
};

template <bool isLocked, bool retriggers, bool withFm, int kind, WavetableOscillator::Shared shared>
double LfoModule::RunAs (LfoModule& lfo, double ppq, double ppqPerSample, const float* fmValues, float* outputs, int numSamples) noexcept
{
    // A note since the last step is placed at the first step of the run.
    if constexpr (isLocked && retriggers)
        if (lfo.notePending)
            lfo.TakeNotePosition (ppq);

    Run<isLocked, retriggers, withFm, kind, shared> run (lfo, ppq);

    if constexpr (isLocked)
    {
        run.Steps (ppq, ppqPerSample, [fmValues] (int i) { return withFm ? fmValues[i] : 0.0f; }, outputs, numSamples);
    }
    else if constexpr (! withFm)
    {
        const double increment = run.SteadyIncrement();
        run.Steps (ppq, ppqPerSample, [increment] (int) { return increment; }, outputs, numSamples);
    }
    else
    {
        constexpr int stretch = 64;
        double increments[stretch];

        for (int done = 0; done < numSamples;)
        {
            // An FM input that holds (as modulation sources mostly do) keeps the increment of the last
            // step: those steps need no increments of their own.
            int held = 0;

            while (done + held < numSamples && fmValues[done + held] == run.fm.inputSeen)
                ++held;

            if (held > 0)
            {
                const double increment = run.HeldIncrement();
                run.Steps (ppq, ppqPerSample, [increment] (int) { return increment; }, outputs + done, held);
                done += held;
                continue;
            }

            const int count = std::min (stretch, numSamples - done);
            run.FreeIncrements (fmValues + done, increments, count);
            run.Steps (ppq, ppqPerSample, [&increments] (int i) { return increments[i]; }, outputs + done, count);
            done += count;
        }
    }

    run.SettlePeriodPosition();
    return ppq;
}

template <bool isLocked, bool retriggers, bool withFm>
LfoModule::Runner LfoModule::RunnerOfShape() const noexcept
{
    using Shared = WavetableOscillator::Shared;
    // Only the user tables are written while they are read (see ShapeOutput).
    const bool plain = oscillator.GetBlockTable() == sineTable;

    switch (blockShape)
    {
        case shapeSine:
        case shapeUser:
            return plain ? &RunAs<isLocked, retriggers, withFm, kindTable, Shared::no>
                         : &RunAs<isLocked, retriggers, withFm, kindTable, Shared::yes>;
        case shapeSquare:   return &RunAs<isLocked, retriggers, withFm, kindSquare, Shared::no>;
        case shapeTriangle: return &RunAs<isLocked, retriggers, withFm, kindTriangle, Shared::no>;
        case shapeSawDown:  return &RunAs<isLocked, retriggers, withFm, kindSawDown, Shared::no>;
        case shapeSawUp:    return &RunAs<isLocked, retriggers, withFm, kindSawUp, Shared::no>;
        case shapeRandomSine:
            return plain ? &RunAs<isLocked, retriggers, withFm, kindRandomTable, Shared::no>
                         : &RunAs<isLocked, retriggers, withFm, kindRandomTable, Shared::yes>;
        case shapeRandomSquare: return &RunAs<isLocked, retriggers, withFm, kindRandomSquare, Shared::no>;
        default:                return &RunAs<isLocked, retriggers, withFm, kindNone, Shared::no>;
    }
}
