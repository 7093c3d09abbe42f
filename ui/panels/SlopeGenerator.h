#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"
#include "ui/panels/HoverReadouts.h"
#include "ui/panels/SyncedFreeKnobPair.h"

#include <memory>

/** One delay slope's controls: time, direction, curve and sync.

    Reports each user change as (index within the slope's parameters, value) to its listener, the
    main editor panel: 0 time (the knob value; a synced knob's 0..0.96 is read by the engine as
    1 - value on the note-value scale, a free knob's value times 60 is seconds), 1 direction (UP 0,
    DOWN 1), 2 curve (EXP 1, LIN 0), 3 sync (1 on). The time has a synced and a free knob at the same
    place; the SYNC switch shows one of them and sends its value. A time drag is framed by gesture
    begin/end with index 0. The refresh pass writes the parameters back through
    SetParamFromProcessor, which never notifies anyone.

    The UP/DOWN pair lies beyond the width the main panel gives the panel, so the direction box is the
    direction control that can be seen; the pair still follows the direction.

    Message thread only: the constructor, the main panel's calls, the refresh pass and every control
    callback.
*/
class SlopeGenerator : public juce::Component,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener
{
public:
    SlopeGenerator();
    ~SlopeGenerator() override;

    void AddListener (ComponentParamChangedListener* listener);
    /** Writes "SLOPE" and the number into the title. */
    void SetModuleNumber (int n);
    /** index 0..3 as sent; value normalised (the switches' parameters 0 or 1). */
    void SetParamFromProcessor (int index, float value);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    void UpdateValueLabel();
    void SyncSwitched (bool on);

    ComponentParamBroadcaster listeners;

    // In the order of creation, which is also the stacking order.
    std::unique_ptr<juce::Label> timeValue, timeCaption, title;
    std::unique_ptr<juce::Slider> syncedTimeKnob, freeTimeKnob;
    std::unique_ptr<juce::ToggleButton> upSwitch, downSwitch, expSwitch, linSwitch;
    std::unique_ptr<juce::ComboBox> directionBox;
    std::unique_ptr<juce::ToggleButton> syncSwitch;

    std::unique_ptr<SyncedFreeKnobPair> timeKnobs;
    HoverReadouts readouts { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlopeGenerator)
};
