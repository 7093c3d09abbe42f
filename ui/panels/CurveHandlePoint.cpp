/*
 * Moves a curve point's handle, clamps it to its movement bounds and carries its in and out
 * controls with it. Each control is anchored at the point's top-left corner, which is in the same
 * frame as the controls' own top-left corners. During a drag the controls follow at their
 * remembered offsets and may be clamped. On release ReanchorControls makes the spots where they
 * now sit their new offsets.
 */
#include "ui/panels/CurveHandlePoint.h"

#include "ui/panels/CurveHandleControl.h"

CurveHandlePoint::CurveHandlePoint (const juce::Rectangle<int>* movementBounds)
    : bounds (movementBounds)
{
    setSize (handleSize, handleSize);
}

CurveHandlePoint::~CurveHandlePoint() = default;

void CurveHandlePoint::SetMovementBounds (const juce::Rectangle<int>* movementBounds) noexcept
{
    bounds = movementBounds;
}

void CurveHandlePoint::KeepInBounds()
{
    if (bounds == nullptr)
        return;

    // On an edge of width 0 the x range is a single value, bx - 8. The point can then slide only
    // up and down that edge.
    const int x = juce::jlimit (bounds->getX() - halfSize, bounds->getX() - halfSize + bounds->getWidth(), getX());
    const int y = juce::jlimit (bounds->getY() - halfSize, bounds->getY() - halfSize + bounds->getHeight(), getY());
    setTopLeftPosition (x, y);
}

void CurveHandlePoint::ControlsFollow()
{
    // Either control may be null, for the span's first or last point, and is then skipped.
    for (auto* control : { inControl, outControl })
        if (control != nullptr)
            control->FollowAnchor (getPosition());
}

void CurveHandlePoint::MoveTo (int x, int y)
{
    setTopLeftPosition (x, y);
    // Clamping comes before the controls follow, so they anchor at the clamped position and not at
    // the requested one.
    KeepInBounds();
    ControlsFollow();
}

void CurveHandlePoint::ReanchorControls()
{
    for (auto* control : { inControl, outControl })
        if (control != nullptr)
            control->Reanchor (getPosition());
}

void CurveHandlePoint::MoveToAndReanchor (int x, int y)
{
    // The same order as MoveTo, but the controls keep where they now sit instead of moving by
    // their old offsets.
    setTopLeftPosition (x, y);
    KeepInBounds();
    ReanchorControls();
}

void CurveHandlePoint::SetSelected (bool shouldBeSelected)
{
    // Repaints only on a real change, so repeated calls with the same state cost nothing.
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void CurveHandlePoint::SetControlsVisible (bool shouldBeVisible)
{
    for (auto* control : { inControl, outControl })
        if (control != nullptr)
            control->setVisible (shouldBeVisible);
}

void CurveHandlePoint::mouseDown (const juce::MouseEvent& e)
{
    // Selecting on press means even a click without movement selects the point.
    SetSelected (true);
    dragger.startDraggingComponent (this, e);
}

void CurveHandlePoint::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
    KeepInBounds();
    // The controls follow on every drag step, so they move together with the point and not only on
    // release.
    ControlsFollow();
}

void CurveHandlePoint::mouseUp (const juce::MouseEvent&)
{
    // After a drag, offsets clamped along the way become the controls' remembered offsets.
    ReanchorControls();
}

void CurveHandlePoint::paint (juce::Graphics& g)
{
    const juce::Colour highlight (0xff4dc1eb);
    g.setColour (selected ? highlight : juce::Colours::white);
    // The 6-pixel dot is centred at (8, 8), the handle's centre.
    g.fillEllipse (5.0f, 5.0f, 6.0f, 6.0f);

    if (selected)
    {
        g.setColour (highlight);
        g.drawEllipse (0.5f, 0.5f, 15.0f, 15.0f, 1.0f);
    }
}
