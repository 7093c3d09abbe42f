#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

#include <array>

class ScopeBuffer;

/** The oscilloscope: the last seconds of the four VCA outputs as four coloured traces, each the area
    between the output and that VCA's base level, shaded stronger towards the newest value at the
    right, with a line at the base level.

    The rings belong to the processor and are written by the audio thread while paint reads them on
    the message thread: each point is an atomic value and the write position is read once per paint
    through ScopeBuffer::GetWriteIndex, which always names a position inside the ring. Every trace is
    drawn from its own ring, so a missing ring or one of another length spoils no other trace.

    Message thread only: the main panel's setters and paint.
*/
class UIWaveformDisplay : public juce::Component
{
public:
    static constexpr int numTraces = 4;
    static constexpr float traceX = 24.0f;
    static constexpr float traceWidth = 720.0f;
    static constexpr float traceHeight = 160.0f;
    static constexpr float traceTop = 8.0f;

    UIWaveformDisplay();
    ~UIWaveformDisplay() override;

    void AddListener (ComponentParamChangedListener* listener);
    // Trace 1..4 = VCA1..VCA4; other numbers change nothing.
    void SetTraceBuffer (ScopeBuffer* buffer, int trace);
    void SetTraceBaseline (int trace, float level);
    void SetTraceVisible (int trace, bool visible);
    bool IsTraceVisible (int trace) const;

    // The row a value 0..1 is drawn at: 1.0 at traceTop, 0.0 at traceTop + traceHeight. Values far
    // outside, and values that are not numbers, are held to a band around the trace area.
    static float RowOf (float value) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    void DrawTrace (juce::Graphics&, const ScopeBuffer&, float baseline, juce::Colour) const;

    ComponentParamBroadcaster listeners;
    std::array<const ScopeBuffer*, numTraces> traceBuffers {};
    std::array<float, numTraces> traceBaselines {};
    std::array<bool, numTraces> traceVisible {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIWaveformDisplay)
};
