#pragma once

#include <atomic>

// Reads one cycle of a waveform from a table of doubles with linear interpolation, wrapping at the end.
//
// The setters may run on any thread (parameter changes, prepareToPlay); the phase belongs to the audio
// thread, which steps it with Process or ProcessAtPhase. A new phase offset is therefore handed over as a
// value and applied to the running phase by the audio thread at its next step.
class WavetableOscillator
{
public:
    // table must hold tableSize entries, and so must every table given later with SetTable.
    WavetableOscillator (const double* table, int tableSize, double sampleRate, double phaseOffset);

    void SetFrequency (double hz) noexcept { frequency.store (hz, std::memory_order_relaxed); }
    double GetFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }
    void SetSampleRate (double newSampleRate) noexcept;
    // Switches the table at once, keeping the phase. The table must have this oscillator's size.
    void SetTable (const double* newTable) noexcept { table.store (newTable, std::memory_order_relaxed); }
    // Moves the running phase by the change of the offset (at the next step), and becomes the phase that
    // ResetPhase returns to.
    void SetPhaseOffset (double offset) noexcept { phaseOffset.store (offset, std::memory_order_relaxed); }

    // Audio thread only:
    void ResetPhase() noexcept;
    // Advances the phase by one sample of the frequency and reads the table there.
    double Process() noexcept;
    // Reads the table at phase p shifted by the phase offset, and makes that the current phase.
    double ProcessAtPhase (double p) noexcept;

    double GetPhase() const noexcept { return phase; }
    double GetOutput() const noexcept { return output; }

private:
    void ApplyPendingPhaseOffset() noexcept;
    double Read (double p) noexcept;

    const int tableSize;
    std::atomic<double> inverseSampleRate;
    std::atomic<double> frequency { 440.0 };
    std::atomic<const double*> table;
    std::atomic<double> phaseOffset;

    double phase = 0.0;        // 0 <= phase < 1 after every step
    double output = 0.0;
    double appliedPhaseOffset; // the offset the running phase already includes
};
