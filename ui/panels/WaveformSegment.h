#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

#include "ui/panels/HandleTriple.h"

/** One column of the waveform editor and, when it starts a span, that span's points.

    Neighbouring segments can form one span: its first segment (the owner) holds every point of the
    span and an area covering all of them; the others are absorbed (spanCount 0, no handles). The
    rectangles are in the editor's pixels; the handles keep pointers to them, so a segment never
    moves in memory while its editor lives. Message thread only, owned by the editor.
*/
struct WaveformSegment
{
    WaveformSegment();
    ~WaveformSegment();

    bool IsAbsorbed() const noexcept { return spanCount <= 0; }
    int NumHandles() const noexcept { return (int) handles.size(); }

    juce::Rectangle<int> area;
    juce::Rectangle<int> leftEdge;
    juce::Rectangle<int> rightEdge;
    int spanCount = 1;
    std::vector<HandleTriple> handles;

    JUCE_DECLARE_NON_COPYABLE (WaveformSegment)
};
