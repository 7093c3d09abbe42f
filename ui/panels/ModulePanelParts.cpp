/*
 * Makes the labels, knobs, switches and choice boxes of the module panels. Each one is built with
 * the shared fonts and colours, set visible, and handed to the caller as a unique_ptr. SwitchIsOn
 * and SetNoteValueKnob turn stored parameter values into what the controls show. Both read a value
 * the same way the engine reads it.
 */
#include "ui/panels/ModulePanelParts.h"

#include "engine/GenericParameter.h"
#include "engine/TempoSync.h"

namespace ModulePanelParts
{
namespace
{
// The colour of the value readouts, more opaque than captionColour.
constexpr juce::uint32 valueColour = 0xb8ffffff;
constexpr float textHeight = 11.0f;

juce::Font PlainFont() { return juce::Font (textHeight, juce::Font::plain); }

std::unique_ptr<juce::Label> MakeLabel (const juce::String& text, juce::Justification justification,
                                        const juce::Font& font, juce::uint32 colour)
{
    // The label's component name is the same for every label. Only its text tells them apart.
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (font);
    label->setJustificationType (justification);
    // No single or double click opens an editor, and focus loss has nothing to discard.
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (colour));
    label->setVisible (true);
    return label;
}
} // namespace

juce::Font MonoFont (float height) { return juce::Font ("Bitstream_Mono", height, juce::Font::plain); }

std::unique_ptr<juce::Label> MakeCaption (const juce::String& text, juce::Justification justification)
{
    // The short overload passes the plain 11-point font and captionColour to the full one.
    return MakeCaption (text, justification, PlainFont(), captionColour);
}

std::unique_ptr<juce::Label> MakeCaption (const juce::String& text, juce::Justification justification,
                                          const juce::Font& font, juce::uint32 colour)
{
    return MakeLabel (text, justification, font, colour);
}

std::unique_ptr<juce::Label> MakeValueLabel()
{
    return MakeLabel ("0", juce::Justification::centred, PlainFont(), valueColour);
}

std::unique_ptr<juce::Label> MakeTitle (const juce::String& text)
{
    // MonoFont at its default height of 11.
    return MakeLabel (text, juce::Justification::centredLeft, MonoFont(), captionColour);
}

std::unique_ptr<juce::Slider> MakeKnob (const juce::String& name, double min, double max, double interval, double skew)
{
    auto knob = std::make_unique<juce::Slider> (name);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // No text box is shown. The 50 by 10 size only applies if a text box style is set later.
    knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 50, 10);
    knob->setRange (min, max, interval);
    // A skew of 1 keeps the knob linear. A smaller skew, like the free time knob's 0.2, gives the
    // low end more of the knob's travel.
    knob->setSkewFactor (skew);
    knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x7fffffffu));
    knob->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x66ffffffu));
    knob->setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffcdcdcdu));
    knob->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00ffffffu));
    knob->setVisible (true);
    return knob;
}

std::unique_ptr<juce::ToggleButton> MakeSwitch (const juce::String& name, const juce::String& text, int radioGroup,
                                                juce::uint32 textColour)
{
    auto button = std::make_unique<juce::ToggleButton> (name);
    button->setButtonText (text);
    button->setColour (juce::ToggleButton::textColourId, juce::Colour (textColour));
    // Group 0 skips setRadioGroupId, so the switch toggles on its own.
    if (radioGroup != 0)
        button->setRadioGroupId (radioGroup);
    button->setVisible (true);
    return button;
}

std::unique_ptr<juce::ComboBox> MakeChoiceBox (const juce::String& textWhenNothingSelected,
                                               const juce::StringArray& items, bool editableText,
                                               const juce::String& name)
{
    auto box = std::make_unique<juce::ComboBox> (name);
    box->setEditableText (editableText);
    box->setJustificationType (juce::Justification::centred);
    box->setTextWhenNothingSelected (textWhenNothingSelected);
    box->setTextWhenNoChoicesAvailable ("(no choices)");
    // Item IDs start at 1, so the first item is ID 1 and the second is ID 2.
    box->addItemList (items, 1);
    box->setVisible (true);
    return box;
}

bool SwitchIsOn (float value) noexcept
{
    // Any nonzero whole number counts as on. 0 and values that become 0 count as off.
    return GenericParameter::IntegerOf (0.0f, 1.0f, value) != 0;
}

void SetNoteValueKnob (juce::Slider& knob, float value, bool readFromFarEnd)
{
    // For a time knob noteOf reads 1 - v, so the steps are compared by the notes the engine would
    // play.
    const auto noteOf = [readFromFarEnd] (float v) { return TempoSync::QuantiseIndex (readFromFarEnd ? 1.0f - v : v); };
    const double low = knob.getMinimum(), high = knob.getMaximum(), step = knob.getInterval();
    double shown = value;

    // The edges between note values lie midway between the steps, where rounding to the nearest step
    // may land on the neighbour of the note the engine picked: the step of that note is one of the two.
    if (step > 0.0 && value >= low && value <= high)
    {
        // Example with a knob from 0 to 0.96 in steps of 0.04: the value 0.62 gives 15.5, which
        // rounds to step 16 (0.64).
        const int nearest = juce::roundToInt (((double) value - low) / step);
        const int playing = noteOf (value);
        const double slack = step * 1.0e-6;  // a step computed in double may lie a hair beyond an end

        // The nearest step is tried first, then the one below, then the one above. In the example,
        // if 0.62 plays the note of 0.60 and not that of 0.64, the knob shows 0.60.
        for (const int k : { nearest, nearest - 1, nearest + 1 })
        {
            const double candidate = low + step * k;

            // A candidate outside the range, like step -1 when the nearest step is 0, is never
            // chosen.
            if (candidate >= low - slack && candidate <= high + slack && noteOf ((float) candidate) == playing)
            {
                shown = candidate;
                break;
            }
        }
    }

    // If no candidate plays the same note, shown is still the stored value and the knob rounds it
    // itself. dontSendNotification keeps this update from being reported back as a user change.
    knob.setValue (shown, juce::dontSendNotification);
}
} // namespace ModulePanelParts
