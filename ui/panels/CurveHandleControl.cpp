/*
 * Moves one control handle as its curve point moves, keeps its centre inside the editor's bounds,
 * and lets the user drag it. Place stores an anchor and an offset. FollowAnchor keeps that offset
 * when the point moves. Reanchor makes the spot where the handle now sits, clamped or not, the new
 * offset. A drag rewrites the offset but never lets the handle cross its anchor's x.
 */
#include "ui/panels/CurveHandleControl.h"

CurveHandleControl::CurveHandleControl (int sideIn, const juce::Rectangle<int>* movementBounds)
    : bounds (movementBounds), side (sideIn == outgoing ? outgoing : incoming)
{
    setSize (handleSize, handleSize);
}

CurveHandleControl::~CurveHandleControl() = default;

void CurveHandleControl::SetMovementBounds (const juce::Rectangle<int>* movementBounds) noexcept
{
    bounds = movementBounds;
}

void CurveHandleControl::KeepInBounds()
{
    if (bounds == nullptr)
        return;

    // The top-left may go from halfSize before the left edge to halfSize before the right edge, so
    // the centre lies on the edge or inside. With x 100 and width 200, x is clamped to 92..292 and
    // the centre to 100..300.
    const int x = juce::jlimit (bounds->getX() - halfSize, bounds->getX() - halfSize + bounds->getWidth(), getX());
    const int y = juce::jlimit (bounds->getY() - halfSize, bounds->getY() - halfSize + bounds->getHeight(), getY());
    setTopLeftPosition (x, y);
}

void CurveHandleControl::Place (juce::Point<int> anchor, juce::Point<int> offset)
{
    anchorX = anchor.x;
    anchorY = anchor.y;
    offsetX = offset.x;
    offsetY = offset.y;
    // The offset is stored before clamping, so a later FollowAnchor can return the handle to the
    // spot it wanted.
    setTopLeftPosition (anchor + offset);
    KeepInBounds();
}

void CurveHandleControl::FollowAnchor (juce::Point<int> newAnchor)
{
    anchorX = newAnchor.x;
    anchorY = newAnchor.y;
    setTopLeftPosition (newAnchor + GetOffset());
    KeepInBounds();
}

void CurveHandleControl::Reanchor (juce::Point<int> newAnchor)
{
    // The offset is taken from the old anchor, so a clamped position becomes the remembered one.
    offsetX = getX() - anchorX;
    offsetY = getY() - anchorY;
    FollowAnchor (newAnchor);
}

void CurveHandleControl::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void CurveHandleControl::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
    KeepInBounds();

    // An incoming control shapes the piece that ends at its point, an outgoing one the piece that
    // starts there: neither may cross to the other side of the point.
    if ((side == incoming && getX() > anchorX) || (side == outgoing && getX() < anchorX))
        setTopLeftPosition (anchorX, getY());

    // The offset is taken after both clamps, so the next FollowAnchor keeps the handle where the
    // drag left it.
    offsetX = getX() - anchorX;
    offsetY = getY() - anchorY;
}

void CurveHandleControl::paint (juce::Graphics& g)
{
    // A 6-pixel dot centred at (8, 8), the centre of the 16-pixel handle, inside a 1-pixel ring.
    g.setColour (juce::Colour (0xff4dc1eb));
    g.fillEllipse (5.0f, 5.0f, 6.0f, 6.0f);
    g.setColour (juce::Colour (0x80808080));
    g.drawEllipse (0.5f, 0.5f, 15.0f, 15.0f, 1.0f);
}
