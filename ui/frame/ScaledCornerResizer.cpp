#include "ui/frame/ScaledCornerResizer.h"

ScaledCornerResizer::ScaledCornerResizer (juce::Component* componentToResize,
                                          juce::ComponentBoundsConstrainer* constrainerToUse)
    : juce::ResizableCornerComponent (componentToResize, constrainerToUse),
      resizedComponent (componentToResize),
      constrainer (constrainerToUse)
{
}

juce::Point<float> ScaledCornerResizer::PointerInResized (const juce::MouseEvent& e) const
{
    // The resized component's top-left corner stays where it is, so its own coordinates hold still
    // while the drag changes its size and with it the scale of everything inside.
    return resizedComponent->getLocalPoint (e.eventComponent, e.position);
}

void ScaledCornerResizer::mouseDown (const juce::MouseEvent& e)
{
    juce::ResizableCornerComponent::mouseDown (e);

    if (resizedComponent == nullptr)
        return;

    boundsAtPress = resizedComponent->getBounds();
    pointerAtPress = PointerInResized (e);
}

void ScaledCornerResizer::mouseDrag (const juce::MouseEvent& e)
{
    if (resizedComponent == nullptr)
        return;

    const auto moved = (PointerInResized (e) - pointerAtPress).roundToInt();
    const auto wanted = boundsAtPress.withSize (boundsAtPress.getWidth() + moved.x, boundsAtPress.getHeight() + moved.y);

    if (constrainer != nullptr)
        constrainer->setBoundsForComponent (resizedComponent.getComponent(), wanted, false, false, true, true);
    else
        resizedComponent->setBounds (wanted);
}
