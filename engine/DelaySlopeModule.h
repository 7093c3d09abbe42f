#pragma once

#include "engine/Ramp.h"

#include <algorithm>
#include <atomic>

// One-shot ramp started by each accepted note-on: rises 0 -> 1 or falls 1 -> 0 over a set time,
// linearly or exponentially, then holds its end value.
//
// `value` is a routing source and belongs to the audio thread. The setters run on whichever thread
// changes a parameter, several at once at times: they only store their raw settings, atomically, and
// the audio thread derives the ramp's step from one set of them at the start of a block.
class DelaySlopeModule
{
public:
    DelaySlopeModule() = default;

    // A NaN or negative length has no meaningful ramp; it behaves like a zero one, which stops the ramp
    // where it is.
    void SetTimeSamples (double t) noexcept { Store (timeSamples, t > 0.0 ? t : 0.0); }
    void SetLinear (int isLinear) noexcept { Store (linear, isLinear); }
    void SetDirection (int isDown) noexcept { Store (down, isDown); }
    void SetSync (int isSynced) noexcept { sync.store (isSynced, std::memory_order_relaxed); }

    // Audio thread, note-on: restart from the start value. A ramp of zero length has nothing to run
    // through, so it lands on its end value at once.
    void Start() noexcept;
    // Audio thread, before the samples of each block: derives the step when a setting changed (a zero
    // time stops the ramp), then takes whether the ramp runs.
    void BeginBlock() noexcept
    {
        if (settingsChanged.load (std::memory_order_relaxed) && settingsChanged.exchange (false, std::memory_order_acquire))
            DeriveStep();

        runningNow = running.load (std::memory_order_relaxed) == 1;
    }

    // One step. Inline: part of the walk sample by sample.
    void ProcessSample() noexcept
    {
        float out;
        ProcessRun (&out, 1);
    }

    // numSamples steps, outputs receiving the value after each. Audio thread.
    void ProcessRun (float* outputs, int numSamples) noexcept
    {
        int i = 0;
        Ramp ramp;

        if (GetRamp (ramp))
        {
            float v = value;
            i = ramp.Run (v, outputs, 0, numSamples);

            if (ramp.TakeEnd (v, outputs[i - 1]))
                EndRamp();

            value = v;
        }

        std::fill (outputs + i, outputs + numSamples, value);
    }

    // The running ramp, so that slopes and envelopes can step side by side (RampLanes); false while the
    // slope holds its value. A falling ramp ends below 0: after the flush no level lies between
    // -tinyLevel and 0. Audio thread, after BeginBlock.
    bool GetRamp (Ramp& ramp) const noexcept
    {
        if (! runningNow)
            return false;

        if (block.falling)
            ramp = { block.multiplier, block.addend, Ramp::never, -tinyLevel, 0.0f };
        else
            ramp = { block.multiplier, block.addend, 1.0f, Ramp::never, 1.0f };

        return true;
    }

    // The ramp ended on its end value: the slope holds it.
    void EndRamp() noexcept { SetRunning (false); }
    float GetHeldLevel (float level) const noexcept { return level; }
    void SetLevel (float level) noexcept { value = level; }

    float GetOutput() const noexcept { return value; }
    const float* GetOutputAddress() const noexcept { return &value; }
    bool IsRunning() const noexcept { return running.load (std::memory_order_relaxed) != 0; }
    bool IsDown() const noexcept { return down.load (std::memory_order_relaxed) != 0; }
    bool IsLinear() const noexcept { return linear.load (std::memory_order_relaxed) != 0; }
    int GetSync() const noexcept { return sync.load (std::memory_order_relaxed); }
    double GetTimeSamples() const noexcept { return timeSamples.load (std::memory_order_relaxed); }

    // What the audio thread derived from the settings: the length, the direction and the step of
    // each sample.
    struct BlockSettings
    {
        double time = 0.0;
        bool falling = false;
        double multiplier = 1.0, addend = 0.0;
        bool operator== (const BlockSettings& o) const noexcept
        {
            return time == o.time && falling == o.falling && multiplier == o.multiplier && addend == o.addend;
        }
    };

    const BlockSettings& GetBlockSettings() const noexcept { return block; }

    // Offset of the exponential curve: value + ratio grows or shrinks geometrically.
    static constexpr double curveRatio = 0.007083410280105283;

private:
    template <typename T, typename V>
    void Store (std::atomic<T>& field, V v) noexcept
    {
        field.store ((T) v, std::memory_order_relaxed);
        settingsChanged.store (true, std::memory_order_release);
    }

    void DeriveStep() noexcept;

    void SetRunning (bool isRunning) noexcept
    {
        runningNow = isRunning;
        running.store (isRunning ? 1 : 0, std::memory_order_relaxed);
    }

    float value = 0.0f;
    // Written by the audio thread, read by anyone.
    std::atomic<int> running { 0 };

    // The raw settings, and whether any of those that shape the ramp changed since the last block.
    std::atomic<int> linear { 0 };
    std::atomic<int> down { 0 };
    std::atomic<int> sync { 0 };
    std::atomic<double> timeSamples { 0.0 };
    std::atomic<bool> settingsChanged { false };

    // The audio thread's: whether the ramp runs, and the step derived from the settings. A neutral
    // step until a time is set, so that a ramp never runs on undefined coefficients.
    bool runningNow = false;
    BlockSettings block;
};
