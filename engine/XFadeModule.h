#pragma once
// Placeholder: replaced by the crossfader work.
class XFadeModule
{
public:
    void SetCtrlAmount (float) {}
    void SetMix (float) {}
    void SetOutGain (float) {}
    void ProcessSample() {}
    float GetOutput() const { return 0.0f; }
};
