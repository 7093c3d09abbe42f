#include "ui/panels/UIMidiSelector.h"

#include "engine/OlvarinAudioProcessor.h"

#include <cmath>

namespace
{
constexpr juce::uint32 captionColour = 0x48ffffff;
constexpr float captionHeight = 11.0f;
constexpr const char* captionTypeface = "Bitstream_Mono";

std::unique_ptr<juce::ComboBox> MakeBox (const juce::String& name, const juce::String& nothingSelected,
                                         const juce::String& noChoices)
{
    auto box = std::make_unique<juce::ComboBox> (name);
    box->setEditableText (false);
    box->setJustificationType (juce::Justification::centred);
    box->setTextWhenNothingSelected (nothingSelected);
    box->setTextWhenNoChoicesAvailable (noChoices);
    return box;
}

std::unique_ptr<juce::Label> MakeCaption (const juce::String& text, juce::Justification justification)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (captionColour));
    return label;
}

struct RateSection
{
    const char* heading;
    int firstId, lastId;
};

constexpr RateSection rateSections[] = {
    { "VERY LOW", 1, 1 }, { "LOW", 2, 3 }, { "MEDIUM", 4, 6 }, { "HIGH", 7, 9 }, { "VERY HIGH", 10, 12 },
};

// The rate a stored value that is not on the list shows as.
constexpr int fallbackRateId = 6;
} // namespace

const std::array<float, UIMidiSelector::numRates> UIMidiSelector::msgRates {
    7.0f, 10.0f, 15.0f, 20.0f, 25.0f, 32.0f, 40.0f, 50.0f, 65.0f, 100.0f, 200.0f, 500.0f
};

UIMidiSelector::UIMidiSelector (bool hasAudioBuses)
    : audioCvPossible (hasAudioBuses)
{
    deviceBox = MakeBox ("midi_device", "SELECT", "NOT AVAILABLE");
    addAndMakeVisible (*deviceBox);
    deviceBox->addListener (this);

    channelBox = MakeBox ("midi_channel", "Select Channel", "(no choices)");
    addAndMakeVisible (*channelBox);
    for (int channel = 1; channel <= 16; ++channel)
        channelBox->addItem (juce::String (channel), channel);
    channelBox->addListener (this);

    formatBox = MakeBox ("midi_sysex", "Select Format", "(no choices)");
    addAndMakeVisible (*formatBox);
    formatBox->addItem ("MIDI CC", formatMidiCc);
    formatBox->addItem ("MIDI SYSEX", formatMidiSysEx);
    formatBox->addItem ("AUDIO CV", formatAudioCv);
    formatBox->addListener (this);

    channelLabel = MakeCaption ("CHANNEL\n", juce::Justification::centredRight);
    addAndMakeVisible (*channelLabel);
    deviceLabel = MakeCaption ("DEVICE", juce::Justification::centredRight);
    addAndMakeVisible (*deviceLabel);
    formatLabel = MakeCaption ("FORMAT\n", juce::Justification::centredLeft);
    addAndMakeVisible (*formatLabel);
    rateLabel = MakeCaption ("MSG/SEC\n", juce::Justification::centredRight);
    addAndMakeVisible (*rateLabel);

    rateBox = MakeBox ("midi_send_rate", "SELECT MSG RATE", "(no choices)");
    addAndMakeVisible (*rateBox);
    for (const auto& section : rateSections)
    {
        rateBox->addSectionHeading (section.heading);
        for (int id = section.firstId; id <= section.lastId; ++id)
            rateBox->addItem (juce::String ((int) msgRates[(size_t) (id - 1)]), id);
    }
    rateBox->addListener (this);

    editButton = std::make_unique<juce::ShapeButton> ("btn", juce::Colour (0x48ffffff), juce::Colour (0xa8ffffff),
                                                      juce::Colour (0xff4dc1eb));
    editButton->setShape (MakeGearIcon(), false, true, false);
    editButton->setToggleState (false, juce::dontSendNotification);
    addAndMakeVisible (*editButton);
    editButton->addListener (this);

    editLabel = MakeCaption ("EDIT", juce::Justification::centredRight);
    addAndMakeVisible (*editLabel);

    setSize (600, 400);

    for (auto* label : { channelLabel.get(), deviceLabel.get(), formatLabel.get(), rateLabel.get(), editLabel.get() })
        label->setFont (juce::Font (captionTypeface, captionHeight, juce::Font::plain));

    formatBox->setItemEnabled (formatAudioCv, audioCvOutputEnabled.load (std::memory_order_relaxed));

    // Without buses, choosing audio CV would silence the MIDI and give no CV in its place.
    if (! audioCvPossible)
        formatBox->setItemEnabled (formatAudioCv, false);
}

UIMidiSelector::~UIMidiSelector()
{
    // Children go in the order they were made.
    deviceBox.reset();
    channelBox.reset();
    formatBox.reset();
    channelLabel.reset();
    deviceLabel.reset();
    formatLabel.reset();
    rateLabel.reset();
    rateBox.reset();
    editButton.reset();
    editLabel.reset();
}

void UIMidiSelector::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIMidiSelector::FillDeviceList (juce::StringArray names)
{
    for (int i = 0; i < names.size(); ++i)
        deviceBox->addItem (names[i].toUpperCase(), i + 1);

    // The host is one past the last device, whatever the box took: it keeps no item without a text,
    // so a device published without a name has no entry, and counting the entries would give the
    // host that device's place (or the next device's id).
    deviceBox->addItem ("MIDI TO HOST", names.size() + 1);
}

void UIMidiSelector::SetAudioCvAvailable (bool available)
{
    formatBox->setItemEnabled (formatAudioCv, available && audioCvPossible);
}

void UIMidiSelector::SetParamFromProcessor (int index, int value)
{
    switch (index)
    {
        case 0:
            deviceBox->setSelectedId (value + 1, juce::dontSendNotification);
            break;

        case 1:
            channelBox->setSelectedId (value, juce::dontSendNotification);
            break;

        case 2:
            if (value == 0 || value == 1)
            {
                formatBox->setSelectedId (value == 0 ? formatMidiCc : formatMidiSysEx, juce::dontSendNotification);
                SetMidiChildrenVisible (true);
            }
            else if (value == 2)
            {
                formatBox->setSelectedId (formatAudioCv, juce::dontSendNotification);
                SetMidiChildrenVisible (false);
            }
            break;

        case 3:
        {
            int id = fallbackRateId;
            for (int i = 0; i < numRates; ++i)
                if ((int) msgRates[(size_t) i] == value)
                    id = i + 1;

            rateBox->setSelectedId (id, juce::dontSendNotification);
            break;
        }

        default:
            break;
    }
}

void UIMidiSelector::SetMidiChildrenVisible (bool visible)
{
    for (auto* child : std::initializer_list<juce::Component*> { deviceBox.get(), channelBox.get(), channelLabel.get(),
                                                                 deviceLabel.get(), rateBox.get(), rateLabel.get() })
        child->setVisible (visible);
}

//==============================================================================
void UIMidiSelector::comboBoxChanged (juce::ComboBox* box)
{
    if (box == deviceBox.get())
    {
        listeners.SendParamChanged (this, 0, (float) (deviceBox->getSelectedId() - 1));
    }
    else if (box == channelBox.get())
    {
        listeners.SendParamChanged (this, 1, (float) channelBox->getSelectedId());
    }
    else if (box == rateBox.get())
    {
        const int id = rateBox->getSelectedId();
        if (juce::isPositiveAndNotGreaterThan (id, numRates) && id > 0)
            listeners.SendParamChanged (this, 3, msgRates[(size_t) (id - 1)]);
    }
    else if (box == formatBox.get())
    {
        const Component::SafePointer<UIMidiSelector> self (this);

        switch (formatBox->getSelectedId())
        {
            case formatMidiCc:
            case formatMidiSysEx:
                listeners.SendParamChanged (this, 2, formatBox->getSelectedId() == formatMidiCc ? 0.0f : 1.0f);
                if (self == nullptr)
                    return;
                SetMidiChildrenVisible (true);
                // The main panel opens the VCA panels' MIDI settings for these formats; the gear follows.
                editButton->setToggleState (true, juce::dontSendNotification);
                break;

            case formatAudioCv:
                listeners.SendParamChanged (this, 2, 2.0f);
                if (self == nullptr)
                    return;
                SetMidiChildrenVisible (false);
                break;

            default:
                break;
        }
    }
}

void UIMidiSelector::buttonClicked (juce::Button* button)
{
    if (button != editButton.get())
        return;

    const bool open = ! editButton->getToggleState();
    editButton->setToggleState (open, juce::dontSendNotification);
    listeners.SendTextParamChanged (this, 1000, open ? "open_midi_settings" : "close_midi_settings");
}

//==============================================================================
void UIMidiSelector::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillRect (8, 0, 656, 1);
}

void UIMidiSelector::resized()
{
    deviceBox->setBounds (200, 5, 112, 13);
    channelBox->setBounds (384, 5, 40, 13);
    formatBox->setBounds (56, 5, 80, 13);
    channelLabel->setBounds (328, 1, 52, 22);
    deviceLabel->setBounds (152, 1, 44, 22);
    formatLabel->setBounds (4, 1, 48, 22);
    rateLabel->setBounds (440, 1, 52, 22);
    rateBox->setBounds (496, 5, 40, 13);
    editButton->setBounds (592, 5, 14, 14);
    editLabel->setBounds (544, 1, 44, 22);
}

juce::Path UIMidiSelector::MakeGearIcon()
{
    // Seven teeth on a 13-unit wheel with a 5.6-unit hole. The rim is traced against the direction of
    // the hole's circle, so the hole stays open under the non-zero winding rule.
    constexpr int teeth = 7;
    constexpr float outerRadius = 6.5f, rootRadius = 4.9f, holeRadius = 2.8f;
    constexpr float centre = 6.5f;
    const float step = juce::MathConstants<float>::twoPi / (float) teeth;

    juce::Path gear;
    for (int t = 0; t < teeth; ++t)
    {
        // Going backwards round the circle: root, rising flank, tooth top, falling flank.
        const float a = -step * (float) t;
        const float angles[] = { a, a - step * 0.2f, a - step * 0.5f, a - step * 0.7f };
        const float radii[] = { rootRadius, outerRadius, outerRadius, rootRadius };

        for (int k = 0; k < 4; ++k)
        {
            const juce::Point<float> p (centre + radii[k] * std::sin (angles[k]), centre - radii[k] * std::cos (angles[k]));
            if (t == 0 && k == 0)
                gear.startNewSubPath (p);
            else
                gear.lineTo (p);
        }
    }
    gear.closeSubPath();
    gear.addEllipse (centre - holeRadius, centre - holeRadius, holeRadius * 2.0f, holeRadius * 2.0f);
    gear.setUsingNonZeroWinding (true);
    return gear;
}
