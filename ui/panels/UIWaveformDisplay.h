#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

#include <array>
#include <vector>

class ScopeBuffer;

/** The oscilloscope: the last seconds of the four VCA outputs as four coloured traces, each the area
    between the output and that VCA's base level, shaded stronger towards the newest value at the
    right, with a line at the base level.

    The rings belong to the processor and are written by the audio thread while paint reads them on
    the message thread: each point is an atomic value and the write position is read once per paint
    through ScopeBuffer::GetWriteIndex, which always names a position inside the ring. Every trace is
    drawn from its own ring, so a missing ring or one of another length spoils no other trace.

    The refresh tick asks for a drawing through RepaintIfOutOfDate, which compares what the last
    complete paint showed with what a paint would show now: with the transport stopped (or outputs that
    hold still) the rings do not change, and an unchanged oscilloscope is not drawn again at every tick.

    Message thread only: the main panel's setters, RepaintIfOutOfDate and paint.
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

    // Repaints when the traces, their base levels, their visibility or the rings' points differ from
    // what the last complete paint drew (or nothing has been drawn yet), unless the window is minimised.
    void RepaintIfOutOfDate();

    // The row a value 0..1 is drawn at: 1.0 at traceTop, 0.0 at traceTop + traceHeight. Values far
    // outside, and values that are not numbers, are held to a band around the trace area.
    static float RowOf (float value) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    // What one paint drew: for each trace its ring, base level, visibility and, for a visible trace,
    // its points oldest first.
    struct Drawing
    {
        std::array<const ScopeBuffer*, numTraces> buffers {};
        std::array<float, numTraces> baselines {};
        std::array<bool, numTraces> visible {};
        std::array<std::vector<float>, numTraces> points;
    };

    void DrawTrace (juce::Graphics&, const ScopeBuffer&, float baseline, juce::Colour, std::vector<float>& drawnPoints) const;
    bool ShowsCurrentTraces() const;

    ComponentParamBroadcaster listeners;
    std::array<const ScopeBuffer*, numTraces> traceBuffers {};
    std::array<float, numTraces> traceBaselines {};
    std::array<bool, numTraces> traceVisible {};
    // The last paint that covered the whole component; not valid before one, or after a paint of part
    // of it (which may have drawn newer points than the rest of the picture shows).
    Drawing lastDrawing;
    bool lastDrawingValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIWaveformDisplay)
};
