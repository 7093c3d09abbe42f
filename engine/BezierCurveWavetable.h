#pragma once

#include "engine/BezierCurveParameter.h"

#include <memory>

namespace CoreAudio
{
// A user waveform together with its rendering into a table of values in -1..+1 that an LFO plays.
//
// The table is written on the message thread or a host thread (edits, state restore) while the audio
// thread reads it, so every entry is written with one atomic 64-bit store and should be read with
// ReadEntry: a reader sees each entry either old or new, never torn. A render in progress may be seen
// half done, which is heard as a short mix of the old and the new curve.
class BezierCurveWavetable : public ModuleParams::BezierCurveParameter
{
public:
    BezierCurveWavetable (int maxPoints, int tableSize, int drawAreaWidth, int drawAreaHeight);
    ~BezierCurveWavetable() override;

    // The first of tableSize entries; the table never moves or shrinks while the object lives.
    const double* GetTable() const noexcept { return table.get(); }
    int GetTableSize() const noexcept { return tableSize; }

    // Entry index of a table from GetTable, read atomically (no lock, safe on the audio thread).
    static double ReadEntry (const double* table, int index) noexcept
    {
        double value;
        __atomic_load (table + index, &value, __ATOMIC_RELAXED);
        return value;
    }

    // Renders the whole curve.
    void RenderWavetable();
    // Renders the spans between points firstPoint and lastPoint; entries no span reaches keep
    // their values.
    void RenderSegmentRange (int firstPoint, int lastPoint);

    const int tableSize;

private:
    void RenderSpan (const ModuleParams::BezierCurvePoint& from, const ModuleParams::BezierCurvePoint& to);
    void StoreEntry (int index, double value) noexcept;

    std::unique_ptr<double[]> table;
};
} // namespace CoreAudio
