#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One control point of a waveform curve, drawn as a small handle beside its point.

    The handle is a 16 x 16 child of the waveform editor; positions are its top-left corner in the
    editor's pixels, its centre (the control point itself) lies 8 pixels right of and below that.
    It remembers where its point was (the anchor) and where it wants to sit relative to it (the
    offset), so that a control clamped at the border returns to its place when the point moves
    back. An incoming control never passes to the right of its point, an outgoing one never to its
    left.

    Message thread only. The editor owns it and calls everything here; the mouse handlers run first
    for a press on the handle, then the editor's (which listens to the handle's mouse events).
*/
class CurveHandleControl : public juce::Component
{
public:
    enum Side { incoming = 0, outgoing = 1 };

    static constexpr int handleSize = 16;

    /** movementBounds: the rectangle the centre must stay in, owned by the editor, which keeps it
        alive as long as the handle (it is the span's drawing area). */
    CurveHandleControl (int side, const juce::Rectangle<int>* movementBounds);
    ~CurveHandleControl() override;

    int GetSide() const noexcept { return side; }
    void SetMovementBounds (const juce::Rectangle<int>* movementBounds) noexcept;

    /** Clamps the top-left so that the centre lies inside the bounds, edges included. */
    void KeepInBounds();

    /** Places the control at anchor + offset (then clamped) and remembers both. */
    void Place (juce::Point<int> anchor, juce::Point<int> offset);
    /** The point moved to newAnchor: follow at the remembered offset, then clamp. */
    void FollowAnchor (juce::Point<int> newAnchor);
    /** Takes where the control sits now as its offset from the old anchor, then follows newAnchor. */
    void Reanchor (juce::Point<int> newAnchor);

    juce::Point<int> GetOffset() const noexcept { return { offsetX, offsetY }; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    void moved() override {}

private:
    juce::ComponentDragger dragger;
    const juce::Rectangle<int>* bounds;
    const int halfSize = handleSize / 2;
    int anchorX = 0, anchorY = 0;
    int offsetX = 0, offsetY = 0;
    const int side;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveHandleControl)
};
