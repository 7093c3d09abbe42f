#pragma once
// Placeholder: replaced by the delay slope work.
class OlvarinAudioProcessor;
class GenericParameter;

class DelaySlopeModule
{
public:
    void SetTimeSamples (double) {}
    void ProcessSample() {}
    float GetOutput() const { return 0.0f; }
};

inline void OnDelaySlopeParameterChanged (OlvarinAudioProcessor&, DelaySlopeModule&, const GenericParameter&, GenericParameter* const*) {}
