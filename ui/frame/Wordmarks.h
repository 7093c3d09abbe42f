#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The maker's and the products' vector artwork: filled outlines whose bounds are
    exactly (0, 0, aspect ratio, 1), so each can be fitted into its box with its proportions kept.

    Built once per call from the embedded monospace typeface; message thread (they are drawn in
    paint). Shared by the menu bar and the About page.
*/
namespace Wordmarks
{
/** Width / height of each outline. */
constexpr float makerAspect = 5.958f;
constexpr float mainCaptionAspect = 2.405f;
constexpr float caldrinCaptionAspect = 1.302f;
constexpr float emblemAspect = 98.0f / 137.0f;

/** The maker's name in lower case. */
juce::Path MakerWordmark();
/** The product's model code: two lower-case letters, then four superscript digits. */
juce::Path MainTabCaption();
/** The sequencer's model code: two capitals, then a superscript digit. */
juce::Path CaldrinTabCaption();
/** The product emblem: a disc with a sine wave and two axis arrows cut out of it, above the
    product name and model number. */
juce::Path ProductEmblem();

/** Fills outline, scaled to fit box with its proportions kept and centred in it. */
void FillInBox (juce::Graphics& g, juce::Path outline, juce::Rectangle<float> box, juce::Colour colour);
} // namespace Wordmarks
