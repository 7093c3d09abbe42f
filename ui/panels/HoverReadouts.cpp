/*
 * Keeps a list of knob and readout pairs and shows or hides a readout when the panel passes on
 * mouse events from its knob.
 */
#include "ui/panels/HoverReadouts.h"

HoverReadouts::HoverReadouts (juce::MouseListener& panelToTell)
    : panel (panelToTell)
{
}

void HoverReadouts::Add (juce::Component& knob, juce::Component& readout)
{
    // The second argument asks for the events of the knob's children too, so the panel hears them.
    knob.addMouseListener (&panel, true);
    readout.setVisible (false);
    entries.push_back ({ &knob, &readout });
}

juce::Component* HoverReadouts::ReadoutOf (const juce::Component* knob) const
{
    // A linear search in the order the knobs were added. The first entry whose knob is the event's
    // component wins.
    for (const auto& entry : entries)
        if (entry.knob == knob)
            return entry.readout;

    // Null for any component that was never added, so its events change nothing.
    return nullptr;
}

void HoverReadouts::MouseEntered (const juce::MouseEvent& event) const
{
    if (auto* readout = ReadoutOf (event.eventComponent))
        readout->setVisible (true);
}

void HoverReadouts::MouseExited (const juce::MouseEvent& event) const
{
    if (auto* readout = ReadoutOf (event.eventComponent))
        readout->setVisible (false);
}

void HoverReadouts::HideAll() const
{
    for (const auto& entry : entries)
        entry.readout->setVisible (false);
}
