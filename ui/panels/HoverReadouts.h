#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The value readouts of a panel's knobs, each shown only while the pointer is over its knob. Two
    knobs at the same place (a synced and a free one) may share a readout.

    Message thread only: the panel adds its knobs while it is built and passes on the mouse events
    its knobs send it from its own mouseEnter and mouseExit. Owns nothing: the panel owns the knobs,
    the readouts and this.
*/
class HoverReadouts
{
public:
    /** panel hears the knobs' mouse events (and those of their children) and passes them on here. */
    explicit HoverReadouts (juce::MouseListener& panel);

    /** Hides the readout until the pointer comes over the knob. */
    void Add (juce::Component& knob, juce::Component& readout);

    /** Show or hide the readout of the knob the event came from; events of anything else change nothing. */
    void MouseEntered (const juce::MouseEvent&) const;
    void MouseExited (const juce::MouseEvent&) const;

    /** Hides every readout, as when the knobs leave the view. */
    void HideAll() const;

private:
    juce::Component* ReadoutOf (const juce::Component* knob) const;

    struct Entry
    {
        const juce::Component* knob;
        juce::Component* readout;
    };

    juce::MouseListener& panel;
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (HoverReadouts)
};
