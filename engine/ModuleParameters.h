#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <memory>

class OlvarinAudioProcessor;
class GenericParameter;
class LfoModule;
class EnvelopeGenerator;
class DelaySlopeModule;
class VcaModule;
namespace CoreAudio { class BezierCurveWavetable; }

// The meaning of every parameter of the processor: creates the parameters in host order and turns
// each change into settings of the module it belongs to. The modules know nothing of parameters,
// tempo or the processor; what a change needs of those is passed in here.
//
// Threads: CreateParameters runs once, on the thread that constructs the processor. Dispatch runs on
// whichever thread changed a parameter (host automation, the interface, a state restore, the audio
// thread); ApplyAll from prepareToPlay; RecomputeSyncedTimes on the audio thread at a tempo change.
// Every one of them ends in module setters, which only store atomics.
class ModuleParameters
{
public:
    // What a time or rate is converted with.
    struct Timing
    {
        double bpm = 0.0, denominator = 0.0, sampleRate = 44100.0;
    };

    using WaveformTables = std::array<std::unique_ptr<CoreAudio::BezierCurveWavetable>, 10>;

    explicit ModuleParameters (OlvarinAudioProcessor&);

    // Adds the modules' host parameters, the routing parameters and the editor's parameters to the
    // processor's parameter block, in host order. The modules must exist.
    void CreateParameters();

    // The change callback of every parameter.
    void Dispatch (juce::AudioProcessorParameter*) const;

    // Re-applies every parameter of the LFOs, slopes, envelopes and VCAs (prepareToPlay).
    void ApplyAll() const;

    // The synced envelope and slope times for the processor's last tempo (a new tempo in the block).
    void RecomputeSyncedTimes() const;

    //==========================================================================
    // A time knob (0..1) in samples. Free: value x 60 seconds, the product in single precision as
    // the knob's text shows it. Synced: the note value that 1 - value selects, so turning the knob up
    // picks shorter notes. The tempo is used as given, and the callers differ on purpose: a parameter
    // change converts with the tempo in single precision, the block's tempo check with the host's
    // double. Sessions have always been timed that way; rounding both alike would move their synced
    // lengths by a fraction of a sample.
    static double KnobTimeToSamples (float value, bool synced, double tempo, double denominator,
                                     double sampleRate) noexcept;

    // One parameter change of one module; slots are the module's entries of the parameter block in
    // block order (see the processor's parameter enums).
    static void OnLfoParameterChanged (LfoModule&, const GenericParameter& changed, GenericParameter* const* slots,
                                       const WaveformTables&);
    static void OnEnvelopeParameterChanged (EnvelopeGenerator&, const GenericParameter& changed,
                                            GenericParameter* const* slots, const Timing&);
    static void OnDelaySlopeParameterChanged (DelaySlopeModule&, const GenericParameter& changed,
                                              GenericParameter* const* slots, const Timing&);
    static void OnVcaParameterChanged (VcaModule&, const GenericParameter& changed, GenericParameter* const* slots);

private:
    // The tempo a parameter change converts with (single precision, see KnobTimeToSamples).
    Timing ChangeTiming() const noexcept;
    // One run of the handler of the module the parameter belongs to.
    void Apply (GenericParameter& changed, const Timing&) const;
    // Runs handler (Timing) until neither the parameter's value nor the change timing moved over a run.
    template <typename Handler>
    void ApplySettled (const GenericParameter& parameter, Handler&& handler) const;

    OlvarinAudioProcessor& processor;
};
