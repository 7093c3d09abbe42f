#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CurveHandleControl;

/** One point of a waveform curve, drawn as a dot the user drags.

    The handle is a 16 x 16 child of the waveform editor whose top-left corner sits at the point's
    curve coordinates (its centre, where the dot is drawn, 8 pixels further). It carries its up to
    two control handles along when it moves; they are owned by the editor together with the point,
    the point only refers to them. A selected point is drawn in the highlight colour with a ring.

    Message thread only. The editor owns it and calls everything here; the mouse handlers run first
    for a press on the handle, then the editor's (which listens to the handle's mouse events).
*/
class CurveHandlePoint : public juce::Component
{
public:
    static constexpr int handleSize = 16;

    /** movementBounds: the rectangle the centre must stay in (the span's drawing area, or one of its
        edges for the span's first and last point), owned by the editor for as long as the handle. */
    explicit CurveHandlePoint (const juce::Rectangle<int>* movementBounds);
    ~CurveHandlePoint() override;

    void SetMovementBounds (const juce::Rectangle<int>* movementBounds) noexcept;

    /** Clamps the top-left so that the centre stays inside the bounds, edges included; on an edge
        (width 0) x is fixed. */
    void KeepInBounds();
    /** Moves to (x, y), clamps, and lets each control follow at its remembered offset. */
    void MoveTo (int x, int y);
    /** Makes the controls' remembered offsets match where they sit now, relative to this point. */
    void ReanchorControls();
    /** MoveTo, then ReanchorControls. */
    void MoveToAndReanchor (int x, int y);

    CurveHandleControl* GetInControl() const noexcept { return inControl; }
    CurveHandleControl* GetOutControl() const noexcept { return outControl; }
    void SetInControl (CurveHandleControl* control) noexcept { inControl = control; }
    void SetOutControl (CurveHandleControl* control) noexcept { outControl = control; }

    bool IsSelected() const noexcept { return selected; }
    void SetSelected (bool shouldBeSelected);
    /** Shows or hides both control handles. */
    void SetControlsVisible (bool shouldBeVisible);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    void ControlsFollow();

    juce::ComponentDragger dragger;
    CurveHandleControl* inControl = nullptr;
    CurveHandleControl* outControl = nullptr;
    const juce::Rectangle<int>* bounds;
    const int halfSize = handleSize / 2;
    bool selected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveHandlePoint)
};
