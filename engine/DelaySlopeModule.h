#pragma once

#include "engine/DenormalGuard.h"

#include <atomic>

class OlvarinAudioProcessor;
class GenericParameter;

// One-shot ramp started by each accepted note-on: rises 0 -> 1 or falls 1 -> 0 over a set time,
// linearly or exponentially, then holds its end value.
//
// `value` is a routing source and belongs to the audio thread; the settings and coefficients are
// written by parameter handlers on other threads and are atomic; the audio thread takes them once per
// block.
class DelaySlopeModule
{
public:
    DelaySlopeModule() = default;

    void SetTimeSamples (double t);
    void SetLinear (int isLinear);
    void SetDirection (int isDown);
    void SetSync (int isSynced) noexcept { sync.store (isSynced, std::memory_order_relaxed); }

    // Note-on: restart from the start value. A ramp of zero length has nothing to run through, so it
    // lands on its end value at once.
    void Start() noexcept;
    // Audio thread, before the samples of each block: takes the direction and the step, and whether a
    // new time has stopped the ramp.
    void BeginBlock() noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        runningNow = running.load (relaxed) == 1;
        falling = down.load (relaxed) != 0;
        blockMultiplier = multiplier.load (relaxed);
        blockAddend = addend.load (relaxed);
    }

    // Inline: part of the per-sample walk.
    void ProcessSample() noexcept
    {
        if (! runningNow)
            return;

        value = FlushTiny ((float) ((double) value * blockMultiplier + blockAddend));

        if (falling ? 0.0f > value : value >= 1.0f)
        {
            value = falling ? 0.0f : 1.0f;
            SetRunning (false);
        }
    }

    float GetOutput() const noexcept { return value; }
    const float* GetOutputAddress() const noexcept { return &value; }
    bool IsRunning() const noexcept { return running.load (std::memory_order_relaxed) != 0; }
    bool IsDown() const noexcept { return down.load (std::memory_order_relaxed) != 0; }
    bool IsLinear() const noexcept { return linear.load (std::memory_order_relaxed) != 0; }
    int GetSync() const noexcept { return sync.load (std::memory_order_relaxed); }
    double GetTimeSamples() const noexcept { return timeSamples.load (std::memory_order_relaxed); }

    // Offset of the exponential curve: value + ratio grows or shrinks geometrically.
    static constexpr double curveRatio = 0.007083410280105283;

private:
    void Recompute();

    void SetRunning (bool isRunning) noexcept
    {
        runningNow = isRunning;
        running.store (isRunning ? 1 : 0, std::memory_order_relaxed);
    }

    float value = 0.0f;
    std::atomic<int> running { 0 };
    std::atomic<int> linear { 0 };
    std::atomic<int> down { 0 };
    std::atomic<int> sync { 0 };
    std::atomic<double> timeSamples { 0.0 };
    // A neutral step until a time is set, so that a ramp never runs on undefined coefficients.
    std::atomic<double> multiplier { 1.0 };
    std::atomic<double> addend { 0.0 };

    // The audio thread's copies: whether the ramp runs, and this block's settings.
    bool runningNow = false;
    bool falling = false;
    double blockMultiplier = 1.0, blockAddend = 0.0;
};

// Applies a change of one of the slope's parameters; slots are the slope's four entries of the
// parameter block (Time, CurveDirection, CurveMode, SyncMode).
void OnDelaySlopeParameterChanged (OlvarinAudioProcessor& processor, DelaySlopeModule& slope,
                                   const GenericParameter& changed, GenericParameter* const* slots);
