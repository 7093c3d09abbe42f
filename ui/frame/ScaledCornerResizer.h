#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's corner resizer. It lies inside the scaled design, so the positions of its own mouse
    events are in design pixels at whatever scale the drag has reached meanwhile; it measures the drag
    in the resized component's coordinates instead, so that the corner stays under the pointer at
    every scale.

    Threads: message thread only (mouse events).
*/
class ScaledCornerResizer : public juce::ResizableCornerComponent
{
public:
    ScaledCornerResizer (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* constrainer);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    juce::Point<float> PointerInResized (const juce::MouseEvent&) const;

    juce::Component::SafePointer<juce::Component> resizedComponent;
    juce::ComponentBoundsConstrainer* const constrainer;
    juce::Rectangle<int> boundsAtPress;
    juce::Point<float> pointerAtPress;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledCornerResizer)
};
