#include "engine/LfoModule.h"

#include "engine/TempoSync.h"

#include <cmath>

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
      oscillator (sineTable, tableSize, initialSampleRate, 0.0)
{
}

void LfoModule::SetFreeRate (float hz) noexcept
{
    freeRate.store (hz, std::memory_order_relaxed);
    freeRateChosen.store (true, std::memory_order_relaxed);
    rateChanged.store (true, std::memory_order_release);
}

void LfoModule::SetSyncIndex (int index) noexcept
{
    syncIndex.store (index, std::memory_order_relaxed);
    freeRateChosen.store (false, std::memory_order_relaxed);
    rateChanged.store (true, std::memory_order_release);
}

void LfoModule::SetRatio (double numerator, double denominator) noexcept
{
    ratioNumerator.store (RatioPart (numerator), std::memory_order_relaxed);
    ratioDenominator.store (RatioPart (denominator), std::memory_order_relaxed);
    syncIndex.store (TempoSync::ratioIndex, std::memory_order_relaxed);
    freeRateChosen.store (false, std::memory_order_relaxed);
    rateChanged.store (true, std::memory_order_release);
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
}

void LfoModule::SetMode (int newMode) noexcept
{
    mode.store (newMode, std::memory_order_relaxed);
    // The phase belongs to the audio thread: it restarts there at the start of the next block.
    phaseResetPending.store (true, std::memory_order_relaxed);
}

void LfoModule::SetShape (int newShape) noexcept
{
    lastSign.store (-1.0f, std::memory_order_relaxed);
    shape.store (newShape, std::memory_order_relaxed);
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
}

void LfoModule::BeginBlock() noexcept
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

    fmInputSeen = std::numeric_limits<float>::quiet_NaN();
    tempoTaken = false;

    if (! fmActive)
        fmFactor = 1.0;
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

void LfoModule::DrawRandomAmplitude (float sign) noexcept
{
    // One of 0.01, 0.02 ... 1.00.
    currentSign = sign;
    lastSign.store (sign, std::memory_order_relaxed);
    randomAmplitude = (float) (random.nextInt (100) + 1) * 0.01f;
}
