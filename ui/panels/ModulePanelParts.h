#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The children that the module panels (LFO, envelope, delay slope, VCA, crossfader and the VCA's
    output settings) are built from, each made with the settings all of them share, so that a caption
    or a knob looks and behaves the same on every panel.

    Message thread only (they are called while a panel is constructed). Each returns a visible child
    that the caller owns and adds to itself.
*/
namespace ModulePanelParts
{
    /** The colour of captions and titles: translucent white. */
    constexpr juce::uint32 captionColour = 0x48ffffff;

    /** The typeface the titles and most captions are set in; the look-and-feel maps the name onto its
        embedded monospaced face. */
    juce::Font MonoFont (float height = 11.0f);

    /** A small translucent caption in the plain face, not editable. */
    std::unique_ptr<juce::Label> MakeCaption (const juce::String& text, juce::Justification justification);

    /** A caption, not editable, in its own font and colour. */
    std::unique_ptr<juce::Label> MakeCaption (const juce::String& text, juce::Justification justification,
                                              const juce::Font& font, juce::uint32 colour = captionColour);

    /** The value readout under a knob: "0" until the knob's value is first shown, centred. The panel
        hands it to its HoverReadouts, which hide it until the pointer is over its knob. */
    std::unique_ptr<juce::Label> MakeValueLabel();

    /** The panel's title; the module number is written in later. */
    std::unique_ptr<juce::Label> MakeTitle (const juce::String& text);

    /** A rotary knob without a text box, dragged either way. */
    std::unique_ptr<juce::Slider> MakeKnob (const juce::String& name, double min, double max, double interval,
                                            double skew = 1.0);

    /** Sets a note-value knob (steps of 0.04) from a stored value without notification, at the step of
        the note value the engine plays for that value: on the edge between two note values the knob's
        own rounding to its steps may pick the neighbour. The engine reads a rate as it is and a time
        from the far end (readFromFarEnd: 1 - value). A value beyond the knob's ends shows its end. */
    void SetNoteValueKnob (juce::Slider& knob, float value, bool readFromFarEnd);

    /** Whether a stored switch value (a curve, a direction, SYNC) turns its switch on, read as the engine
        reads it: its whole number, a half going to the even 0. So exactly 0.5, which a host's own
        slider can send, plays the switch's off side and shows it too. */
    bool SwitchIsOn (float value) noexcept;

    /** A switch with its text; radioGroup 0 for a switch that stands alone. */
    std::unique_ptr<juce::ToggleButton> MakeSwitch (const juce::String& name, const juce::String& text,
                                                    int radioGroup, juce::uint32 textColour = 0x48ffffff);

    /** A choice box, its items numbered from 1 in the order given. */
    std::unique_ptr<juce::ComboBox> MakeChoiceBox (const juce::String& textWhenNothingSelected,
                                                   const juce::StringArray& items, bool editableText = false,
                                                   const juce::String& name = "new combo box");
}
