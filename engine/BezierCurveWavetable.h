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
    // 1024 rendered values in -1..1; the pointer stays valid for the object's life.
    const double* GetTable() const { return table; }
    double table[1024] {};
};
} // namespace CoreAudio
