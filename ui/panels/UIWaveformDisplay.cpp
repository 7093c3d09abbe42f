#include "ui/panels/UIWaveformDisplay.h"

#include "engine/ScopeBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr juce::uint32 traceColours[UIWaveformDisplay::numTraces] = { 0xec00ff, 0xd9ff00, 0xff0056, 0x00e9ff };
constexpr juce::uint8 areaAlpha = 0x43;

// Far enough beyond 0..1 that everything the component can show is drawn as it is, near enough that
// the rasteriser never sees a coordinate it cannot handle.
constexpr float lowestDrawnValue = -1.0f;
constexpr float highestDrawnValue = 2.0f;

bool IsTraceNumber (int trace) noexcept
{
    return trace >= 1 && trace <= UIWaveformDisplay::numTraces;
}
} // namespace

UIWaveformDisplay::UIWaveformDisplay()
{
    setSize (600, 400);
}

UIWaveformDisplay::~UIWaveformDisplay() = default;

void UIWaveformDisplay::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIWaveformDisplay::SetTraceBuffer (ScopeBuffer* buffer, int trace)
{
    if (IsTraceNumber (trace))
        traceBuffers[(size_t) (trace - 1)] = buffer;
}

void UIWaveformDisplay::SetTraceBaseline (int trace, float level)
{
    if (IsTraceNumber (trace))
        traceBaselines[(size_t) (trace - 1)] = level;
}

void UIWaveformDisplay::SetTraceVisible (int trace, bool visible)
{
    if (IsTraceNumber (trace))
        traceVisible[(size_t) (trace - 1)] = visible;
}

bool UIWaveformDisplay::IsTraceVisible (int trace) const
{
    return IsTraceNumber (trace) && traceVisible[(size_t) (trace - 1)];
}

float UIWaveformDisplay::RowOf (float value) noexcept
{
    const float v = std::isnan (value) ? 0.0f : juce::jlimit (lowestDrawnValue, highestDrawnValue, value);
    return (1.0f - v) * traceHeight + traceTop;
}

void UIWaveformDisplay::RepaintIfOutOfDate()
{
    if (ShowsCurrentTraces())
        return;

    // A minimised window shows nothing, but the framework would still draw it at every request. Its
    // return is drawn whole, and the ticks after it find the picture out of date.
    if (auto* peer = getPeer(); peer != nullptr && peer->isMinimised())
        return;

    repaint();
}

bool UIWaveformDisplay::ShowsCurrentTraces() const
{
    if (! lastDrawingValid)
        return false;

    // Compared bit for bit, so that a value that is not a number matches only itself.
    auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };

    for (size_t k = 0; k < (size_t) numTraces; ++k)
    {
        if (lastDrawing.visible[k] != traceVisible[k] || lastDrawing.buffers[k] != traceBuffers[k]
            || ! same (lastDrawing.baselines[k], traceBaselines[k]))
            return false;

        if (! traceVisible[k] || traceBuffers[k] == nullptr)
            continue;

        const auto& ring = *traceBuffers[k];
        const auto& drawn = lastDrawing.points[k];

        if ((int) drawn.size() != std::max (0, ring.size))
            return false;

        int index = ring.GetWriteIndex();
        for (const float point : drawn)
        {
            if (! same (point, ring.GetPoint (index)))
                return false;

            if (++index >= ring.size)
                index = 0;
        }
    }

    return true;
}

//==============================================================================
void UIWaveformDisplay::DrawTrace (juce::Graphics& g, const ScopeBuffer& ring, float baseline, juce::Colour colour,
                                   std::vector<float>& drawnPoints) const
{
    const int size = ring.size;
    drawnPoints.clear();
    if (size <= 0)
        return;

    const float baseY = RowOf (baseline);
    const float right = traceX + traceWidth;
    // A ring of the usual 720 points puts one point on each pixel column; another length is spread
    // over the same width rather than run past it.
    const float step = traceWidth / (float) size;

    juce::Path area;
    area.preallocateSpace (3 * (size + 3));
    area.startNewSubPath (traceX, baseY);

    int index = ring.GetWriteIndex();
    for (int i = 0; i < size; ++i)
    {
        const float value = ring.GetPoint (index);
        drawnPoints.push_back (value);
        // A sample that is not a number sits on the base line rather than vanishing from the drawing.
        area.lineTo (traceX + (float) (i + 1) * step, RowOf (std::isnan (value) ? baseline : value));

        if (++index >= size)
            index = 0;
    }

    area.lineTo (right, baseY);
    area.closeSubPath();

    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0), traceX, 0.0f,
                                             colour.withAlpha (areaAlpha), right, 0.0f, false));
    g.fillPath (area);

    g.setGradientFill (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0), traceX, 0.0f,
                                             colour.withAlpha ((juce::uint8) 0xff), right, 0.0f, false));
    g.drawLine (traceX, baseY, right, baseY, 1.0f);
}

void UIWaveformDisplay::paint (juce::Graphics& g)
{
    lastDrawingValid = g.getClipBounds().contains (getLocalBounds());

    for (size_t k = 0; k < (size_t) numTraces; ++k)
    {
        lastDrawing.buffers[k] = traceBuffers[k];
        lastDrawing.baselines[k] = traceBaselines[k];
        lastDrawing.visible[k] = traceVisible[k];
        lastDrawing.points[k].clear();

        if (traceVisible[k] && traceBuffers[k] != nullptr)
            DrawTrace (g, *traceBuffers[k], traceBaselines[k], juce::Colour (0xff000000 | traceColours[k]),
                       lastDrawing.points[k]);
    }

    // The left edge fades into the panel, over the oldest part of the traces.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x91000000), 0.0f, 0.0f,
                                             juce::Colour (0x0030363a), 147.0f, 0.0f, false));
    g.fillRect (0, 0, 147, 176);
}
