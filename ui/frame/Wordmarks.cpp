#include "ui/frame/Wordmarks.h"

#include "ui/frame/EmbeddedTypefaces.h"

#include <cmath>

namespace
{
juce::Font Mono (float height)
{
    return juce::Font (EmbeddedTypefaces::getInstance()->GetMonospace()).withHeight (height);
}

// Text set on a common baseline; each run has its own height and lift above the baseline.
struct Run
{
    juce::String text;
    float height;
    float lift;
};

juce::Path SetText (std::initializer_list<Run> runs)
{
    juce::GlyphArrangement glyphs;
    float x = 0.0f;

    for (const auto& run : runs)
    {
        const auto font = Mono (run.height);
        glyphs.addLineOfText (font, run.text, x, -run.lift);
        x += font.getStringWidthFloat (run.text);
    }

    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// Stretches the outline so that its bounds are exactly (0, 0, aspect, 1): the artwork's proportions
// are part of the layout, whatever the typeface's own metrics.
juce::Path Normalised (juce::Path path, float aspect)
{
    const auto bounds = path.getBounds();

    if (bounds.isEmpty())
        return path;

    path.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                             .scaled (aspect / bounds.getWidth(), 1.0f / bounds.getHeight()));
    return path;
}
} // namespace

juce::Path Wordmarks::MakerWordmark()
{
    return Normalised (SetText ({ { "quorvane", 10.0f, 0.0f } }), makerAspect);
}

juce::Path Wordmarks::MainTabCaption()
{
    return Normalised (SetText ({ { "ov", 10.0f, 0.0f }, { "7391", 6.0f, 4.5f } }), mainCaptionAspect);
}

juce::Path Wordmarks::CaldrinTabCaption()
{
    return Normalised (SetText ({ { "VX", 10.0f, 0.0f }, { "8", 6.0f, 4.5f } }), caldrinCaptionAspect);
}

juce::Path Wordmarks::ProductEmblem()
{
    // Drawn in a 98 x 137 frame: the disc above, the two lines of lettering below.
    juce::Path emblem;
    emblem.addEllipse (9.0f, 0.0f, 80.0f, 80.0f);

    juce::Path cuts;
    juce::Path wave;
    wave.startNewSubPath (21.0f, 40.0f);

    for (int i = 1; i <= 48; ++i)
    {
        const float t = (float) i / 48.0f;
        wave.lineTo (21.0f + 56.0f * t, 40.0f - 16.0f * std::sin (t * juce::MathConstants<float>::twoPi));
    }

    juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (cuts, wave);

    juce::Path axes;
    axes.addArrow ({ 17.0f, 66.0f, 81.0f, 66.0f }, 2.0f, 7.0f, 6.0f);
    axes.addArrow ({ 17.0f, 66.0f, 17.0f, 12.0f }, 2.0f, 7.0f, 6.0f);
    cuts.addPath (axes);

    // JUCE has no boolean path operations: the cut-outs are drawn as an even-odd overlay instead.
    emblem.addPath (cuts);
    emblem.setUsingNonZeroWinding (false);

    auto name = SetText ({ { "olvarin", 20.0f, 0.0f } });
    name.applyTransform (juce::AffineTransform::translation (-name.getBounds().getX(), 0.0f)
                             .scaled (98.0f / juce::jmax (1.0f, name.getBounds().getWidth()), 1.0f)
                             .translated (0.0f, 110.0f));
    emblem.addPath (name);

    auto number = SetText ({ { "7391", 16.0f, 0.0f } });
    const auto numberBounds = number.getBounds();
    number.applyTransform (juce::AffineTransform::translation (49.0f - numberBounds.getCentreX(), 137.0f - numberBounds.getBottom()));
    emblem.addPath (number);

    return Normalised (emblem, emblemAspect);
}

void Wordmarks::FillInBox (juce::Graphics& g, juce::Path outline, juce::Rectangle<float> box, juce::Colour colour)
{
    outline.scaleToFit (box.getX(), box.getY(), box.getWidth(), box.getHeight(), true);
    g.setColour (colour);
    g.fillPath (outline);
}
