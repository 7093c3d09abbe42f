/*
 * Builds the About page: a version label, a credits label and a link button to the update page,
 * placed at fixed pixel positions on a 664 by 400 page, with two vector outlines filled in paint.
 * The link's address is built once, in the constructor, from the site constant and the build's
 * version string. The outlines are fetched once into const members, so each repaint only fills
 * them.
 */
#include "ui/frame/About.h"

#include "ui/frame/Wordmarks.h"

namespace
{
constexpr juce::uint32 pageColour = 0xff303336;
constexpr juce::uint32 faintColour = 0x60ffffff;
constexpr juce::uint32 linkColour = 0xff4dc1eb;

const char* const pluginVersion = OLVARIN_VERSION_STRING;

const char* const creditsText =
    "DESIGN AND DEVELOPMENT: QUORVANE\n"
    "\n"
    "BUILT WITH JUCE.\n"
    "TYPEFACE: BITSTREAM VERA SANS MONO, COPYRIGHT (C) 2003 BITSTREAM, INC.\n"
    "\n"
    "THANKS TO EVERYONE WHO TESTED AND REPORTED.";

void StylePageLabel (juce::Label& label, juce::Justification justification)
{
    label.setFont (juce::Font (11.0f));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (faintColour));
}
} // namespace

// The query value is the build's version string, so each build points at its own update page; for
// a version "1.2" the address ends in "?myversion=1.2".
juce::URL About::UpdatePageUrl()
{
    return juce::URL (juce::String (makerSite) + "/olvarin/check_update.php?myversion=" + pluginVersion);
}

About::About()
    : creditsLabel ("new label", creditsText),
      aboutVersionLabel ("new label", "VERSION: " + juce::String (pluginVersion)),
      updateLink ("CHECK FOR UPDATES", UpdatePageUrl()),
      makerWordmark (Wordmarks::MakerWordmark()),
      productEmblem (Wordmarks::ProductEmblem())
{
    addAndMakeVisible (creditsLabel);
    StylePageLabel (creditsLabel, juce::Justification::bottomLeft);

    addAndMakeVisible (aboutVersionLabel);
    StylePageLabel (aboutVersionLabel, juce::Justification::topLeft);

    // A click hands the address to the system's browser (juce::URL::launchInDefaultBrowser).
    addAndMakeVisible (updateLink);
    updateLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (linkColour));
    updateLink.setTooltip (makerSite);

    // Setting the size triggers resized(), so the three children must already be added by this
    // point for them to get their bounds.
    setSize (664, 400);
}

About::~About() = default;

void About::resized()
{
    creditsLabel.setBounds (328, 184, 312, 152);
    aboutVersionLabel.setBounds (328, 40, 312, 16);
    updateLink.setBounds (328, 64, 104, 15);
}

void About::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (pageColour));

    g.setColour (juce::Colour (faintColour));
    // A one-pixel rule at x 324 separates the outline column on the left from the text column,
    // which starts at x 328.
    g.fillRect (324, 42, 1, 292);

    // Each box is given as x, y, width and height in this component's coordinates.
    Wordmarks::FillInBox (g, makerWordmark, { 105.0f, 85.0f, 140.0f, 26.0f }, juce::Colour (faintColour));
    Wordmarks::FillInBox (g, productEmblem, { 125.0f, 160.0f, 98.0f, 137.0f }, juce::Colour (faintColour));
}
