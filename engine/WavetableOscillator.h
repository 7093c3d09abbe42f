#pragma once

#include <atomic>

// Reads one cycle of a waveform from a table of doubles with linear interpolation, wrapping at the end.
//
// The setters may run on any thread (parameter changes, prepareToPlay); the phase belongs to the audio
// thread, which takes the settings once per block with BeginBlock and then steps the phase with Advance
// or MoveToPhase. A new phase offset is therefore handed over as a value and applied to the running
// phase by the audio thread at the start of its next block.
//
// The per-sample steps are defined here so that they inline into the LFO's steps.
class WavetableOscillator
{
public:
    // Every table, this one and any given later with SetTable, holds the number of entries its reader
    // gives ReadAt.
    WavetableOscillator (const double* table, double sampleRate, double phaseOffset);

    void SetSampleRate (double newSampleRate) noexcept;
    // Switches the table from the next block on, keeping the phase. The table must have this
    // oscillator's size.
    void SetTable (const double* newTable) noexcept { table.store (newTable, std::memory_order_relaxed); }
    // Moves the running phase by the change of the offset, and becomes the phase that ResetPhase
    // returns to.
    void SetPhaseOffset (double offset) noexcept { phaseOffset.store (offset, std::memory_order_relaxed); }

    // Audio thread only:
    void BeginBlock() noexcept
    {
        blockTable = table.load (std::memory_order_relaxed);
        blockInverseSampleRate = inverseSampleRate.load (std::memory_order_relaxed);
        ApplyPendingPhaseOffset();
    }

    void ResetPhase() noexcept;

    // Advances the phase by one sample of a frequency in hertz.
    void Advance (double hz) noexcept { phase = WrapPhase (phase + hz * blockInverseSampleRate); }

    // Makes phase p shifted by the phase offset the current phase.
    void MoveToPhase (double p) noexcept { phase = WrapPhase (p + appliedPhaseOffset); }

    double GetPhase() const noexcept { return phase; }
    // The table this block reads.
    const double* GetBlockTable() const noexcept { return blockTable; }

    // A run of steps makes the steps above itself: it takes what they read, and makes the same steps with
    // WrapPhase on the phase in place.
    double GetAppliedPhaseOffset() const noexcept { return appliedPhaseOffset; }
    double GetBlockInverseSampleRate() const noexcept { return blockInverseSampleRate; }
    double& RunningPhase() noexcept { return phase; }

    // Brings any phase into [0, 1). The common case (at most one wrap) costs one comparison; offsets, FM
    // and odd sample rates can push the phase anywhere, which the out-of-line part handles.
    static double WrapPhase (double p) noexcept
    {
        if (p >= 1.0)
            p -= 1.0;

        return p >= 0.0 && p < 1.0 ? p : WrapFarPhase (p);
    }

    // The table of size entries at phase p (0 <= p < 1), read apart from the stepping so that shapes that
    // only need the phase skip it, and so that a run holding the phase itself can read it. The user tables
    // are re-rendered entry by entry with atomic stores while the audio thread reads them: reading each
    // entry atomically as well means no read is ever torn (and sanitizers see no race). A table nobody
    // writes after construction can be read plainly (Shared::no).
    enum class Shared { no, yes };

    template <Shared shared, int size>
    static double ReadAt (const double* values, double p) noexcept
    {
        static_assert (size > 0);
        const double x = (double) size * p;
        int i, j;

        if constexpr ((size & (size - 1)) == 0)
        {
            // For a power of two the product is exact and below size, and the next entry wraps by a mask.
            i = (int) x;
            j = (i + 1) & (size - 1);
        }
        else
        {
            // The product can round up to size.
            i = x < (double) size ? (int) x : size - 1;
            j = i + 1 < size ? i + 1 : 0;
        }

        const double a = Entry<shared> (values + i);
        return a + (Entry<shared> (values + j) - a) * (x - (double) i);
    }

private:
    static double WrapFarPhase (double p) noexcept;

    template <Shared shared>
    static double Entry (const double* entry) noexcept
    {
        if constexpr (shared == Shared::no)
        {
            return *entry;
        }
        else
        {
            double value;
            __atomic_load (entry, &value, __ATOMIC_RELAXED);
            return value;
        }
    }

    void ApplyPendingPhaseOffset() noexcept
    {
        const double offset = phaseOffset.load (std::memory_order_relaxed);

        if (offset != appliedPhaseOffset)
        {
            phase += offset - appliedPhaseOffset;
            appliedPhaseOffset = offset;
        }
    }

    std::atomic<double> inverseSampleRate;
    std::atomic<const double*> table;
    std::atomic<double> phaseOffset;

    // Audio thread only.
    const double* blockTable;
    double blockInverseSampleRate;
    double phase = 0.0;        // 0 <= phase < 1 after every step
    double appliedPhaseOffset; // the offset the running phase already includes
};
