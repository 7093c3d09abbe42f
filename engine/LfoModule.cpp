#include "engine/LfoModule.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/GenericParameter.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/TempoSync.h"

#include <cmath>

namespace
{
constexpr double initialSampleRate = 44100.0;
constexpr float maxFreeRateHz = 20.0f;

// Ratio parts outside the parameters' range (1..64) would give a cycle of zero or infinite length.
double RatioPart (double x) noexcept { return std::isfinite (x) ? juce::jlimit (1.0, 64.0, x) : 1.0; }

std::unique_ptr<double[]> MakeSineTable()
{
    auto table = std::make_unique<double[]> ((size_t) LfoModule::tableSize);

    for (int i = 0; i < LfoModule::tableSize; ++i)
        table[(size_t) i] = std::sin (juce::MathConstants<double>::twoPi * i / LfoModule::tableSize);

    return table;
}
} // namespace

LfoModule::LfoModule()
    : sineTable (MakeSineTable()),
      oscillator (sineTable.get(), tableSize, initialSampleRate, 0.0)
{
}

void LfoModule::SetFreeRate (float hz) noexcept
{
    rate.store (hz, std::memory_order_relaxed);
}

void LfoModule::SetSyncIndex (int index) noexcept
{
    syncIndex.store (index, std::memory_order_relaxed);
    cycleBarsSetting.store (TempoSync::CycleBars (index), std::memory_order_relaxed);

    const double hz = TempoSync::SyncRateHz (index, lastBpm.load (std::memory_order_relaxed),
                                             lastDenominator.load (std::memory_order_relaxed), 0.0, 0.0);
    rate.store (hz, std::memory_order_relaxed);
}

void LfoModule::SetRatio (double numerator, double denominator) noexcept
{
    numerator = RatioPart (numerator);
    denominator = RatioPart (denominator);

    syncIndex.store (TempoSync::ratioIndex, std::memory_order_relaxed);
    ratioNumerator.store (numerator, std::memory_order_relaxed);
    ratioDenominator.store (denominator, std::memory_order_relaxed);
    cycleBarsSetting.store (numerator / denominator, std::memory_order_relaxed);

    const double hz = (float) TempoSync::SyncRateHz (TempoSync::ratioIndex, lastBpm.load (std::memory_order_relaxed),
                                                     lastDenominator.load (std::memory_order_relaxed),
                                                     numerator, denominator);
    rate.store (hz, std::memory_order_relaxed);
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
    oscillator.SetTable (sineTable.get());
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

    oscillator.SetTable (userTable);
    shape.store (shapeUser, std::memory_order_relaxed);
}

void LfoModule::BeginBlock() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    if (phaseResetPending.load (relaxed))
        ResetPhase();

    oscillator.BeginBlock();

    const int currentMode = mode.load (relaxed);
    locked = currentMode == modeSync || currentMode == modeRatio;
    blockShape = shape.load (relaxed);
    blockRetriggerMode = retriggerMode.load (relaxed);
    cycleBars = cycleBarsSetting.load (relaxed);
    retriggerBars = retriggerBarsSetting.load (relaxed);
    baseRate = rate.load (relaxed);
    blockFmInput = fmInput.load (relaxed);
    blockFmAmount = fmAmount.load (relaxed);
    fmActive = blockFmInput != nullptr && blockFmAmount != 0.0f;
    currentSign = lastSign.load (relaxed);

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

    if (tempo != lastBpm.load (std::memory_order_relaxed)
        || denominator != lastDenominator.load (std::memory_order_relaxed))
    {
        RetuneToTempo (tempo, denominator, mode.load (std::memory_order_relaxed));
        baseRate = rate.load (std::memory_order_relaxed);
    }
}

void LfoModule::RetuneToTempo (double tempo, double denominator, int currentMode) noexcept
{
    lastBpm.store (tempo, std::memory_order_relaxed);
    lastDenominator.store (denominator, std::memory_order_relaxed);

    if (currentMode == modeSync)
    {
        // The stored ratio matters when the last rate set was a ratio: index 27 has no rate of its own.
        const double hz = TempoSync::SyncRateHz (syncIndex.load (std::memory_order_relaxed), tempo, denominator,
                                                 ratioNumerator.load (std::memory_order_relaxed),
                                                 ratioDenominator.load (std::memory_order_relaxed));
        rate.store (hz, std::memory_order_relaxed);
    }
}

void LfoModule::DrawRandomAmplitude (float sign) noexcept
{
    // One of 0.01, 0.02 ... 1.00.
    currentSign = sign;
    lastSign.store (sign, std::memory_order_relaxed);
    randomAmplitude = (float) (random.nextInt (100) + 1) * 0.01f;
}

//==============================================================================
void OnLfoParameterChanged (OlvarinAudioProcessor& processor, LfoModule& lfo, const GenericParameter& changed,
                            GenericParameter* const* slots)
{
    using Processor = OlvarinAudioProcessor;
    const auto is = [&] (int offset) { return &changed == slots[offset]; };

    // The rate and the ratio read the Mode parameter (0 free, 1 ratio, 2 sync), not the module's mode.
    const int modeChoice = slots[Processor::lfoMode]->GetIntegerValue();
    constexpr int modeOfChoice[] = { LfoModule::modeFree, LfoModule::modeRatio, LfoModule::modeSync };

    if (is (Processor::lfoMode))
    {
        lfo.SetMode (modeOfChoice[changed.GetIntegerValue()]);
    }
    else if (is (Processor::lfoRate))
    {
        const float value = changed.getValue();

        if (modeChoice == 2)
            lfo.SetSyncIndex (TempoSync::QuantiseIndex (value));
        else if (modeChoice == 0)
            lfo.SetFreeRate (value * maxFreeRateHz);
    }
    else if (is (Processor::lfoRatioNum) || is (Processor::lfoRatioDenum))
    {
        if (modeChoice == 1)
            lfo.SetRatio (slots[Processor::lfoRatioNum]->GetRealValue(), slots[Processor::lfoRatioDenum]->GetRealValue());
    }
    else if (is (Processor::lfoRetriggMode))
    {
        // Choices 0 and 3 both leave the phase alone (the module's modes 3 and 0).
        constexpr int retriggerOfChoice[] = { 3, LfoModule::retriggerNote, LfoModule::retriggerCycle,
                                              LfoModule::retriggerNone };
        lfo.SetRetriggerMode (retriggerOfChoice[changed.GetIntegerValue()]);
    }
    else if (is (Processor::lfoRetriggRate))
    {
        // Note-value indices from "32/1" to "1/32 t", leaving out the ranges the knob grid never selects.
        constexpr int indexOfChoice[] = { 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 };
        lfo.SetRetriggerRateIndex (indexOfChoice[changed.GetIntegerValue()]);
    }
    else if (is (Processor::lfoWaveform))
    {
        const int choice = changed.GetIntegerValue();

        if (choice <= LfoModule::shapeRandomSquare)
        {
            lfo.SetShape (choice);
        }
        else
        {
            // The parameter's range has one more choice than there are user waveforms: it plays the last.
            const int user = juce::jmin (choice - LfoModule::shapeUser, Processor::numUserWaveforms - 1);
            const auto& waveform = processor.customWaveforms[(size_t) user];
            const bool readable = waveform != nullptr && waveform->GetTableSize() >= LfoModule::tableSize;
            lfo.SetCustomTable (readable ? waveform->GetTable() : nullptr);
        }
    }
    else if (is (Processor::lfoStartAngle))
    {
        lfo.SetStartAngle (changed.getValue());
    }
    else if (is (Processor::lfoFmAmount))
    {
        lfo.SetFmAmount (2.0f * changed.getValue() - 1.0f);
    }
}
