#include "ui/panels/UIVca.h"

#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"
#include "ui/panels/ModulePanelParts.h"
#include "ui/panels/PanelValueTexts.h"
#include "ui/panels/UIAuxOutput.h"

using namespace ModulePanelParts;

namespace
{
constexpr juce::uint32 iconNormalColour = 0x48ffffff;
constexpr juce::uint32 iconOverColour = 0xa8ffffff;
constexpr juce::uint32 iconPressedColour = 0xff4dc1eb;
constexpr float dimmedCaptionAlpha = 0.5f;

// Each knob runs up to 1 in steps of 0.01; a double click returns it to its resting value.
std::unique_ptr<juce::Slider> MakeVcaKnob (const juce::String& name, double minimum, double doubleClickValue)
{
    auto knob = MakeKnob (name, minimum, 1.0, 0.01);
    knob->setDoubleClickReturnValue (true, doubleClickValue);
    return knob;
}

juce::Path Stroked (const juce::Path& line)
{
    juce::Path outline;
    juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, line);
    return outline;
}

// The icons are drawn on a 24 x 24 grid; the button scales them to its bounds.
juce::Path PowerIcon()
{
    juce::Path line;
    line.addCentredArc (12.0f, 13.5f, 8.5f, 8.5f, 0.0f, 0.65f, juce::MathConstants<float>::twoPi - 0.65f, true);
    line.startNewSubPath (12.0f, 2.0f);
    line.lineTo (12.0f, 12.0f);
    return Stroked (line);
}

juce::Path CogIcon()
{
    constexpr int teeth = 8;
    constexpr float outer = 12.0f, inner = 9.0f, hole = 3.5f;
    juce::Path cog;

    for (int i = 0; i < teeth * 4; ++i)
    {
        // Each tooth: two points on the outer rim, then two in the gap on the inner rim.
        const float angle = juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / (float) (teeth * 4);
        const float radius = (i % 4) < 2 ? outer : inner;
        const juce::Point<float> p (12.0f + radius * std::sin (angle), 12.0f - radius * std::cos (angle));

        if (i == 0)
            cog.startNewSubPath (p);
        else
            cog.lineTo (p);
    }

    cog.closeSubPath();
    cog.addEllipse (12.0f - hole, 12.0f - hole, 2.0f * hole, 2.0f * hole);
    cog.setUsingNonZeroWinding (false);
    return cog;
}

juce::Path PulseIcon()
{
    juce::Path line;
    line.startNewSubPath (1.0f, 12.0f);
    line.lineTo (8.0f, 12.0f);
    line.lineTo (11.0f, 2.0f);
    line.lineTo (14.5f, 22.0f);
    line.lineTo (17.0f, 12.0f);
    line.lineTo (23.0f, 12.0f);
    return Stroked (line);
}

std::unique_ptr<juce::ShapeButton> MakeIconButton (const juce::Path& shape)
{
    auto button = std::make_unique<juce::ShapeButton> ("btn", juce::Colour (iconNormalColour),
                                                       juce::Colour (iconOverColour), juce::Colour (iconPressedColour));
    button->setOnColours (juce::Colour (iconPressedColour), juce::Colour (iconPressedColour), juce::Colour (iconPressedColour));
    button->shouldUseOnColours (true);
    button->setShape (shape, false, true, false);
    button->setClickingTogglesState (false);
    return button;
}
}

UIVca::UIVca (OlvarinAudioProcessor* processorToUse)
    : processor (processorToUse)
{
    gainValue = MakeValueLabel();
    ctrlValue = MakeValueLabel();
    src2Value = MakeValueLabel();
    src1Value = MakeValueLabel();
    gainKnob = MakeVcaKnob ("base_value", 0.0, 0.5);
    ctrlKnob = MakeVcaKnob ("slider_fm_in_amount", -1.0, 0.0);
    src1Knob = MakeVcaKnob ("slider_am_in_amount", 0.0, 0.5);
    srcCaption = MakeCaption ("1  SRC  2\n\n", juce::Justification::centred, MonoFont());
    ctrlCaption = MakeCaption ("CTRL\n", juce::Justification::centred, MonoFont());
    src2Knob = MakeVcaKnob ("slider_am_in_amount", 0.0, 0.5);
    gainCaption = MakeCaption ("GAIN", juce::Justification::centred, MonoFont());

    title = MakeTitle ("vca");
    title->setEditable (true, true, false);
    title->setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    title->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    title->setComponentID ("title");

    auxOutput = std::make_unique<UIAuxOutput>();
    powerButton = MakeIconButton (PowerIcon());
    powerButton->setComponentID ("power");
    settingsButton = MakeIconButton (CogIcon());
    settingsButton->setComponentID ("settings");
    outCaption = MakeCaption ("OUT\n", juce::Justification::centred, MonoFont());
    scopeButton = MakeIconButton (PulseIcon());
    scopeButton->setComponentID ("scope");

    gainKnob->setComponentID ("gain");
    ctrlKnob->setComponentID ("ctrl");
    src1Knob->setComponentID ("src1");
    src2Knob->setComponentID ("src2");

    for (auto* child : std::initializer_list<juce::Component*> {
             gainValue.get(), ctrlValue.get(), src2Value.get(), src1Value.get(), gainKnob.get(), ctrlKnob.get(),
             src1Knob.get(), srcCaption.get(), ctrlCaption.get(), src2Knob.get(), gainCaption.get(), title.get(),
             auxOutput.get(), powerButton.get(), settingsButton.get(), outCaption.get(), scopeButton.get() })
        addAndMakeVisible (child);

    knobs = { { { gainKnob.get(), gainValue.get(), gainIndex },
                { ctrlKnob.get(), ctrlValue.get(), ctrlIndex },
                { src1Knob.get(), src1Value.get(), src1Index },
                { src2Knob.get(), src2Value.get(), src2Index } } };

    for (const auto& knob : knobs)
    {
        knob.slider->addListener (this);
        readouts.Add (*knob.slider, *knob.valueLabel);
    }

    for (auto* button : { powerButton.get(), settingsButton.get(), scopeButton.get() })
        button->addListener (this);

    title->addListener (this);
    auxOutput->AddListener (this);
    auxOutput->setVisible (false);

    setSize (600, 400);
}

UIVca::~UIVca()
{
    knobs = {};

    // Children go in the order they were made (reset clears each pointer before deleting its child).
    gainValue.reset();
    ctrlValue.reset();
    src2Value.reset();
    src1Value.reset();
    gainKnob.reset();
    ctrlKnob.reset();
    src1Knob.reset();
    srcCaption.reset();
    ctrlCaption.reset();
    src2Knob.reset();
    gainCaption.reset();
    title.reset();
    auxOutput.reset();
    powerButton.reset();
    settingsButton.reset();
    outCaption.reset();
    scopeButton.reset();
}

const UIVca::Knob* UIVca::FindKnob (const juce::Component* component) const
{
    for (const auto& knob : knobs)
        if (knob.slider == component)
            return &knob;

    return nullptr;
}

void UIVca::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIVca::SetModuleNumber (int n)
{
    vcaIndex = n - 1;
    title->setText ("VCA" + juce::String (n) + " > ", juce::dontSendNotification);
    auxOutput->SetModuleNumber (n);
}

//==============================================================================
MidiOutManager* UIVca::Manager() const
{
    return processor != nullptr ? processor->midiOutManager.get() : nullptr;
}

bool UIVca::HasTarget() const noexcept
{
    return juce::isPositiveAndBelow (vcaIndex, MidiOutManager::numTargets);
}

bool UIVca::IsRefreshPending() const
{
    return processor != nullptr && processor->fullRefreshPending.load();
}

void UIVca::SetParamFromProcessor (int index, float value)
{
    switch (index)
    {
        case gainIndex:   gainKnob->setValue (value, juce::dontSendNotification); break;
        case ctrlIndex:   ctrlKnob->setValue (2.0 * value - 1.0, juce::dontSendNotification); break;
        case src1Index:   src1Knob->setValue (value, juce::dontSendNotification); break;
        case src2Index:   src2Knob->setValue (value, juce::dontSendNotification); break;
        case outputOnIndex: powerButton->setToggleState (value > 0.5f, juce::dontSendNotification); break;
        default: break;
    }

    for (const auto& knob : knobs)
        if (knob.index == index)
            ShowKnobValue (knob);

    if (IsRefreshPending())
        ShowTargetMapping();
}

void UIVca::ShowTargetMapping()
{
    auto* manager = Manager();

    if (manager == nullptr || ! HasTarget())
        return;

    auxOutput->SetMidiMapping (manager->GetTargetCcMsb (vcaIndex), manager->GetTargetCcLsb (vcaIndex),
                               manager->GetTargetSysEx (vcaIndex));
    auxOutput->SetOutputFormat (manager->GetOutMode(), UIAuxOutput::FormatChange::refresh);
    ShowTargetRange();
}

void UIVca::ShowTargetRange()
{
    auto* manager = Manager();

    if (manager == nullptr || ! HasTarget())
        return;

    auxOutput->SetParamFromProcessor (UIAuxOutput::rangeMinId, (float) manager->GetTargetRangeMin (vcaIndex));
    auxOutput->SetParamFromProcessor (UIAuxOutput::rangeMaxId, (float) manager->GetTargetRangeMax (vcaIndex));
}

void UIVca::SetAuxMidiMapping (int ccMsb, int ccLsb, juce::String sysExTemplate)
{
    auxOutput->SetMidiMapping (ccMsb, ccLsb, sysExTemplate);
}

void UIVca::SetOutputFormat (int format, FormatChange change)
{
    // Only a user's choice may reset the target's range; a refresh shows the range the target keeps.
    auxOutput->SetOutputFormat (format, change);

    if (change == FormatChange::refresh)
        ShowTargetRange();
}

void UIVca::SetScopeButtonState (bool on)
{
    scopeButton->setToggleState (on, juce::dontSendNotification);
}

void UIVca::SetOutputName (juce::String name)
{
    if (name.isNotEmpty())
        title->setText (name, juce::dontSendNotification);
}

void UIVca::SetMidiSettingsView (bool show)
{
    settingsButton->setToggleState (show, juce::dontSendNotification);
    auxOutput->setVisible (show);

    for (const auto& knob : knobs)
        knob.slider->setVisible (! show);

    readouts.HideAll();

    gainCaption->setVisible (! show);

    for (auto* caption : { srcCaption.get(), outCaption.get(), ctrlCaption.get() })
        caption->setAlpha (show ? dimmedCaptionAlpha : 1.0f);
}

//==============================================================================
void UIVca::ComponentParamChanged (juce::Component* source, int index, float value)
{
    if (source != auxOutput.get() || ! HasTarget())
        return;

    auto* manager = Manager();

    if (manager == nullptr)
        return;

    const int number = (int) value;

    switch (index)
    {
        case UIAuxOutput::ccMsbId:    manager->SetTargetCcMsb (number, vcaIndex); break;
        case UIAuxOutput::ccLsbId:    manager->SetTargetCcLsb (number, vcaIndex); break;
        case UIAuxOutput::rangeMinId: manager->SetTargetRangeMin (number, vcaIndex); break;
        case UIAuxOutput::rangeMaxId: manager->SetTargetRangeMax (number, vcaIndex); break;
        default: break;
    }
}

void UIVca::ComponentParamGestureBegin (juce::Component*, int)
{
    // The output settings send no gestures.
}

void UIVca::ComponentParamGestureEnd (juce::Component*, int)
{
}

void UIVca::ComponentTextParamChanged (juce::Component* source, int id, juce::String text)
{
    if (source != auxOutput.get())
        return;

    if (id == UIAuxOutput::sysExId)
    {
        if (auto* manager = Manager(); manager != nullptr && HasTarget())
            manager->SetTargetSysEx (text, vcaIndex);
        return;
    }

    if (text == "CVOutPosNeg")
        listeners.SendParamChanged (this, gainOutModeIndex, 1.0f);
    else if (text == "CVOutPosOnly")
        listeners.SendParamChanged (this, gainOutModeIndex, 2.0f);
    else if (text == "CVOutNegOnly")
        listeners.SendParamChanged (this, gainOutModeIndex, 3.0f);
}

//==============================================================================
void UIVca::sliderValueChanged (juce::Slider* slider)
{
    const auto* knob = FindKnob (slider);

    if (knob == nullptr)
        return;

    const double v = slider->getValue();
    const float sent = knob->index == ctrlIndex ? static_cast<float> (v + 1.0) / 2.0f : (float) v;
    listeners.SendParamChanged (this, knob->index, sent);
    ShowKnobValue (*knob);
}

void UIVca::ShowKnobValue (const Knob& knob)
{
    knob.valueLabel->setText (PanelValueTexts::LevelText ((float) knob.slider->getValue()), juce::dontSendNotification);
}

void UIVca::sliderDragStarted (juce::Slider* slider)
{
    if (slider == gainKnob.get())
        listeners.SendGestureBegin (this, gainIndex);
}

void UIVca::sliderDragEnded (juce::Slider* slider)
{
    if (slider == gainKnob.get())
        listeners.SendGestureEnd (this, gainIndex);
}

void UIVca::buttonClicked (juce::Button* button)
{
    if (button == powerButton.get())
    {
        const bool on = ! powerButton->getToggleState();
        powerButton->setToggleState (on, juce::dontSendNotification);
        listeners.SendParamChanged (this, outputOnIndex, on ? 1.0f : 0.0f);
    }
    else if (button == scopeButton.get())
    {
        const bool on = ! scopeButton->getToggleState();
        scopeButton->setToggleState (on, juce::dontSendNotification);
        listeners.SendTextParamChanged (this, showHideId, on ? "ShowOscilloscope" : "HideOscilloscope");
    }
    else if (button == settingsButton.get())
    {
        SetMidiSettingsView (! settingsButton->getToggleState());
    }
}

void UIVca::labelTextChanged (juce::Label* label)
{
    if (label == title.get())
        listeners.SendTextParamChanged (this, outputNameId, title->getText (true).toUpperCase());
}

//==============================================================================
void UIVca::mouseEnter (const juce::MouseEvent& e)
{
    readouts.MouseEntered (e);
}

void UIVca::mouseExit (const juce::MouseEvent& e)
{
    readouts.MouseExited (e);
}

void UIVca::paint (juce::Graphics&)
{
    // The editor's background shows through.
}

void UIVca::resized()
{
    gainValue->setBounds (82, 94, 48, 10);
    ctrlValue->setBounds (121, 47, 40, 10);
    src2Value->setBounds (53, 47, 40, 10);
    src1Value->setBounds (8, 47, 40, 10);
    gainKnob->setBounds (82, 44, 48, 58);
    ctrlKnob->setBounds (121, 5, 40, 50);
    src1Knob->setBounds (8, 5, 40, 50);
    srcCaption->setBounds (9, 0, 84, 10);
    ctrlCaption->setBounds (122, 0, 40, 10);
    src2Knob->setBounds (53, 5, 40, 50);
    gainCaption->setBounds (82, 39, 48, 10);
    title->setBounds (4, 124, 160, 11);
    auxOutput->setBounds (8, 8, 152, 88);
    powerButton->setBounds (8, 104, 14, 14);
    settingsButton->setBounds (56, 104, 14, 14);
    outCaption->setBounds (87, 0, 39, 10);
    scopeButton->setBounds (32, 104, 14, 14);
}
