#pragma once

#include "engine/BezierCurveParameter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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

    // Renders the whole curve; entries no span reaches (left of a first point that lies right of the
    // start, or all of them for a curve without points) keep their values.
    void RenderWavetable();
    // Renders the whole curve of a restored state: entries no span reaches become 0, as in a fresh
    // table, so the same state plays alike whatever the table held before.
    void RenderRestoredWavetable();
    // RenderRestoredWavetable unless the table already holds its rendering (the curve is the one the
    // last whole render drew, every entry was written then, and nothing was rendered since): a state
    // restore sets every waveform, mostly to what it already is. Rendering a curve again over its own
    // rendering changes nothing, so skipping it leaves the table exactly as rendering would. True when
    // it rendered.
    bool RenderWavetableIfChanged();
    // Renders the spans between points firstPoint and lastPoint; entries no span reaches keep
    // their values.
    void RenderSegmentRange (int firstPoint, int lastPoint);

    // How many whole renders this table has had (diagnostics and tests).
    int GetWholeRenderCount() const noexcept { return wholeRenders.load (std::memory_order_relaxed); }

    const int tableSize;

private:
    enum class Undrawn { keep, clear };
    void RenderWhole (Undrawn);
    void RenderWholeCopy (const ModuleParams::BezierCurveData& curve, Undrawn);
    // drawn, where given, gets the entries the spans write set.
    void RenderSpan (const ModuleParams::BezierCurvePoint& from, const ModuleParams::BezierCurvePoint& to,
                     std::vector<bool>* drawn);
    void StoreEntry (int index, double value) noexcept;
    void RenderCurve (const ModuleParams::BezierCurveData& curve, int firstPoint, int lastPoint,
                      std::vector<bool>* drawn = nullptr);

    std::unique_ptr<double[]> table;

    // The curve of the last whole render, while nothing else has been rendered since. Renders run on
    // the message thread and on the host's thread of a state restore, so the record has a lock of its
    // own (never taken on the audio thread).
    std::mutex renderedLock;
    std::optional<ModuleParams::BezierCurveData> renderedCurve;
    // Whether that render wrote every entry of the table.
    bool renderedWholeTable = false;
    std::atomic<int> wholeRenders { 0 };
};
} // namespace CoreAudio
