/*
 * Builds one LFO's panel: a frequency-mode box chooses between a synced rate knob, a free rate
 * knob and a pair of ratio boxes, all placed in the same area, next to boxes for waveform and
 * retrigger mode, a note box for cycle retrigger, and FM and phase knobs. The panel's selection
 * ids and the engine's parameter values differ, and the constants below convert between them. User
 * edits enter through sliderValueChanged and comboBoxChanged. A mode change may send several
 * parameters at once so that the mode, the rate and the retrigger setting agree. Two
 * SetParamFromProcessor overloads, an int one for choices and a float one for continuous values,
 * write engine state back without notifying.
 */
#include "ui/panels/UILfo.h"

#include "engine/TempoSync.h"
#include "ui/panels/ModulePanelParts.h"
#include "ui/panels/PanelValueTexts.h"

#include <cmath>

using namespace ModulePanelParts;

namespace
{
// Parameter indices 0..8 as they are sent to the listeners.
enum Index { rateIndex, waveformIndex, modeIndex, fmAmountIndex, startAngleIndex, retriggerModeIndex,
             retriggerRateIndex, ratioNumIndex, ratioDenumIndex };

// Combo box item ids start at 1, because in JUCE id 0 means no selection.
enum FrequencyModeId { syncId = 1, ratioId = 2, freeId = 3 };
enum RetriggerId { noRetriggerId = 1, noteRetriggerId = 2, cycleRetriggerId = 3 };

// The Mode parameter's values for each frequency mode.
constexpr int modeSync = 2, modeRatio = 1, modeFree = 0;
// The RetriggMode parameter: 0 and 3 both mean no restart, 3 being the one sent in free mode.
constexpr int retriggerNoneLocked = 0, retriggerNote = 1, retriggerCycle = 2, retriggerNoneFree = 3;

// Ratios are clamped to 1..64, but the boxes list only 1..32 as items.
constexpr int minRatio = 1, maxRatio = 64, ratioItems = 32;

// For example, count = 3 gives "1", "2" and "3", in that order.
juce::StringArray NumberTexts (int count)
{
    juce::StringArray texts;
    for (int i = 1; i <= count; ++i)
        texts.add (juce::String (i));
    return texts;
}

// The cycle note box lists the note values the engine's cycle retrigger runs, in RetriggRate order.
juce::StringArray CycleNoteTexts()
{
    const juce::StringArray all { "32/1", "16/1", "8/1", "4/1", "2/1", "1/1", "1/2 d", "1/2", "1/2 t",
                                  "1/4 d", "1/4", "1/4 t", "1/8 d", "1/8", "1/8 t", "1/16 d", "1/16",
                                  "1/16 t", "1/32 d", "1/32", "1/32 t" };
    // The list must have exactly numCycleNoteValues entries, because a box id minus 1 is sent as
    // the rate index.
    jassert (all.size() == UILfo::numCycleNoteValues);
    return all;
}
} // namespace

UILfo::UILfo()
{
    phaseValue = MakeValueLabel();
    fmValue = MakeValueLabel();
    rateValue = MakeValueLabel();
    // The synced rate knob steps by 0.04 from 0.04 to 0.96 (24 positions); the free knob spans
    // 0.0001..1 with a skew of 0.5.
    syncedRateKnob = MakeKnob ("freq_knob", 0.04, 0.96, 0.04);
    freeRateKnob = MakeKnob ("freq_knob", 0.0001, 1.0, 0.0001, 0.5);
    rateCaption = MakeCaption ("RATE", juce::Justification::centred);
    cycleNoteBox = MakeChoiceBox ("Cycle Retrig", CycleNoteTexts());
    fmKnob = MakeKnob ("slider_fm_in_amount", -1.0, 1.0, 0.01);
    // A double-click resets FM to 0, the middle of its -1..1 range.
    fmKnob->setDoubleClickReturnValue (true, 0.0);
    phaseKnob = MakeKnob ("slider_phase", 0.0, 1.0, 0.00555556);  // two degrees a step
    phaseKnob->setDoubleClickReturnValue (true, 0.0);
    phaseCaption = MakeCaption ("PHASE", juce::Justification::centred);
    fmCaption = MakeCaption ("FM IN\n", juce::Justification::centred);
    waveformBox = MakeChoiceBox ("WAVE FORM", { "SINE", "SQUARE", "TRIANGLE", "SAW DOWN", "SAW UP", "RND SINE",
                                                "RND SQUARE", "WAVE 0", "WAVE 1", "WAVE 2", "WAVE 3", "WAVE 4",
                                                "WAVE 5", "WAVE 6", "WAVE 7", "WAVE 8", "WAVE 9" });
    title = MakeTitle ("lfo");
    retriggerBox = MakeChoiceBox ("Retrig Mode", { "NO RETRIG.", "NOTE RETRIG.", "CYCLE RETRIG." });
    frequencyModeBox = MakeChoiceBox ("Freq Mode", { "SYNC", "RATIO", "FREE" });
    ratioNumBox = MakeChoiceBox ("Ratio Num", NumberTexts (ratioItems), true);
    ratioDenumBox = MakeChoiceBox ("Ratio Denum", NumberTexts (ratioItems), true);
    ratioCaption = MakeCaption ("/\n", juce::Justification::centred);

    // The casts give the braced list one element type, since it mixes labels, sliders and combo
    // boxes.
    for (juce::Component* child : { (juce::Component*) phaseValue.get(), (juce::Component*) fmValue.get(),
                                    (juce::Component*) rateValue.get(), (juce::Component*) syncedRateKnob.get(),
                                    (juce::Component*) freeRateKnob.get(), (juce::Component*) rateCaption.get(),
                                    (juce::Component*) cycleNoteBox.get(), (juce::Component*) fmKnob.get(),
                                    (juce::Component*) phaseKnob.get(), (juce::Component*) phaseCaption.get(),
                                    (juce::Component*) fmCaption.get(), (juce::Component*) waveformBox.get(),
                                    (juce::Component*) title.get(), (juce::Component*) retriggerBox.get(),
                                    (juce::Component*) frequencyModeBox.get(), (juce::Component*) ratioNumBox.get(),
                                    (juce::Component*) ratioDenumBox.get(), (juce::Component*) ratioCaption.get() })
        addAndMakeVisible (child);

    // The four knobs and six boxes all report to this panel, and the callbacks tell them apart by
    // pointer.
    for (auto* knob : { syncedRateKnob.get(), freeRateKnob.get(), fmKnob.get(), phaseKnob.get() })
        knob->addListener (this);
    for (auto* box : { cycleNoteBox.get(), waveformBox.get(), retriggerBox.get(), frequencyModeBox.get(),
                       ratioNumBox.get(), ratioDenumBox.get() })
        box->addListener (this);

    setSize (200, 100);

    for (auto* caption : { rateCaption.get(), phaseCaption.get(), fmCaption.get(), ratioCaption.get() })
        caption->setFont (MonoFont());
    title->setFont (MonoFont());

    // Both rate knobs write to rateValue, because only one of them is ever meant to be in view.
    readouts.Add (*freeRateKnob, *rateValue);
    readouts.Add (*syncedRateKnob, *rateValue);
    readouts.Add (*phaseKnob, *phaseValue);
    readouts.Add (*fmKnob, *fmValue);

    // The starting visibility matches free mode without cycle retrigger: the free rate knob is
    // shown, and the synced knob, the note box and the ratio parts are hidden.
    for (auto* hidden : { (juce::Component*) syncedRateKnob.get(), (juce::Component*) cycleNoteBox.get(),
                          (juce::Component*) ratioNumBox.get(), (juce::Component*) ratioDenumBox.get(),
                          (juce::Component*) ratioCaption.get() })
        hidden->setVisible (false);
}

UILfo::~UILfo()
{
    // Children go in the order they were made.
    phaseValue.reset(); fmValue.reset(); rateValue.reset(); syncedRateKnob.reset(); freeRateKnob.reset();
    rateCaption.reset(); cycleNoteBox.reset(); fmKnob.reset(); phaseKnob.reset(); phaseCaption.reset();
    fmCaption.reset(); waveformBox.reset(); title.reset(); retriggerBox.reset(); frequencyModeBox.reset();
    ratioNumBox.reset(); ratioDenumBox.reset(); ratioCaption.reset();
}

void UILfo::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

// For example, n = 3 gives "LFO3".
void UILfo::SetModuleNumber (int n)
{
    title->setText ("LFO" + juce::String (n), juce::dontSendNotification);
}

//==============================================================================
void UILfo::paint (juce::Graphics&)
{
    // Nothing: the editor's background shows through.
}

void UILfo::resized()
{
    // The two rate knobs share bounds, and the ratio boxes lie inside the same area, so
    // ShowRateControlsFor must keep only one of these sets visible.
    phaseValue->setBounds (40, 268, 40, 10);
    fmValue->setBounds (0, 306, 40, 10);
    rateValue->setBounds (0, 170, 80, 10);
    syncedRateKnob->setBounds (0, 84, 80, 90);
    freeRateKnob->setBounds (0, 84, 80, 90);
    rateCaption->setBounds (0, 77, 80, 10);
    cycleNoteBox->setBounds (0, 52, 80, 13);
    fmKnob->setBounds (0, 264, 40, 50);
    phaseKnob->setBounds (40, 226, 40, 50);
    phaseCaption->setBounds (40, 221, 40, 10);
    fmCaption->setBounds (0, 259, 40, 10);
    waveformBox->setBounds (0, 192, 80, 13);
    title->setBounds (-4, 0, 80, 18);
    retriggerBox->setBounds (0, 36, 80, 13);
    frequencyModeBox->setBounds (0, 20, 80, 13);
    ratioNumBox->setBounds (8, 104, 64, 13);
    ratioDenumBox->setBounds (8, 136, 64, 13);
    ratioCaption->setBounds (0, 122, 80, 10);
}

//==============================================================================
int UILfo::KnobIndex (const juce::Slider* knob) const
{
    // Both rate knobs map to the single rate index; any other slider gives -1, which stops the
    // gesture from being reported.
    if (knob == syncedRateKnob.get() || knob == freeRateKnob.get())
        return rateIndex;
    if (knob == fmKnob.get())
        return fmAmountIndex;
    if (knob == phaseKnob.get())
        return startAngleIndex;
    return -1;
}

void UILfo::UpdateValueLabel (Readout which)
{
    switch (which)
    {
        case Readout::fmAmount:
            fmValue->setText (PanelValueTexts::LevelText ((float) fmKnob->getValue()), juce::dontSendNotification);
            break;

        case Readout::phase:
            phaseValue->setText (PanelValueTexts::PhaseText ((float) phaseKnob->getValue()), juce::dontSendNotification);
            break;

        case Readout::rate:
            // The rate readout stays up while the rate is refreshed; a ratio has no single rate to show.
            switch (frequencyModeBox->getSelectedId())
            {
                // Sync mode shows the synced knob's position as note-value text.
                case syncId:
                    rateValue->setVisible (true);
                    rateValue->setText (TempoSync::NoteValueText ((float) syncedRateKnob->getValue()),
                                        juce::dontSendNotification);
                    break;
                case ratioId:
                    rateValue->setVisible (false);
                    break;
                // Free mode, and also no selection (id 0), show the free knob's frequency.
                default:
                    rateValue->setVisible (true);
                    rateValue->setText (PanelValueTexts::FrequencyText ((float) freeRateKnob->getValue()),
                                        juce::dontSendNotification);
                    break;
            }
            break;
    }
}

void UILfo::sliderValueChanged (juce::Slider* knob)
{
    // Unlike the envelope panel, there is no visibility check here: whichever rate knob changes,
    // its value is sent.
    if (knob == syncedRateKnob.get() || knob == freeRateKnob.get())
    {
        listeners.SendParamChanged (this, rateIndex, (float) knob->getValue());
        UpdateValueLabel (Readout::rate);
    }
    else if (knob == fmKnob.get())
    {
        // The -1..1 knob is sent as 0..1, so -1 becomes 0, 0 becomes 0.5 and 1 becomes 1.
        listeners.SendParamChanged (this, fmAmountIndex, ((float) fmKnob->getValue() + 1.0f) * 0.5f);
        UpdateValueLabel (Readout::fmAmount);
    }
    else if (knob == phaseKnob.get())
    {
        listeners.SendParamChanged (this, startAngleIndex, (float) phaseKnob->getValue());
        UpdateValueLabel (Readout::phase);
    }
}

void UILfo::sliderDragStarted (juce::Slider* knob)
{
    if (const int index = KnobIndex (knob); index >= 0)
        listeners.SendGestureBegin (this, index);
}

void UILfo::sliderDragEnded (juce::Slider* knob)
{
    if (const int index = KnobIndex (knob); index >= 0)
        listeners.SendGestureEnd (this, index);
}

//==============================================================================
int UILfo::RatioOf (const juce::ComboBox& box)
{
    // Text that is no number counts as 0, so it ends up as the smallest ratio.
    return juce::jlimit (minRatio, maxRatio, PanelValueTexts::EntryNumber (box.getText()));
}

void UILfo::comboBoxChanged (juce::ComboBox* box)
{
    if (box == waveformBox.get())
    {
        // Ids are 1-based and the engine's waveform is 0-based, so "SINE" (id 1) is sent as 0.
        listeners.SendParamChanged (this, waveformIndex, (float) (waveformBox->getSelectedId() - 1));
    }
    else if (box == cycleNoteBox.get())
    {
        // In the same way, the first note value (id 1) is sent as retrigger rate 0.
        listeners.SendParamChanged (this, retriggerRateIndex, (float) (cycleNoteBox->getSelectedId() - 1));
    }
    else if (box == ratioNumBox.get() || box == ratioDenumBox.get())
    {
        // Typed text is clamped to 1..64, so "100" becomes 64, and it is written back without
        // notification so the box shows what was sent.
        const int ratio = RatioOf (*box);
        box->setText (juce::String (ratio), juce::dontSendNotification);
        listeners.SendParamChanged (this, box == ratioNumBox.get() ? ratioNumIndex : ratioDenumIndex, (float) ratio);
    }
    else if (box == retriggerBox.get())
    {
        RetriggerModeChanged();
    }
    else if (box == frequencyModeBox.get())
    {
        FrequencyModeChanged();
    }
}

void UILfo::RetriggerModeChanged()
{
    // The note box is hidden first, and only the cycle case shows it again.
    cycleNoteBox->setVisible (false);

    switch (retriggerBox->getSelectedId())
    {
        case cycleRetriggerId:
            listeners.SendParamChanged (this, retriggerModeIndex, (float) retriggerCycle);
            // If no note is chosen, the first one is selected. The selection changes at once, but
            // the async notice later runs comboBoxChanged and sends the same rate a second time.
            if (cycleNoteBox->getSelectedId() == 0)
                cycleNoteBox->setSelectedId (1, juce::sendNotificationAsync);
            cycleNoteBox->setVisible (true);
            // This is the id selected just above, or the one already chosen, so cycle mode and its
            // rate always go out together.
            listeners.SendParamChanged (this, retriggerRateIndex, (float) (cycleNoteBox->getSelectedId() - 1));
            break;

        case noteRetriggerId:
            listeners.SendParamChanged (this, retriggerModeIndex, (float) retriggerNote);
            break;

        case noRetriggerId:
        {
            const int mode = frequencyModeBox->getSelectedId();
            // With no retrigger, 0 is sent in sync or ratio mode and 3 in free mode, and the
            // engine treats both as no restart.
            const bool locked = mode == syncId || mode == ratioId;
            listeners.SendParamChanged (this, retriggerModeIndex,
                                        (float) (locked ? retriggerNoneLocked : retriggerNoneFree));
            break;
        }

        default:
            break;
    }
}

// For example, modeId 0 (no selection) shows the free knob and hides the synced knob and the ratio
// parts, the same as free mode.
void UILfo::ShowRateControlsFor (int modeId)
{
    syncedRateKnob->setVisible (modeId == syncId);
    freeRateKnob->setVisible (modeId != syncId && modeId != ratioId);
    for (auto* ratioPart : { (juce::Component*) ratioNumBox.get(), (juce::Component*) ratioDenumBox.get(),
                             (juce::Component*) ratioCaption.get() })
        ratioPart->setVisible (modeId == ratioId);

    // The cycle retrigger follows the host position, which sync and ratio rates are locked to already.
    retriggerBox->setItemEnabled (cycleRetriggerId, modeId != syncId && modeId != ratioId);
}

void UILfo::FrequencyModeChanged()
{
    const int modeId = frequencyModeBox->getSelectedId();
    // Ids outside 1..3 change nothing and send nothing.
    if (modeId != syncId && modeId != ratioId && modeId != freeId)
        return;

    ShowRateControlsFor (modeId);

    if (modeId == freeId)
    {
        // Free mode swaps the locked "no retrigger" value (0) for the free one (3); note and cycle
        // retrigger are left as they are.
        if (retriggerBox->getSelectedId() == noRetriggerId)
            listeners.SendParamChanged (this, retriggerModeIndex, (float) retriggerNoneFree);

        listeners.SendParamChanged (this, modeIndex, (float) modeFree);
        // The free knob's own value is resent because it may differ from the rate last sent in
        // sync mode.
        listeners.SendParamChanged (this, rateIndex, (float) freeRateKnob->getValue());
    }
    else
    {
        // In sync or ratio mode, cycle retrigger is disabled. Anything but note retrigger is reset
        // to none, and the async notice reruns RetriggerModeChanged, which sends 0 again because
        // the mode is now locked.
        if (retriggerBox->getSelectedId() != noteRetriggerId)
        {
            listeners.SendParamChanged (this, retriggerModeIndex, (float) retriggerNoneLocked);
            retriggerBox->setSelectedId (noRetriggerId, juce::sendNotificationAsync);
        }

        if (modeId == syncId)
        {
            listeners.SendParamChanged (this, modeIndex, (float) modeSync);
            listeners.SendParamChanged (this, rateIndex, (float) syncedRateKnob->getValue());
        }
        else
        {
            listeners.SendParamChanged (this, modeIndex, (float) modeRatio);
            // The ratio numbers are taken from the box text and clamped, so a typed ratio above 32
            // is also sent.
            listeners.SendParamChanged (this, ratioNumIndex, (float) RatioOf (*ratioNumBox));
            listeners.SendParamChanged (this, ratioDenumIndex, (float) RatioOf (*ratioDenumBox));
        }
    }

    // In ratio mode this hides the rate readout.
    UpdateValueLabel (Readout::rate);
}

//==============================================================================
void UILfo::SetParamFromProcessor (int index, int value)
{
    switch (index)
    {
        case waveformIndex:
            // The engine's 0-based waveform becomes a 1-based id, so 0 selects "SINE".
            waveformBox->setSelectedId (value + 1, juce::dontSendNotification);
            break;

        case modeIndex:
        {
            // The engine's mode 2 selects sync, 1 selects ratio, and any other value selects free.
            const int modeId = value == modeSync ? syncId : value == modeRatio ? ratioId : freeId;
            frequencyModeBox->setSelectedId (modeId, juce::dontSendNotification);
            // Controls are shown or hidden for the new mode without the resending done by
            // FrequencyModeChanged.
            ShowRateControlsFor (modeId);
            UpdateValueLabel (Readout::rate);
            break;
        }

        case retriggerModeIndex:
            // Values 0..2 become ids 1..3, and 3 (no restart in free mode) also becomes id 1.
            retriggerBox->setSelectedId (value == retriggerNoneFree ? noRetriggerId : value + 1,
                                         juce::dontSendNotification);
            // The note box is shown only for cycle retrigger (2).
            cycleNoteBox->setVisible (value == retriggerCycle);
            break;

        case retriggerRateIndex:
            // Rate index 0 selects id 1, the first note value.
            cycleNoteBox->setSelectedId (value + 1, juce::dontSendNotification);
            break;

        default:
            break;
    }
}

void UILfo::SetParamFromProcessor (int index, float value)
{
    switch (index)
    {
        case rateIndex:
            // The hidden knob keeps the rate last set in its own mode.
            if (syncedRateKnob->isVisible())
                SetNoteValueKnob (*syncedRateKnob, value, false);
            if (freeRateKnob->isVisible())
                freeRateKnob->setValue (value, juce::dontSendNotification);
            UpdateValueLabel (Readout::rate);
            break;

        case fmAmountIndex:
            // This reverses the mapping in sliderValueChanged, so 0.5 puts the knob back at 0.
            fmKnob->setValue (2.0f * value - 1.0f, juce::dontSendNotification);
            UpdateValueLabel (Readout::fmAmount);
            break;

        case startAngleIndex:
            phaseKnob->setValue (value, juce::dontSendNotification);
            UpdateValueLabel (Readout::phase);
            break;

        case ratioNumIndex:
        case ratioDenumIndex:
        {
            auto& box = index == ratioNumIndex ? *ratioNumBox : *ratioDenumBox;
            // Truncated like the box's own items; anything that is no finite number selects nothing.
            const int ratio = std::isfinite (value) ? (int) juce::jlimit (-1.0f, (float) maxRatio + 1.0f, value) : 0;

            // The list ends at 32 while the engine takes up to 64: a larger stored ratio is shown as
            // its number, so that it is what the box sends when the ratio mode is chosen again.
            if (ratio > ratioItems && ratio <= maxRatio)
                box.setText (juce::String (ratio), juce::dontSendNotification);
            else
                box.setSelectedId (ratio, juce::dontSendNotification);
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void UILfo::mouseEnter (const juce::MouseEvent& event)
{
    // Hover is handled by readouts, which maps the rate, phase and FM knobs to their labels.
    readouts.MouseEntered (event);
}

void UILfo::mouseExit (const juce::MouseEvent& event)
{
    readouts.MouseExited (event);
}
