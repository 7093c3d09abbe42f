#include "ui/panels/UIRoutingPinDown.h"

UIRoutingPinDown::UIRoutingPinDown()
{
    setSize (jackWidth, jackHeight);
}

UIRoutingPinDown::~UIRoutingPinDown() = default;

void UIRoutingPinDown::SetIsSource (int source)
{
    isSource = source;
}

void UIRoutingPinDown::SetFlipped (int flippedRow)
{
    flipped = flippedRow;
    // A source's arrow points away from its module into the patch field, a destination's towards its
    // module; the module lies beyond the row's rounded end.
    const bool up = (flipped == 1 && isSource == 1) || (flipped == 0 && isSource == 0);
    BuildShapes (flipped == 1, up);
    repaint();
}

void UIRoutingPinDown::SetConnected (bool isConnected)
{
    connected = isConnected;
    repaint();
}

void UIRoutingPinDown::BuildShapes (bool roundedEndDown, bool arrowPointsUp)
{
    bodyPath.clear();

    if (roundedEndDown)
    {
        bodyPath.startNewSubPath (6.0f, 14.0f);
        bodyPath.cubicTo (9.0f, 14.0f, 12.0f, 11.0f, 12.0f, 7.0f);
        bodyPath.lineTo (12.0f, 0.0f);
        bodyPath.lineTo (0.0f, 0.0f);
        bodyPath.lineTo (0.0f, 7.0f);
        bodyPath.cubicTo (0.0f, 11.0f, 3.0f, 14.0f, 6.0f, 14.0f);
    }
    else
    {
        bodyPath.startNewSubPath (6.0f, 0.0f);
        bodyPath.cubicTo (9.0f, 0.0f, 12.0f, 3.0f, 12.0f, 7.0f);
        bodyPath.lineTo (12.0f, 14.0f);
        bodyPath.lineTo (0.0f, 14.0f);
        bodyPath.lineTo (0.0f, 7.0f);
        bodyPath.cubicTo (0.0f, 3.0f, 3.0f, 0.0f, 6.0f, 0.0f);
    }

    bodyPath.closeSubPath();

    arrowUp = arrowPointsUp;
    arrowPath.clear();

    if (arrowPointsUp)
        arrowPath.addTriangle (6.0f, 5.0f, 9.0f, 11.0f, 3.0f, 11.0f);
    else
        arrowPath.addTriangle (6.0f, 12.0f, 9.0f, 6.0f, 3.0f, 6.0f);
}

void UIRoutingPinDown::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1e2426), 2.0f, 5.0f,
                                             juce::Colour (0xff789198), 14.0f, 16.0f, false));
    g.fillPath (bodyPath);

    g.setColour (juce::Colour (0xffa52a52));
    g.fillPath (arrowPath);
    g.setColour (juce::Colour (connected ? 0xffffffff : 0xff000000));
    g.fillPath (arrowPath);
}

void UIRoutingPinDown::resized()
{
    // Only the constructor's setSize gets here, before the view gives the jack its kind and row:
    // SetFlipped builds the shapes that are actually drawn.
    BuildShapes (false, false);
}
