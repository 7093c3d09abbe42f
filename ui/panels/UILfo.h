#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"
#include "ui/panels/HoverReadouts.h"

#include <memory>

/** One LFO's controls: synced and free rate, waveform, frequency mode, FM amount, phase, retrigger and
    ratio.

    Reports each user change as (index within the LFO's parameters, value) to its listener, the main
    editor panel, which owns the parameters: 0 rate (knob value), 1 waveform (0..16), 2 mode (2 sync,
    1 ratio, 0 free), 3 FM amount ((knob + 1) / 2), 4 start phase, 5 retrigger mode (0 or 3 none,
    1 note, 2 cycle), 6 cycle note value (0..20), 7 and 8 ratio numerator and denominator (1..64).
    Knob drags are framed by gesture begin/end with the same index. The panel stores no value of its
    own: the main panel's refresh pass writes the parameters back through SetParamFromProcessor,
    which never notifies anyone.

    Message thread only: the constructor, the main panel's calls, the refresh pass and every control
    callback.
*/
class UILfo : public juce::Component,
              public juce::Slider::Listener,
              public juce::ComboBox::Listener
{
public:
    UILfo();
    ~UILfo() override;

    void AddListener (ComponentParamChangedListener* listener);
    /** Writes "LFO" and the number into the title. */
    void SetModuleNumber (int n);
    /** Whole-number parameters: 1 waveform, 2 mode, 5 retrigger mode, 6 cycle note value. */
    void SetParamFromProcessor (int index, int value);
    /** 0 rate, 3 FM amount, 4 start phase (normalised); 7, 8 ratio numbers (1..64). */
    void SetParamFromProcessor (int index, float value);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** How many cycle note values the engine runs for the cycle retrigger ("32/1" to "1/32 t"). */
    static constexpr int numCycleNoteValues = 21;

private:
    enum class Readout { rate, fmAmount, phase };

    void UpdateValueLabel (Readout which);
    void ShowRateControlsFor (int modeId);
    void RetriggerModeChanged();
    void FrequencyModeChanged();
    int KnobIndex (const juce::Slider* knob) const;
    /** The ratio a box's text stands for, limited to what the engine accepts. */
    static int RatioOf (const juce::ComboBox& box);

    ComponentParamBroadcaster listeners;

    // In the order of creation, which is also the stacking order.
    std::unique_ptr<juce::Label> phaseValue, fmValue, rateValue;
    std::unique_ptr<juce::Slider> syncedRateKnob, freeRateKnob;
    std::unique_ptr<juce::Label> rateCaption;
    std::unique_ptr<juce::ComboBox> cycleNoteBox;
    std::unique_ptr<juce::Slider> fmKnob, phaseKnob;
    std::unique_ptr<juce::Label> phaseCaption, fmCaption;
    std::unique_ptr<juce::ComboBox> waveformBox;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::ComboBox> retriggerBox, frequencyModeBox, ratioNumBox, ratioDenumBox;
    std::unique_ptr<juce::Label> ratioCaption;

    HoverReadouts readouts { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UILfo)
};
