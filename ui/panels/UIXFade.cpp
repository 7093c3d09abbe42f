#include "ui/panels/UIXFade.h"

#include "ui/panels/ModulePanelParts.h"
#include "ui/panels/PanelValueTexts.h"

using namespace ModulePanelParts;

namespace
{
// Bipolar: the centre, where a double click returns it, is the parameter's middle.
std::unique_ptr<juce::Slider> MakeBipolarKnob (const juce::String& name)
{
    auto knob = MakeKnob (name, -1.0, 1.0, 0.01);
    knob->setDoubleClickReturnValue (true, 0.0);
    return knob;
}
}

UIXFade::UIXFade()
{
    const auto centred = juce::Justification::centred;

    outValue = MakeValueLabel();
    mixValue = MakeValueLabel();
    ctrlValue = MakeValueLabel();
    ctrlKnob = MakeBipolarKnob ("slider_fm_in_amount");
    mixKnob = MakeBipolarKnob ("slider_am_in_amount");
    srcCaption = MakeCaption ("1 SRC 2\n\n", centred, MonoFont());
    ctrlCaption = MakeCaption ("CTRL\n", centred, MonoFont());
    title = MakeTitle ("X-FADER");
    outCaption = MakeCaption ("OUT\n", centred, MonoFont());
    mixCaption = MakeCaption ("MIX", centred);
    outKnob = MakeBipolarKnob ("slider_fm_in_amount");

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
        readouts.Add (*knob.slider, *knob.valueLabel);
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
    knob.valueLabel->setText (PanelValueTexts::LevelText ((float) knob.slider->getValue()), juce::dontSendNotification);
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
    readouts.MouseEntered (e);
}

void UIXFade::mouseExit (const juce::MouseEvent& e)
{
    readouts.MouseExited (e);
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
