#include "ui/frame/UILogo.h"

#include <cmath>

UILogo::UILogo()
{
    setInterceptsMouseClicks (false, false);
    setSize (600, 400);
}

UILogo::~UILogo() = default;

void UILogo::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

juce::Path UILogo::CreateLogoPath()
{
    constexpr float pi = juce::MathConstants<float>::pi;
    juce::Path logo;

    // A ring: the outer circle, then the inner one drawn the other way round, so that the non-zero
    // fill leaves the inside open.
    logo.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    logo.addCentredArc (50.0f, 50.0f, 41.0f, 41.0f, 0.0f, 2.0f * pi, 0.0f, true);
    logo.closeSubPath();

    // One cycle of a sine inside the ring, clear of the rim so that the translucent fill never
    // overlaps itself.
    juce::Path wave;
    constexpr int steps = 48;

    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        const juce::Point<float> p { 18.0f + 64.0f * t, 50.0f - 24.0f * std::sin (2.0f * pi * t) };

        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }

    juce::Path stroke;
    juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroke, wave);
    logo.addPath (stroke);

    // Three level bars below the ring, falling off like a decaying envelope.
    logo.addRoundedRectangle (4.0f, 116.0f, 92.0f, 9.0f, 4.5f);
    logo.addRoundedRectangle (4.0f, 133.0f, 64.0f, 9.0f, 4.5f);
    logo.addRoundedRectangle (4.0f, 150.0f, 36.0f, 9.0f, 4.5f);
    return logo;
}

void UILogo::paint (juce::Graphics& g)
{
    // Built per paint: the logo repaints only with the whole editor, and the path is small.
    auto logo = CreateLogoPath();
    logo.scaleToFit (12.0f, 71.0f, 59.0f, 88.0f, true);
    g.setColour (juce::Colour (0x60ffffff));
    g.fillPath (logo);
}

void UILogo::resized()
{
}
