#pragma once

#include "engine/WavetableOscillator.h"

#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>

class OlvarinAudioProcessor;
class GenericParameter;

// One LFO: free-running in hertz, or locked to the host position with a cycle on the note-value grid
// (sync) or a ratio of bars (ratio). Seven built-in shapes read the sine table; user waveforms read their
// own 1024-entry table. An FM input bends the rate in octaves; the phase can restart on each note or at a
// fixed musical period.
//
// Setters run on whichever thread changes a parameter; ProcessLfo, NoteOn and ResetPhase run on the audio
// thread. Every field both sides touch is atomic, so a change lands between two samples without a lock.
class LfoModule
{
public:
    enum Mode { modeFree = 0, modeSync = 1, modeRatio = 2 };
    // 3 also means no retrigger: the handler's choice list maps both ends onto "none".
    enum RetriggerMode { retriggerNone = 0, retriggerCycle = 1, retriggerNote = 2 };
    enum Shape { shapeSine = 0, shapeSquare, shapeTriangle, shapeSawDown, shapeSawUp, shapeRandomSine,
                 shapeRandomSquare, shapeUser };

    // Every table the LFO reads, the user waveforms included, has this many entries.
    static constexpr int tableSize = 1024;

    LfoModule();

    void SetSampleRate (double sampleRate) noexcept { oscillator.SetSampleRate (sampleRate); }
    void SetFreeRate (float hz) noexcept;
    void SetSyncIndex (int index) noexcept;
    void SetRatio (double numerator, double denominator) noexcept;
    void SetRetriggerRateIndex (int index) noexcept;
    // Restarts the phase at the start angle (at the next sample, on the audio thread).
    void SetMode (int newMode) noexcept;
    void SetRetriggerMode (int newMode) noexcept { retriggerMode.store (newMode, std::memory_order_relaxed); }
    // A built-in shape 0..6 on the sine table.
    void SetShape (int newShape) noexcept;
    // A user waveform: tableSize values that stay valid for the LFO's life.
    void SetCustomTable (const double* userTable) noexcept;
    void SetFmAmount (float amount) noexcept { fmAmount.store (amount, std::memory_order_relaxed); }
    void SetStartAngle (float angle) noexcept { oscillator.SetPhaseOffset (angle); }

    // Routed inputs (null = not connected). The main input is wired by the routing like any other but
    // changes nothing in the LFO's output; the FM input bends the rate.
    void SetInput (const float* source) noexcept { input.store (source, std::memory_order_relaxed); }
    void SetFmInput (const float* source) noexcept { fmInput.store (source, std::memory_order_relaxed); }
    const float* GetInput() const noexcept { return input.load (std::memory_order_relaxed); }
    const float* GetFmInput() const noexcept { return fmInput.load (std::memory_order_relaxed); }

    // Audio thread: a stopped transport holds the phase at the start angle.
    void ResetPhase() noexcept;
    // Audio thread: an accepted note-on restarts the phase when the retrigger mode asks for it.
    void NoteOn() noexcept;

    // The LFO's value, -1..1; the address stays the same for the LFO's life so the routing can point at it.
    float GetOutput() const noexcept { return output; }
    const float* GetOutputAddress() const noexcept { return &output; }

    friend void ProcessLfo (LfoModule&, double ppq, double tempo, double denominator) noexcept;

private:
    void ApplyTempo (double tempo, double denominator, int currentMode) noexcept;
    void ApplyFm (bool locked) noexcept;
    void StepLockedPhase (double ppq, double beatsPerBar) noexcept;
    void StepFreePhase (double ppq, double beatsPerBar) noexcept;
    float ShapeOutput (double phase, double tableValue) noexcept;
    float RandomAmplitude (double phase) noexcept;

    float output = 0.0f;
    std::atomic<const float*> input { nullptr };
    std::atomic<const float*> fmInput { nullptr };
    const std::unique_ptr<double[]> sineTable;

    // Tempo and denominator last seen by the audio thread, which the sync setters convert with.
    std::atomic<double> lastBpm { 1.0 };
    std::atomic<double> lastDenominator { 1.0 };
    std::atomic<double> rate { 1.0 };
    WavetableOscillator oscillator;
    std::atomic<int> shape { shapeSine };
    std::atomic<double> cycleBars { 1.0 };
    std::atomic<int> syncIndex { 0 };
    std::atomic<double> ratioNumerator { 1.0 }, ratioDenominator { 1.0 };
    std::atomic<double> retriggerBars { 1.0 };
    std::atomic<int> mode { modeFree };
    std::atomic<int> retriggerMode { retriggerNone };
    std::atomic<bool> phaseResetPending { false };
    // Written as -1 by SetShape so that a new random shape starts on a fresh half cycle.
    std::atomic<float> lastSign { -1.0f };
    std::atomic<float> fmAmount { 0.0f };

    // Audio thread only.
    double lastCyclePhase = 1.0;
    float randomAmplitude = 0.0f;
    double fmFactor = 1.0;
    double notePhase = 0.0;
    bool notePending = false;
    // Per-LFO generator: the shared system generator would lock (or race) on the audio thread.
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE (LfoModule)
};

// The per-sample step: position in quarter notes, tempo in beats per minute, time-signature denominator.
void ProcessLfo (LfoModule&, double ppq, double tempo, double denominator) noexcept;

// Turns a change of one of the LFO's nine parameters into module settings. slots are the LFO's entries of
// the parameter block in block order (Rate, Waveform, Mode, FmAmount, StartAngle, RetriggMode,
// RetriggRate, RatioNum, RatioDenum).
void OnLfoParameterChanged (OlvarinAudioProcessor&, LfoModule&, const GenericParameter& changed,
                            GenericParameter* const* slots);
