#pragma once
// Placeholder: replaced by the LFO work.
class OlvarinAudioProcessor;
class GenericParameter;

class LfoModule
{
public:
    explicit LfoModule (int tableSize = 1024) { (void) tableSize; }
    void SetSampleRate (double) {}
    void ResetPhase() {}
    // Note-on from the MIDI input: retriggers the LFOs whose retrigger mode asks for it.
    void NoteOn() {}
    float GetOutput() const { return 0.0f; }
};

inline void ProcessLfo (LfoModule&, double, double, double) {}
inline void OnLfoParameterChanged (OlvarinAudioProcessor&, LfoModule&, const GenericParameter&, GenericParameter* const*) {}
