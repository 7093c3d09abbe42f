#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A time set by one of two knobs at the same place, the panel's SYNC switch choosing which is in
    view: a synced knob, whose 0..0.96 the engine reads as 1 - value on the note-value scale, and a
    free knob, whose value times 60 is seconds. Each knob keeps the value it had when the switch last
    took it out of view, and one readout shows the time of the knob in view.

    Message thread only: the owning panel (envelope or delay slope) calls every operation from its
    own control callbacks and refresh calls. Owns nothing: the panel owns both knobs and the readout
    and outlives this.
*/
class SyncedFreeKnobPair
{
public:
    SyncedFreeKnobPair (juce::Slider& syncedKnob, juce::Slider& freeKnob, juce::Label& readout);

    /** True for either knob of the pair. */
    bool Holds (const juce::Component* component) const noexcept;

    /** Shows the synced knob when synced, the free one otherwise; no value changes. */
    void ShowKnobFor (bool synced);

    /** The SYNC switch turned: the knob coming into view takes back the value it had when it was last
        switched away, with an asynchronous change report of its own when that differs from where it
        stood, and the knob leaving keeps its value for the next time. */
    void SyncSwitched (bool synced);

    /** The value of the knob that stands for the time while synced (or free). */
    float Value (bool synced) const;

    /** Both knobs take the stored value without notification; the synced knob limits it to its range
        and stands at the step of the note value the engine plays for it. */
    void SetFromProcessor (float value);

    /** Writes the time of the knob in view into the readout. */
    void ShowValue (bool synced);

private:
    juce::Slider& syncedKnob;
    juce::Slider& freeKnob;
    juce::Label& readout;

    float rememberedSynced = 0.0f;
    float rememberedFree = 0.0f;
};
