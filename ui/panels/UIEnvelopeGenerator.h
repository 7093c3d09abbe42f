#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"
#include "ui/panels/HoverReadouts.h"
#include "ui/panels/SyncedFreeKnobPair.h"

#include <memory>
#include <vector>

/** One envelope generator's controls: attack, decay, sustain, release, curve and sync.

    Reports each user change as (index within the envelope's parameters, value) to its listener, the
    main editor panel: 0 attack, 1 decay, 3 release (the knob value; a synced knob's 0..0.96 is read by
    the engine as 1 - value on the note-value scale, a free knob's value times 60 is seconds),
    2 sustain, 4 curve (EXP 1, LIN 0), 5 sync (1 on). Each time parameter has a synced and a free
    knob at the same place; the SYNC switch shows one of them and sends its value. Knob drags are
    framed by gesture begin/end with the parameter's index. The refresh pass writes the parameters
    back through SetParamFromProcessor, which never notifies anyone.

    Message thread only: the constructor, the main panel's calls, the refresh pass and every control
    callback.
*/
class UIEnvelopeGenerator : public juce::Component,
                            public juce::Slider::Listener,
                            public juce::Button::Listener
{
public:
    UIEnvelopeGenerator();
    ~UIEnvelopeGenerator() override;

    void AddListener (ComponentParamChangedListener* listener);
    /** Writes "EG" and the number into the title. */
    void SetModuleNumber (int n);
    /** index 0..5 as sent; value normalised (the curve and sync switches 0 or 1). */
    void SetParamFromProcessor (int index, float value);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

private:
    /** Attack, decay or release: its parameter index and its two knobs. */
    struct TimeParameter
    {
        int index;
        SyncedFreeKnobPair knobs;
    };

    void UpdateValueLabel (int index);
    void SyncSwitched (bool on);
    void ShowKnobsFor (bool synced);
    int IndexOf (const juce::Component* knob) const;

    ComponentParamBroadcaster listeners;

    // In the order of creation, which is also the stacking order.
    std::unique_ptr<juce::Label> decayCaption, decayValue, releaseCaption, sustainCaption, attackCaption,
                                 releaseValue, sustainValue, attackValue, title;
    std::unique_ptr<juce::Slider> syncedReleaseKnob, syncedAttackKnob;
    std::unique_ptr<juce::ToggleButton> expSwitch, linSwitch, syncSwitch;
    std::unique_ptr<juce::Slider> freeDecayKnob, freeAttackKnob, sustainKnob, freeReleaseKnob, syncedDecayKnob;

    std::vector<TimeParameter> timeParameters;
    HoverReadouts readouts { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIEnvelopeGenerator)
};
