#pragma once
// Placeholder: replaced by the user waveform work.
namespace CoreAudio
{
class BezierCurveWavetable
{
public:
    BezierCurveWavetable (int, int, int, int) {}
    void SetFlatDefaultCurve() {}
    void RenderWavetable() {}
};
} // namespace CoreAudio
