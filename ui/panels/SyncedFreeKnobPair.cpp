/*
 * Lets one time value be set by either of two overlapping knobs that the panel owns, remembering
 * each knob's value across a switch. SyncSwitched shows the incoming knob, restores the value it
 * had when it was last switched away, and stores the outgoing knob's value. SetFromProcessor
 * writes the stored parameter into both knobs without notification. ShowValue formats the visible
 * knob's value into the shared readout, reading the synced knob as 1 - value on the note-value
 * scale.
 */
#include "ui/panels/SyncedFreeKnobPair.h"

#include "engine/TempoSync.h"
#include "ui/panels/ModulePanelParts.h"
#include "ui/panels/PanelValueTexts.h"

SyncedFreeKnobPair::SyncedFreeKnobPair (juce::Slider& synced, juce::Slider& free, juce::Label& readoutToUse)
    : syncedKnob (synced), freeKnob (free), readout (readoutToUse)
{
}

bool SyncedFreeKnobPair::Holds (const juce::Component* component) const noexcept
{
    return component != nullptr && (component == &syncedKnob || component == &freeKnob);
}

void SyncedFreeKnobPair::ShowKnobFor (bool synced)
{
    freeKnob.setVisible (! synced);
    syncedKnob.setVisible (synced);
}

void SyncedFreeKnobPair::SyncSwitched (bool synced)
{
    ShowKnobFor (synced);

    if (synced)
    {
        syncedKnob.setValue (rememberedSynced, juce::sendNotificationAsync);
        // The outgoing knob's value is captured after the swap, so switching back later restores
        // exactly where the user left it.
        rememberedFree = (float) freeKnob.getValue();
    }
    else
    {
        freeKnob.setValue (rememberedFree, juce::sendNotificationAsync);
        rememberedSynced = (float) syncedKnob.getValue();
    }
}

float SyncedFreeKnobPair::Value (bool synced) const
{
    return (float) (synced ? syncedKnob : freeKnob).getValue();
}

void SyncedFreeKnobPair::SetFromProcessor (float value)
{
    ModulePanelParts::SetNoteValueKnob (syncedKnob, value, true);
    // Both knobs hold the same stored value, so visibility alone decides which one the time is
    // read from.
    freeKnob.setValue (value, juce::dontSendNotification);
}

void SyncedFreeKnobPair::ShowValue (bool synced)
{
    // The engine reads a synced time from the far end of the note-value scale.
    const auto text = synced ? TempoSync::NoteValueText (1.0f - (float) syncedKnob.getValue())
                             : PanelValueTexts::TimeText ((float) freeKnob.getValue());
    readout.setText (text, juce::dontSendNotification);
}
