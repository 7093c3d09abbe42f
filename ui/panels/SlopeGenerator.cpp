/*
 * Builds one slope module panel: a time knob pair (synced and free, one shown at a time), UP/DOWN
 * direction switches mirrored by a direction box, EXP/LIN curve switches, and a SYNC switch. User
 * changes go to the listeners as (index, value) pairs, with gesture begin and end around each knob
 * drag. SetParamFromProcessor applies the processor's values without notification, so they are not
 * sent back. The panel's mouseEnter and mouseExit pass the knobs' hover events to readouts, which
 * shows the shared time readout.
 */
#include "ui/panels/SlopeGenerator.h"

#include "ui/panels/ModulePanelParts.h"

using namespace ModulePanelParts;

namespace
{
// The parameter indices used with the listeners and in SetParamFromProcessor.
enum Index { timeIndex, directionIndex, curveIndex, syncIndex };
// The direction box's item IDs, numbered from 1 as MakeChoiceBox does.
enum DirectionId { upId = 1, downId = 2 };
// Switches in the same radio group turn each other off, so only one of each pair stays on.
constexpr int directionRadioGroup = 21, curveRadioGroup = 22;
constexpr juce::uint32 directionTextColour = 0x60ffffff;

// From one second up the free time moves in steps of 0.06 s; below it, continuously.
constexpr double fineInterval = 0.0, coarseInterval = 0.001;
} // namespace

SlopeGenerator::SlopeGenerator()
{
    timeValue = MakeValueLabel();
    timeCaption = MakeCaption ("T", juce::Justification::centredLeft);
    title = MakeTitle ("env");
    // The synced knob has 25 steps, 0 to 0.96 in steps of 0.04. Each step is one note value.
    syncedTimeKnob = MakeKnob ("delay_1", 0.0, 0.96, 0.04);
    freeTimeKnob = MakeKnob ("delay_1", 0.0, 1.0, fineInterval, 0.2);
    upSwitch = MakeSwitch ("delay1_up", "UP", directionRadioGroup, directionTextColour);
    downSwitch = MakeSwitch ("delay1_down", "DOWN", directionRadioGroup, directionTextColour);
    expSwitch = MakeSwitch ("delay1_exp", "EXP", curveRadioGroup);
    linSwitch = MakeSwitch ("delay1_lin", "LIN", curveRadioGroup);
    directionBox = MakeChoiceBox ("CURVE", { "UP", "DOWN" });
    syncSwitch = MakeSwitch ("new toggle button", "SYNC", 0);
    // Built after both knobs and timeValue because the pair keeps references to them.
    timeKnobs = std::make_unique<SyncedFreeKnobPair> (*syncedTimeKnob, *freeTimeKnob, *timeValue);

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             timeValue.get(), timeCaption.get(), title.get(), syncedTimeKnob.get(), freeTimeKnob.get(),
             upSwitch.get(), downSwitch.get(), expSwitch.get(), linSwitch.get(), directionBox.get(),
             syncSwitch.get() })
        addAndMakeVisible (child);

    for (auto* knob : { syncedTimeKnob.get(), freeTimeKnob.get() })
        knob->addListener (this);
    for (auto* button : { upSwitch.get(), downSwitch.get(), expSwitch.get(), linSwitch.get(), syncSwitch.get() })
        button->addListener (this);
    directionBox->addListener (this);

    setSize (600, 400);
    title->setFont (MonoFont());

    for (auto* knob : { syncedTimeKnob.get(), freeTimeKnob.get() })
        readouts.Add (*knob, *timeValue);
}

SlopeGenerator::~SlopeGenerator()
{
    // Children go in the order they were made.
    timeValue.reset(); timeCaption.reset(); title.reset(); syncedTimeKnob.reset(); freeTimeKnob.reset();
    upSwitch.reset(); downSwitch.reset(); expSwitch.reset(); linSwitch.reset(); directionBox.reset();
    syncSwitch.reset();
}

void SlopeGenerator::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void SlopeGenerator::SetModuleNumber (int n)
{
    // Replaces the placeholder title "env" with SLOPE and the module number.
    title->setText ("SLOPE" + juce::String (n), juce::dontSendNotification);
}

//==============================================================================
void SlopeGenerator::paint (juce::Graphics&)
{
    // Nothing: the editor's background shows through.
}

void SlopeGenerator::resized()
{
    timeValue->setBounds (0, 82, 55, 10);
    timeCaption->setBounds (0, 36, 56, 10);
    title->setBounds (-4, 0, 56, 18);
    // The two time knobs share one place. Only the visible one is seen and receives the mouse.
    syncedTimeKnob->setBounds (5, 32, 48, 58);
    freeTimeKnob->setBounds (5, 32, 48, 58);
    upSwitch->setBounds (128, 56, 40, 10);
    downSwitch->setBounds (128, 66, 40, 10);
    expSwitch->setBounds (0, 114, 40, 10);
    linSwitch->setBounds (0, 124, 40, 10);
    directionBox->setBounds (0, 92, 56, 13);
    syncSwitch->setBounds (0, 20, 48, 10);
}

//==============================================================================
void SlopeGenerator::UpdateValueLabel()
{
    // The SYNC state chooses which knob's value the readout shows.
    timeKnobs->ShowValue (syncSwitch->getToggleState());
}

void SlopeGenerator::sliderValueChanged (juce::Slider* knob)
{
    // A knob out of view reports only through a late notice of a SYNC change already turned back: its
    // value would overwrite the time of the mode in force.
    if (! knob->isVisible())
        return;

    if (knob == syncedTimeKnob.get())
    {
        listeners.SendParamChanged (this, timeIndex, (float) knob->getValue());
    }
    else if (knob == freeTimeKnob.get())
    {
        // Setting the range snaps the value to the new interval without a change report.
        const bool belowOneSecond = (float) knob->getValue() * 60.0f < 1.0f;
        knob->setRange (0.0, 1.0, belowOneSecond ? fineInterval : coarseInterval);
        listeners.SendParamChanged (this, timeIndex, (float) knob->getValue());
    }
    else
    {
        // Only the time knobs are listened to, so this branch sends nothing.
        return;
    }

    UpdateValueLabel();
}

void SlopeGenerator::sliderDragStarted (juce::Slider* knob)
{
    // Begin and end bracket the changes of one drag on either time knob. Other sliders send no
    // gesture.
    if (timeKnobs->Holds (knob))
        listeners.SendGestureBegin (this, timeIndex);
}

void SlopeGenerator::sliderDragEnded (juce::Slider* knob)
{
    if (timeKnobs->Holds (knob))
        listeners.SendGestureEnd (this, timeIndex);
}

//==============================================================================
void SlopeGenerator::buttonClicked (juce::Button* button)
{
    // A click on one switch of a pair also reports its partner turning off; only the switch that is
    // now on speaks, once for every click, however the click came (mouse, key, accessibility).
    if (button == upSwitch.get() || button == downSwitch.get())
    {
        if (button->getToggleState())
            listeners.SendParamChanged (this, directionIndex, button == downSwitch.get() ? 1.0f : 0.0f);
    }
    else if (button == expSwitch.get() || button == linSwitch.get())
    {
        if (button->getToggleState())
            listeners.SendParamChanged (this, curveIndex, button == expSwitch.get() ? 1.0f : 0.0f);
    }
    else if (button == syncSwitch.get())
    {
        SyncSwitched (syncSwitch->getToggleState());
    }
}

void SlopeGenerator::SyncSwitched (bool on)
{
    // The knob coming into view takes back its own value; its own (later) change report sends that
    // value once more when it differs from where it stood.
    timeKnobs->SyncSwitched (on);

    listeners.SendParamChanged (this, syncIndex, on ? 1.0f : 0.0f);
    // SYNC is sent before the time, so the time is applied in the new mode.
    listeners.SendParamChanged (this, timeIndex, timeKnobs->Value (on));
    UpdateValueLabel();
}

void SlopeGenerator::comboBoxChanged (juce::ComboBox* box)
{
    if (box == directionBox.get())
        listeners.SendParamChanged (this, directionIndex, directionBox->getSelectedItemIndex() == 0 ? 0.0f : 1.0f);
}

//==============================================================================
void SlopeGenerator::SetParamFromProcessor (int index, float value)
{
    // Every update here uses dontSendNotification or goes through the knob pair, so no user-change
    // report goes back to the listeners.
    switch (index)
    {
        case timeIndex:
            timeKnobs->SetFromProcessor (value);
            UpdateValueLabel();
            break;

        case directionIndex:
        {
            const bool down = ModulePanelParts::SwitchIsOn (value);
            // Both switches are cleared first, so exactly one ends up on whatever they showed
            // before.
            upSwitch->setToggleState (false, juce::dontSendNotification);
            downSwitch->setToggleState (false, juce::dontSendNotification);
            (down ? downSwitch : upSwitch)->setToggleState (true, juce::dontSendNotification);
            // The box follows the switches, so both controls show the same direction.
            directionBox->setSelectedId (down ? downId : upId, juce::dontSendNotification);
            break;
        }

        case curveIndex:
            expSwitch->setToggleState (false, juce::dontSendNotification);
            linSwitch->setToggleState (false, juce::dontSendNotification);
            (ModulePanelParts::SwitchIsOn (value) ? expSwitch : linSwitch)->setToggleState (true, juce::dontSendNotification);
            break;

        case syncIndex:
        {
            const bool synced = ModulePanelParts::SwitchIsOn (value);
            syncSwitch->setToggleState (synced, juce::dontSendNotification);
            // Only the shown knob changes here. Nothing is sent back, unlike a click on SYNC,
            // which goes through SyncSwitched.
            timeKnobs->ShowKnobFor (synced);
            UpdateValueLabel();
            break;
        }

        default:
            // Indices outside the four known ones change nothing.
            break;
    }
}

//==============================================================================
void SlopeGenerator::mouseEnter (const juce::MouseEvent& event)
{
    // These events reach the panel because readouts.Add made it a mouse listener of each time
    // knob.
    readouts.MouseEntered (event);
}

void SlopeGenerator::mouseExit (const juce::MouseEvent& event)
{
    readouts.MouseExited (event);
}
