#pragma once
// Placeholder: replaced by the envelope work.
class OlvarinAudioProcessor;
class GenericParameter;

class EnvelopeGenerator
{
public:
    void SetAttackSamples (double) {}
    void SetDecaySamples (double) {}
    void SetReleaseSamples (double) {}
    void ProcessSample() {}
    void Release() {}
    float GetOutput() const { return 0.0f; }
};

inline void OnEnvelopeParameterChanged (OlvarinAudioProcessor&, EnvelopeGenerator&, const GenericParameter&, GenericParameter* const*) {}
