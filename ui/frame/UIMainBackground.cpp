/*
 * Paints the editor's fixed backdrop from hard-coded coordinates: a diagonal gradient, a dark
 * chamfered corner, fading column separators, two shadow bands and two short black rules. The
 * corner path is rebuilt in resized but from constants only, so it does not follow the component's
 * size.
 */
#include "ui/frame/UIMainBackground.h"

namespace
{
// A 1-pixel line that is black at its centre and fades out towards the edge point.
void DrawFadingSeparator (juce::Graphics& g, juce::Rectangle<int> line, juce::Point<float> centre,
                          juce::Point<float> edge)
{
    // The gradient is radial: black at the centre and transparent at the centre-to-edge distance.
    // An upper separator centred at 184 with its edge at 24 fades out 160 pixels away, so it is
    // already clear at its bottom end at 352.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff000000), centre, juce::Colour (0x00000000), edge, true));
    g.fillRect (line);
}

void DrawUpperSeparator (juce::Graphics& g, int x, float centreY = 184.0f)
{
    DrawFadingSeparator (g, { x, 36, 1, 316 }, { (float) x, centreY }, { (float) x, 24.0f });
}

void DrawLowerSeparator (juce::Graphics& g, int x)
{
    // The radius here is 56: the line is clear at 544, darkest at 600 and clear again from 656
    // down to its end at 696.
    DrawFadingSeparator (g, { x, 544, 1, 152 }, { (float) x, 600.0f }, { (float) x, 544.0f });
}
} // namespace

UIMainBackground::UIMainBackground()
{
    setInterceptsMouseClicks (false, false);
    setSize (744, 670);
}

UIMainBackground::~UIMainBackground() = default;

void UIMainBackground::resized()
{
    cornerPath.clear();
    cornerPath.startNewSubPath (648.0f, 720.0f);
    cornerPath.lineTo (672.0f, 696.0f);
    cornerPath.lineTo (900.0f, 696.0f);
    cornerPath.lineTo (900.0f, 720.0f);
    cornerPath.closeSubPath();
}

void UIMainBackground::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff303336), 256.0f, 136.0f,
                                             juce::Colour (0xff2a2d30), 680.0f, 600.0f, false));
    g.fillRect (0, 0, 920, 752);

    g.setColour (juce::Colour (0xff202121));
    g.fillPath (cornerPath);

    for (const int x : { 600, 528, 456, 384 })
        DrawUpperSeparator (g, x);

    DrawUpperSeparator (g, 288, 192.0f);
    DrawUpperSeparator (g, 192);
    DrawUpperSeparator (g, 672);

    for (const int x : { 672, 504, 336, 168 })
        DrawLowerSeparator (g, x);

    DrawUpperSeparator (g, 96);

    // The bottom area (oscilloscope, routing, waveform editor) sits in a shallow trough.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x91000000), 0.0f, 368.0f,
                                             juce::Colour (0x0030363a), 0.0f, 440.0f, false));
    // The two bands shade the area from 364 to 540 from both edges, dark at 368 and 536 and clear
    // at 440 and 456.
    g.fillRect (0, 364, 896, 80);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x91000000), 0.0f, 536.0f,
                                             juce::Colour (0x0030363a), 0.0f, 456.0f, false));
    g.fillRect (0, 460, 896, 80);

    g.setColour (juce::Colours::black);
    g.fillRect (392, 188, 56, 1);
    g.fillRect (8, 266, 80, 1);

    DrawUpperSeparator (g, 744);
}
