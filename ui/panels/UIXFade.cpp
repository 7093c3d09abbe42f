#include "ui/panels/UIXFade.h"

namespace
{
constexpr const char* monoTypeface = "Bitstream_Mono";
constexpr juce::uint32 captionColour = 0x48ffffff;
constexpr juce::uint32 valueColour = 0xb8ffffff;

std::unique_ptr<juce::Label> MakeLabel (const juce::String& text, const juce::Font& font,
                                        juce::Justification justification, juce::uint32 colour)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (font);
    label->setJustificationType (justification);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (colour));
    return label;
}

std::unique_ptr<juce::Slider> MakeKnob (const juce::String& name, juce::uint32 textColour)
{
    auto knob = std::make_unique<juce::Slider> (name);
    knob->setRange (-1.0, 1.0, 0.01);
    knob->setDoubleClickReturnValue (true, 0.0);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 50, 10);
    knob->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x7fffffffu));
    knob->setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x66ffffffu));
    knob->setColour (juce::Slider::textBoxTextColourId, juce::Colour (textColour));
    knob->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00ffffffu));
    return knob;
}
}

UIXFade::UIXFade()
{
    const juce::Font mono11 (monoTypeface, 11.0f, juce::Font::plain);

    outValue = MakeLabel ("0", juce::Font (11.0f), juce::Justification::centred, valueColour);
    mixValue = MakeLabel ("0", juce::Font (11.0f), juce::Justification::centred, valueColour);
    ctrlValue = MakeLabel ("0", juce::Font (11.0f), juce::Justification::centred, valueColour);
    ctrlKnob = MakeKnob ("slider_fm_in_amount", 0xffcdcdcd);
    mixKnob = MakeKnob ("slider_am_in_amount", 0xffcbcbcb);
    srcCaption = MakeLabel ("1 SRC 2\n\n", mono11, juce::Justification::centred, captionColour);
    ctrlCaption = MakeLabel ("CTRL\n", mono11, juce::Justification::centred, captionColour);
    title = MakeLabel ("X-FADER", mono11, juce::Justification::centredLeft, captionColour);
    outCaption = MakeLabel ("OUT\n", mono11, juce::Justification::centred, captionColour);
    mixCaption = MakeLabel ("MIX", juce::Font (11.0f), juce::Justification::centred, captionColour);
    outKnob = MakeKnob ("slider_fm_in_amount", 0xffcdcdcd);

    ctrlKnob->setComponentID ("ctrl");
    mixKnob->setComponentID ("mix");
    outKnob->setComponentID ("out");

    for (auto* child : std::initializer_list<juce::Component*> {
             outValue.get(), mixValue.get(), ctrlValue.get(), ctrlKnob.get(), mixKnob.get(), srcCaption.get(),
             ctrlCaption.get(), title.get(), outCaption.get(), mixCaption.get(), outKnob.get() })
        addAndMakeVisible (child);

    knobs = { { { ctrlKnob.get(), ctrlValue.get(), ctrlIndex },
                { mixKnob.get(), mixValue.get(), mixIndex },
                { outKnob.get(), outValue.get(), outIndex } } };

    for (const auto& knob : knobs)
    {
        knob.slider->addListener (this);
        knob.slider->addMouseListener (this, true);
        knob.valueLabel->setVisible (false);
    }

    setSize (600, 400);
}

UIXFade::~UIXFade()
{
    // Children go in the order they were made (reset clears each pointer before deleting its child).
    knobs = {};
    outValue.reset();
    mixValue.reset();
    ctrlValue.reset();
    ctrlKnob.reset();
    mixKnob.reset();
    srcCaption.reset();
    ctrlCaption.reset();
    title.reset();
    outCaption.reset();
    mixCaption.reset();
    outKnob.reset();
}

void UIXFade::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

const UIXFade::Knob* UIXFade::FindKnob (const juce::Component* component) const
{
    for (const auto& knob : knobs)
        if (knob.slider == component)
            return &knob;

    return nullptr;
}

void UIXFade::ShowKnobValue (const Knob& knob)
{
    knob.valueLabel->setText (juce::String (knob.slider->getValue(), 2), juce::dontSendNotification);
}

void UIXFade::SetParamFromProcessor (int index, float value)
{
    for (const auto& knob : knobs)
        if (knob.index == index)
        {
            knob.slider->setValue (2.0 * value - 1.0, juce::dontSendNotification);
            ShowKnobValue (knob);
        }
}

//==============================================================================
void UIXFade::sliderValueChanged (juce::Slider* slider)
{
    if (const auto* knob = FindKnob (slider))
    {
        listeners.SendParamChanged (this, knob->index, static_cast<float> (slider->getValue() + 1.0) / 2.0f);
        ShowKnobValue (*knob);
    }
}

void UIXFade::sliderDragStarted (juce::Slider* slider)
{
    if (const auto* knob = FindKnob (slider))
        listeners.SendGestureBegin (this, knob->index);
}

void UIXFade::sliderDragEnded (juce::Slider* slider)
{
    if (const auto* knob = FindKnob (slider))
        listeners.SendGestureEnd (this, knob->index);
}

void UIXFade::mouseEnter (const juce::MouseEvent& e)
{
    if (const auto* knob = FindKnob (e.eventComponent))
        knob->valueLabel->setVisible (true);
}

void UIXFade::mouseExit (const juce::MouseEvent& e)
{
    if (const auto* knob = FindKnob (e.eventComponent))
        knob->valueLabel->setVisible (false);
}

void UIXFade::paint (juce::Graphics&)
{
    // The editor's background shows through.
}

void UIXFade::resized()
{
    outValue->setBounds (76, 48, 40, 10);
    mixValue->setBounds (21, 94, 48, 10);
    ctrlValue->setBounds (121, 47, 40, 10);
    ctrlKnob->setBounds (121, 5, 40, 50);
    mixKnob->setBounds (21, 44, 48, 58);
    srcCaption->setBounds (2, 0, 84, 10);
    ctrlCaption->setBounds (122, 0, 40, 10);
    title->setBounds (4, 124, 144, 11);
    outCaption->setBounds (77, 0, 39, 10);
    mixCaption->setBounds (25, 39, 39, 10);
    outKnob->setBounds (76, 5, 40, 50);
}
