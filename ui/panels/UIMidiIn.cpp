#include "ui/panels/UIMidiIn.h"

#include <cmath>

namespace
{
constexpr juce::uint32 captionColour = 0x48ffffff;
constexpr juce::uint32 pointerLineColour = 0x38ffffff;
constexpr int maxControllerNumber = 127;

std::unique_ptr<juce::Label> MakeCaption (const juce::String& text, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (captionColour));
    return label;
}

std::unique_ptr<juce::ComboBox> MakeControllerBox()
{
    auto box = std::make_unique<juce::ComboBox> ("selectBox_midiCC");
    box->setEditableText (false);
    box->setJustificationType (juce::Justification::centred);
    box->setTextWhenNothingSelected ("OFF");
    box->setTextWhenNoChoicesAvailable ("(no choices)");

    for (int n = 0; n <= maxControllerNumber; ++n)
        box->addItem (juce::String (n), n + 1);

    return box;
}
}

UIMidiIn::UIMidiIn()
{
    midiInLabel = MakeCaption ("MIDI IN", juce::Justification::centredLeft);
    veloLabel = MakeCaption ("VELO", juce::Justification::centredLeft);
    cc2Box = MakeControllerBox();
    ccLabel = MakeCaption ("MIDI CC\n", juce::Justification::centred);
    cc1Box = MakeControllerBox();

    cc1Box->setComponentID ("cc1");
    cc2Box->setComponentID ("cc2");

    for (auto* child : std::initializer_list<juce::Component*> { midiInLabel.get(), veloLabel.get(), cc2Box.get(),
                                                                 ccLabel.get(), cc1Box.get() })
        addAndMakeVisible (child);

    cc1Box->addListener (this);
    cc2Box->addListener (this);

    for (auto* label : { midiInLabel.get(), veloLabel.get(), ccLabel.get() })
        label->setFont (juce::Font ("Bitstream_Mono", 11.0f, juce::Font::plain));

    setSize (600, 400);
}

UIMidiIn::~UIMidiIn()
{
    // Children go in the order they were made (reset clears each pointer before deleting its child).
    midiInLabel.reset();
    veloLabel.reset();
    cc2Box.reset();
    ccLabel.reset();
    cc1Box.reset();
}

void UIMidiIn::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIMidiIn::SetParamFromProcessor (int index, float ccNumber)
{
    juce::ComboBox* box = index == 0 ? cc1Box.get() : (index == 1 ? cc2Box.get() : nullptr);

    if (box == nullptr)
        return;

    // Truncated toward zero; NaN and numbers far out of range select nothing.
    const bool inRange = std::isfinite (ccNumber) && ccNumber > -1.0f && ccNumber < (float) (maxControllerNumber + 1);
    box->setSelectedId (inRange ? (int) ccNumber + 1 : 0, juce::dontSendNotification);
}

void UIMidiIn::comboBoxChanged (juce::ComboBox* box)
{
    const int index = box == cc1Box.get() ? 0 : (box == cc2Box.get() ? 1 : -1);

    if (index >= 0)
        listeners.SendParamChanged (this, index, (float) (box->getSelectedId() - 1));
}

void UIMidiIn::paint (juce::Graphics& g)
{
    // Lines from the two boxes down to the routing view's controller jacks below this panel.
    g.setColour (juce::Colour (pointerLineColour));
    g.fillRect (38, 50, 1, 24);
    g.fillRect (62, 62, 1, 12);
}

void UIMidiIn::resized()
{
    midiInLabel->setBounds (-4, 0, 80, 18);
    veloLabel->setBounds (-2, 66, 36, 10);
    cc2Box->setBounds (44, 46, 36, 13);
    ccLabel->setBounds (23, 20, 56, 10);
    cc1Box->setBounds (19, 32, 36, 13);
}
