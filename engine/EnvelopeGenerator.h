#pragma once

#include "engine/DenormalGuard.h"

#include <atomic>

class OlvarinAudioProcessor;
class GenericParameter;

// ADSR envelope driven by the monophonic MIDI note. Segments are linear ramps or exponential
// approaches to a target just beyond the segment's end, so every segment ends in finite time.
//
// The output fields belong to the audio thread (they are routing sources read through plain
// pointers); everything a parameter handler writes from another thread is atomic, and the audio
// thread takes it once per block.
class EnvelopeGenerator
{
public:
    enum State { idle = 0, attack = 1, decay = 2, sustainStage = 3, release = 4 };

    EnvelopeGenerator();

    // Segment times in samples; a time that is not above 0 (NaN included) is taken as one sample.
    void SetAttackSamples (double t);
    void SetDecaySamples (double t);
    void SetReleaseSamples (double t);
    void SetSustain (float s);
    // Non-zero: linear segments; 0: exponential ones. Recomputes all three segments.
    void SetLinear (int isLinear);

    // Note-on: attack from wherever the output is now.
    void NoteOn() noexcept { state = attack; }
    // Note-off of the held note, or the transport stopping with a note held.
    void Release() noexcept
    {
        if (state != idle)
            state = release;
    }

    // Audio thread, before the samples of each block: takes the segments and the sustain level.
    void BeginBlock() noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        attackStep = { attackCoef.load (relaxed), attackBase.load (relaxed) };
        decayStep = { decayCoef.load (relaxed), decayBase.load (relaxed) };
        releaseStep = { releaseCoef.load (relaxed), releaseBase.load (relaxed) };
        sustainLevel = sustain.load (relaxed);
    }

    // Inline: the processor calls it four times per sample.
    void ProcessSample() noexcept
    {
        switch (state)
        {
            case attack:
                output = Step (output, attackStep);
                if (output >= 1.0f)
                {
                    output = 1.0f;
                    state = decay;
                }
                break;

            case decay:
            {
                output = Step (output, decayStep);
                if (sustainLevel >= output)
                {
                    output = sustainLevel;
                    state = sustainStage;
                }
                break;
            }

            case sustainStage:
                output = sustainLevel;
                break;

            case release:
                output = Step (output, releaseStep);
                if (0.0f >= output)
                {
                    output = 0.0f;
                    state = idle;
                }
                break;

            default:
                break;
        }

        invertedOutput = -output;
    }

    float GetOutput() const noexcept { return output; }
    float GetInvertedOutput() const noexcept { return invertedOutput; }
    int GetState() const noexcept { return state; }
    const float* GetOutputAddress() const noexcept { return &output; }
    const float* GetInvertedOutputAddress() const noexcept { return &invertedOutput; }

    double GetAttackSamples() const noexcept { return attackSamples.load (std::memory_order_relaxed); }
    double GetDecaySamples() const noexcept { return decaySamples.load (std::memory_order_relaxed); }
    double GetReleaseSamples() const noexcept { return releaseSamples.load (std::memory_order_relaxed); }
    bool IsLinear() const noexcept { return linear.load (std::memory_order_relaxed) != 0; }

    // Single-precision 0.3 and 0.001: the overshoot of the attack target and the undershoot of the
    // decay and release targets.
    static constexpr double attackRatio = (double) 0.3f;
    static constexpr double decayReleaseRatio = (double) 0.001f;

private:
    struct Segment
    {
        double coef = 0.0, base = 0.0;
    };

    // One step of a segment: level x coef + base in double precision, stored in single precision.
    static float Step (float level, const Segment& segment) noexcept
    {
        return FlushTiny ((float) ((double) level * segment.coef + segment.base));
    }

    float output = 0.0f;
    float invertedOutput = 0.0f;
    int state = idle;
    std::atomic<int> linear { 0 };
    std::atomic<double> attackSamples { 0.0 }, decaySamples { 0.0 }, releaseSamples { 0.0 };
    std::atomic<double> attackCoef { 0.0 }, attackBase { 0.0 };
    std::atomic<double> decayCoef { 0.0 }, decayBase { 0.0 };
    std::atomic<double> releaseCoef { 0.0 }, releaseBase { 0.0 };
    std::atomic<float> sustain { 1.0f };

    // This block's segments and sustain level (audio thread only).
    Segment attackStep, decayStep, releaseStep;
    float sustainLevel = 1.0f;
};

// Applies a change of one of the envelope's parameters; slots are the envelope's six entries of the
// parameter block (Attack, Decay, Sustain, Release, Curve, Synced).
void OnEnvelopeParameterChanged (OlvarinAudioProcessor& processor, EnvelopeGenerator& envelope,
                                 const GenericParameter& changed, GenericParameter* const* slots);
