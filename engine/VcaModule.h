#pragma once
// Placeholder: replaced by the VCA work.
class GenericParameter;

class VcaModule
{
public:
    void ProcessSample() {}
    float GetOutput() const { return 0.0f; }
    float GetInitialGain() const { return 1.0f; }
};

inline void OnVcaParameterChanged (VcaModule&, const GenericParameter&, GenericParameter* const*) {}
