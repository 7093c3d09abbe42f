/*
 * Builds one envelope generator's panel: attack, decay and release each get a synced and a free
 * knob stacked at the same bounds and grouped with a shared readout in timeParameters, while
 * sustain has a single knob and the curve and sync settings are toggle switches. Knob and switch
 * callbacks turn each user change into a parameter index through IndexOf and report it through
 * listeners. Toggling SYNC goes through SyncSwitched, which moves every time parameter to the
 * other knob and resends its value. SetParamFromProcessor writes engine values back without
 * notifying, so that path never echoes a change.
 */
#include "ui/panels/UIEnvelopeGenerator.h"

#include "ui/panels/ModulePanelParts.h"
#include "ui/panels/PanelValueTexts.h"

using namespace ModulePanelParts;

namespace
{
// Parameter indices in the order the listeners receive them, 0 for attack through 5 for sync.
enum Index { attackIndex, decayIndex, sustainIndex, releaseIndex, curveIndex, syncedIndex };
// Radio group id passed to both the EXP and LIN switches; SYNC is made with 0.
constexpr int curveRadioGroup = 41;
// Synced knobs run from 0 to 0.96 in steps of 0.04, which gives 25 positions; freeSkew is passed
// to the three free-time knobs.
constexpr double syncedMax = 0.96, syncedStep = 0.04, freeSkew = 0.2;
} // namespace

UIEnvelopeGenerator::UIEnvelopeGenerator()
{
    const auto left = juce::Justification::centredLeft;

    decayCaption = MakeCaption ("D", left);
    decayValue = MakeValueLabel();
    releaseCaption = MakeCaption ("R", left);
    sustainCaption = MakeCaption ("S\n", left);
    attackCaption = MakeCaption ("A\n", left);
    releaseValue = MakeValueLabel();
    sustainValue = MakeValueLabel();
    attackValue = MakeValueLabel();
    title = MakeTitle ("env");
    syncedReleaseKnob = MakeKnob ("env_1_s", 0.0, syncedMax, syncedStep);
    syncedAttackKnob = MakeKnob ("env_1_a", 0.0, syncedMax, syncedStep);
    expSwitch = MakeSwitch ("new toggle button", "EXP", curveRadioGroup);
    linSwitch = MakeSwitch ("new toggle button", "LIN", curveRadioGroup);
    syncSwitch = MakeSwitch ("new toggle button", "SYNC", 0);
    freeDecayKnob = MakeKnob ("env_1_d", 0.0, 1.0, 0.0, freeSkew);
    freeAttackKnob = MakeKnob ("env_1_a", 0.0, 1.0, 0.0, freeSkew);
    sustainKnob = MakeKnob ("env_1_s", 0.0, 1.0, 0.01);
    freeReleaseKnob = MakeKnob ("env_1_s", 0.0, 1.0, 0.0, freeSkew);
    syncedDecayKnob = MakeKnob ("env_1_d", 0.0, syncedMax, syncedStep);

    // The children are added in declaration order, which sets their stacking order: among the
    // knobs that share bounds, the one added later sits above.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             decayCaption.get(), decayValue.get(), releaseCaption.get(), sustainCaption.get(), attackCaption.get(),
             releaseValue.get(), sustainValue.get(), attackValue.get(), title.get(), syncedReleaseKnob.get(),
             syncedAttackKnob.get(), expSwitch.get(), linSwitch.get(), syncSwitch.get(), freeDecayKnob.get(),
             freeAttackKnob.get(), sustainKnob.get(), freeReleaseKnob.get(), syncedDecayKnob.get() })
        addAndMakeVisible (child);

    // Each time parameter binds its index to its synced knob, its free knob and the one label both
    // knobs write to.
    timeParameters.push_back ({ attackIndex, { *syncedAttackKnob, *freeAttackKnob, *attackValue } });
    timeParameters.push_back ({ decayIndex, { *syncedDecayKnob, *freeDecayKnob, *decayValue } });
    timeParameters.push_back ({ releaseIndex, { *syncedReleaseKnob, *freeReleaseKnob, *releaseValue } });

    const std::initializer_list<juce::Slider*> knobs { syncedReleaseKnob.get(), syncedAttackKnob.get(),
                                                       freeDecayKnob.get(), freeAttackKnob.get(), sustainKnob.get(),
                                                       freeReleaseKnob.get(), syncedDecayKnob.get() };
    // All seven knobs and all three switches report to this panel; the per-control callbacks tell
    // them apart by pointer.
    for (auto* knob : knobs)
        knob->addListener (this);
    for (auto* button : { expSwitch.get(), linSwitch.get(), syncSwitch.get() })
        button->addListener (this);

    // This is only a nominal size: resized places every child at fixed coordinates that do not
    // depend on it.
    setSize (600, 400);
    title->setFont (MonoFont());

    // Both knobs of a time parameter point at the same readout, so attack shows in attackValue
    // whichever of its two knobs is in view.
    const std::pair<juce::Slider*, juce::Label*> readoutOfKnob[] {
        { syncedAttackKnob.get(), attackValue.get() },   { freeAttackKnob.get(), attackValue.get() },
        { syncedDecayKnob.get(), decayValue.get() },     { freeDecayKnob.get(), decayValue.get() },
        { sustainKnob.get(), sustainValue.get() },
        { syncedReleaseKnob.get(), releaseValue.get() }, { freeReleaseKnob.get(), releaseValue.get() }
    };
    for (const auto& [knob, readout] : readoutOfKnob)
        readouts.Add (*knob, *readout);
}

UIEnvelopeGenerator::~UIEnvelopeGenerator()
{
    // Children go in the order they were made.
    decayCaption.reset(); decayValue.reset(); releaseCaption.reset(); sustainCaption.reset(); attackCaption.reset();
    releaseValue.reset(); sustainValue.reset(); attackValue.reset(); title.reset(); syncedReleaseKnob.reset();
    syncedAttackKnob.reset(); expSwitch.reset(); linSwitch.reset(); syncSwitch.reset(); freeDecayKnob.reset();
    freeAttackKnob.reset(); sustainKnob.reset(); freeReleaseKnob.reset(); syncedDecayKnob.reset();
}

void UIEnvelopeGenerator::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

// For example, n = 2 gives "EG2".
void UIEnvelopeGenerator::SetModuleNumber (int n)
{
    title->setText ("EG" + juce::String (n), juce::dontSendNotification);
}

//==============================================================================
void UIEnvelopeGenerator::paint (juce::Graphics&)
{
    // Nothing: the editor's background shows through.
}

void UIEnvelopeGenerator::resized()
{
    // Each synced/free pair shares identical bounds (attack at y 32, decay at 92, release at 212),
    // so only the visible knob of a pair can be seen or grabbed.
    decayCaption->setBounds (0, 96, 56, 10);
    decayValue->setBounds (0, 142, 55, 10);
    releaseCaption->setBounds (0, 216, 56, 10);
    sustainCaption->setBounds (0, 156, 56, 10);
    attackCaption->setBounds (0, 36, 56, 10);
    releaseValue->setBounds (0, 262, 55, 10);
    sustainValue->setBounds (0, 202, 55, 10);
    attackValue->setBounds (0, 82, 55, 10);
    title->setBounds (-4, 0, 56, 18);
    syncedReleaseKnob->setBounds (5, 212, 48, 58);
    syncedAttackKnob->setBounds (5, 32, 48, 58);
    expSwitch->setBounds (0, 274, 32, 10);
    linSwitch->setBounds (0, 284, 32, 10);
    syncSwitch->setBounds (0, 20, 48, 10);
    freeDecayKnob->setBounds (5, 92, 48, 58);
    freeAttackKnob->setBounds (5, 32, 48, 58);
    sustainKnob->setBounds (5, 152, 48, 58);
    freeReleaseKnob->setBounds (5, 212, 48, 58);
    syncedDecayKnob->setBounds (5, 92, 48, 58);
}

//==============================================================================
int UIEnvelopeGenerator::IndexOf (const juce::Component* knob) const
{
    // Sustain is checked directly; a time knob is found through its pair. Any other component, a
    // switch for example, yields -1, and callers ignore it.
    if (knob == sustainKnob.get())
        return sustainIndex;
    for (const auto& time : timeParameters)
        if (time.knobs.Holds (knob))
            return time.index;
    return -1;
}

void UIEnvelopeGenerator::UpdateValueLabel (int index)
{
    // Sustain is formatted here as a level, while time labels are left to their pair, which reads
    // the current SYNC state so the text follows the mode in force.
    if (index == sustainIndex)
    {
        sustainValue->setText (PanelValueTexts::LevelText ((float) sustainKnob->getValue()), juce::dontSendNotification);
        return;
    }

    // An index with no time parameter, such as curve or sync, matches nothing and leaves every
    // label as it is.
    for (auto& time : timeParameters)
        if (time.index == index)
            time.knobs.ShowValue (syncSwitch->getToggleState());
}

void UIEnvelopeGenerator::sliderValueChanged (juce::Slider* knob)
{
    // An unknown slider gives -1 and is dropped before anything is reported.
    const int index = IndexOf (knob);
    if (index < 0)
        return;

    // A knob out of view reports only through a late notice of a SYNC change already turned back: its
    // value would overwrite the time of the mode in force.
    if (! knob->isVisible())
        return;

    // The raw knob value is sent, so a synced knob reports 0..0.96 and a free knob reports 0..1.
    UpdateValueLabel (index);
    listeners.SendParamChanged (this, index, (float) knob->getValue());
}

void UIEnvelopeGenerator::sliderDragStarted (juce::Slider* knob)
{
    // A drag on any mapped knob, sustain included, is framed by begin and end carrying the same
    // index.
    if (const int index = IndexOf (knob); index >= 0)
        listeners.SendGestureBegin (this, index);
}

void UIEnvelopeGenerator::sliderDragEnded (juce::Slider* knob)
{
    if (const int index = IndexOf (knob); index >= 0)
        listeners.SendGestureEnd (this, index);
}

//==============================================================================
void UIEnvelopeGenerator::buttonClicked (juce::Button* button)
{
    // A click on one switch of the pair also reports its partner turning off; only the switch that
    // is now on speaks, once for every click, however the click came (mouse, key, accessibility).
    if (button == expSwitch.get() || button == linSwitch.get())
    {
        // Only EXP maps to 1.0; LIN maps to 0.0.
        if (button->getToggleState())
            listeners.SendParamChanged (this, curveIndex, button == expSwitch.get() ? 1.0f : 0.0f);
    }
    else if (button == syncSwitch.get())
    {
        // The switch's state after the click decides the mode.
        SyncSwitched (syncSwitch->getToggleState());
    }
}

// Unlike SyncSwitched, this changes only which knob of each pair is shown: no values are restored
// and nothing is reported.
void UIEnvelopeGenerator::ShowKnobsFor (bool synced)
{
    for (auto& time : timeParameters)
        time.knobs.ShowKnobFor (synced);
}

void UIEnvelopeGenerator::SyncSwitched (bool on)
{
    // Each knob coming into view takes back its own value; its own (later) change report sends that
    // value once more when it differs from where it stood.
    for (auto& time : timeParameters)
        time.knobs.SyncSwitched (on);

    // The sync flag goes out before the three time values, so listeners get the mode before the
    // values that belong to it; for example, turning SYNC on sends (5, 1.0) first.
    listeners.SendParamChanged (this, syncedIndex, on ? 1.0f : 0.0f);
    // Each pair supplies the value of the knob that belongs to the new mode.
    for (const auto& time : timeParameters)
        listeners.SendParamChanged (this, time.index, time.knobs.Value (on));

    // Sustain does not depend on SYNC, but all four labels are refreshed together.
    for (int index : { attackIndex, decayIndex, sustainIndex, releaseIndex })
        UpdateValueLabel (index);
}

//==============================================================================
void UIEnvelopeGenerator::SetParamFromProcessor (int index, float value)
{
    switch (index)
    {
        case attackIndex:
        case decayIndex:
        case releaseIndex:
            // The synced knob limits the value to its own range; the engine keeps the value.
            for (auto& time : timeParameters)
                if (time.index == index)
                    time.knobs.SetFromProcessor (value);
            UpdateValueLabel (index);
            break;

        case sustainIndex:
            // Without notification the knob move does not reach sliderValueChanged, so the
            // engine's value is not sent back to it.
            sustainKnob->setValue (value, juce::dontSendNotification);
            UpdateValueLabel (index);
            break;

        case curveIndex:
            // Both switches are cleared first, so that exactly one is on afterwards, whichever one
            // was on before.
            expSwitch->setToggleState (false, juce::dontSendNotification);
            linSwitch->setToggleState (false, juce::dontSendNotification);
            (ModulePanelParts::SwitchIsOn (value) ? expSwitch : linSwitch)->setToggleState (true, juce::dontSendNotification);
            break;

        case syncedIndex:
        {
            // The switch and the visible knobs follow the engine, but SyncSwitched is not called,
            // so no time values go back out.
            const bool synced = ModulePanelParts::SwitchIsOn (value);
            syncSwitch->setToggleState (synced, juce::dontSendNotification);
            ShowKnobsFor (synced);
            for (int i : { attackIndex, decayIndex, sustainIndex, releaseIndex })
                UpdateValueLabel (i);
            break;
        }

        // Indices outside 0..5 are ignored.
        default:
            break;
    }
}

//==============================================================================
void UIEnvelopeGenerator::mouseEnter (const juce::MouseEvent& event)
{
    // Hover handling is delegated to readouts, which holds the knob-to-label table built in the
    // constructor.
    readouts.MouseEntered (event);
}

void UIEnvelopeGenerator::mouseExit (const juce::MouseEvent& event)
{
    readouts.MouseExited (event);
}
