#pragma once

#include "engine/DenormalGuard.h"
#include "engine/Ramp.h"

#include <algorithm>
#include <atomic>

// ADSR envelope driven by the monophonic MIDI note. Segments are linear ramps or exponential
// approaches to a target just beyond the segment's end, so every segment ends in finite time.
//
// The output fields belong to the audio thread (they are routing sources read through plain
// pointers). The setters run on whichever thread changes a parameter, several at once at times (host
// automation and the interface): they only store their raw inputs, atomically, and the audio thread
// derives the segments from one set of them at the start of a block.
class EnvelopeGenerator
{
public:
    enum State { idle = 0, attack = 1, decay = 2, sustainStage = 3, release = 4 };

    EnvelopeGenerator();

    // Segment times in samples; a time that is not above 0 (NaN included) is taken as one sample.
    void SetAttackSamples (double t) noexcept { Store (attackInput, t); }
    void SetDecaySamples (double t) noexcept { Store (decayInput, t); }
    void SetReleaseSamples (double t) noexcept { Store (releaseInput, t); }
    void SetSustain (float s) noexcept { Store (sustain, FlushTiny (s)); }
    // Non-zero: linear segments; 0: exponential ones.
    void SetLinear (int isLinear) noexcept { Store (linear, isLinear); }

    // Note-on: attack from wherever the output is now.
    void NoteOn() noexcept { state = attack; }
    // Note-off of the held note, or the transport stopping with a note held.
    void Release() noexcept
    {
        if (state != idle)
            state = release;
    }

    // Audio thread, before the samples of each block: derives the segments and the sustain level from
    // the settings when any of them changed since the last block.
    void BeginBlock() noexcept
    {
        if (settingsChanged.load (std::memory_order_relaxed) && settingsChanged.exchange (false, std::memory_order_acquire))
            DeriveSegments();
    }

    // One step. Inline: the processor calls it four times per sample when it walks the patch sample by
    // sample.
    void ProcessSample() noexcept
    {
        float out, inverted;
        ProcessRun (&out, &inverted, 1);
    }

    // numSamples steps: outputs and invertedOutputs receive both outputs after each step. Each stage runs
    // as one loop until it ends. Audio thread, after BeginBlock.
    void ProcessRun (float* outputs, float* invertedOutputs, int numSamples) noexcept
    {
        float level = output;
        Ramp ramp;

        for (int i = 0; i < numSamples;)
        {
            if (! GetRamp (ramp))
            {
                level = GetHeldLevel (level);
                std::fill (outputs + i, outputs + numSamples, level);
                std::fill (invertedOutputs + i, invertedOutputs + numSamples, -level);
                break;
            }

            const int first = i;
            i = ramp.Run (level, outputs, i, numSamples);

            if (ramp.TakeEnd (level, outputs[i - 1]))
                EndRamp();

            for (int j = first; j < i; ++j)
                invertedOutputs[j] = -outputs[j];
        }

        SetLevel (level);
    }

    // The stage as a ramp, so that several envelopes and slopes can step side by side (RampLanes);
    // false while the envelope holds a level (sustain, idle). Audio thread, after BeginBlock.
    bool GetRamp (Ramp& ramp) const noexcept
    {
        switch (state)
        {
            case attack:  ramp = { block.attack.coef, block.attack.base, 1.0f, Ramp::never, 1.0f }; return true;
            case decay:   ramp = { block.decay.coef, block.decay.base, Ramp::never, block.sustain, block.sustain }; return true;
            case release: ramp = { block.release.coef, block.release.base, Ramp::never, 0.0f, 0.0f }; return true;
            default:      return false;
        }
    }

    // The ramp of the stage ended (on its end value): the next stage begins.
    void EndRamp() noexcept { state = state == attack ? decay : (state == decay ? sustainStage : idle); }
    // What a holding envelope puts out when its level is now level: sustain holds the level the settings
    // give, idle holds where the output stands.
    float GetHeldLevel (float level) const noexcept { return state == sustainStage ? block.sustain : level; }
    // Where the steps left the output.
    void SetLevel (float level) noexcept
    {
        output = level;
        invertedOutput = -level;
    }

    float GetOutput() const noexcept { return output; }
    float GetInvertedOutput() const noexcept { return invertedOutput; }
    int GetState() const noexcept { return state; }
    const float* GetOutputAddress() const noexcept { return &output; }
    const float* GetInvertedOutputAddress() const noexcept { return &invertedOutput; }

    double GetAttackSamples() const noexcept { return SegmentLength (attackInput.load (std::memory_order_relaxed)); }
    double GetDecaySamples() const noexcept { return SegmentLength (decayInput.load (std::memory_order_relaxed)); }
    double GetReleaseSamples() const noexcept { return SegmentLength (releaseInput.load (std::memory_order_relaxed)); }
    bool IsLinear() const noexcept { return linear.load (std::memory_order_relaxed) != 0; }

    // One step of a segment: level x coef + base.
    struct Segment
    {
        double coef = 0.0, base = 0.0;
        bool operator== (const Segment& o) const noexcept { return coef == o.coef && base == o.base; }
    };

    // What the audio thread derived from the settings at its last block.
    struct BlockSettings
    {
        Segment attack, decay, release;
        float sustain = 1.0f;
        bool operator== (const BlockSettings& o) const noexcept
        {
            return attack == o.attack && decay == o.decay && release == o.release && sustain == o.sustain;
        }
    };

    const BlockSettings& GetBlockSettings() const noexcept { return block; }

    // Single-precision 0.3 and 0.001: the overshoot of the attack target and the undershoot of the
    // decay and release targets.
    static constexpr double attackRatio = (double) 0.3f;
    static constexpr double decayReleaseRatio = (double) 0.001f;

private:
    // Written as "not above 0" so that a NaN time takes the same path as a zero time.
    static double SegmentLength (double t) noexcept { return t > 0.0 ? t : 1.0; }

    template <typename T, typename V>
    void Store (std::atomic<T>& field, V value) noexcept
    {
        field.store ((T) value, std::memory_order_relaxed);
        settingsChanged.store (true, std::memory_order_release);
    }

    void DeriveSegments() noexcept;

    float output = 0.0f;
    float invertedOutput = 0.0f;
    int state = idle;

    // The raw settings, as the setters stored them, and whether any changed since the last block.
    std::atomic<int> linear { 0 };
    std::atomic<double> attackInput { 0.0 }, decayInput { 0.0 }, releaseInput { 0.0 };
    std::atomic<float> sustain { 1.0f };
    std::atomic<bool> settingsChanged { true };

    // The segments and sustain level derived from them (audio thread only).
    BlockSettings block;
};
