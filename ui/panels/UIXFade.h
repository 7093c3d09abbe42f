#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "ui/frame/ComponentParamBroadcaster.h"
#include "ui/panels/HoverReadouts.h"

/** The crossfader's three bipolar knobs: CTRL (index 0, control amount), MIX (1, source mix) and
    OUT (2, output gain). Each knob runs -1..1 and reports (knob + 1) / 2, the parameter's normalised
    value, with drag gestures around it.

    Threads: message thread only; the main editor panel calls AddListener once and
    SetParamFromProcessor on its refresh ticks.
*/
class UIXFade : public juce::Component,
                public juce::Slider::Listener
{
public:
    enum ParamIndex { ctrlIndex = 0, mixIndex = 1, outIndex = 2 };

    UIXFade();
    ~UIXFade() override;

    void AddListener (ComponentParamChangedListener* listener);
    /** Sets the knob of index to 2 value - 1 without notification; other indices do nothing. */
    void SetParamFromProcessor (int index, float value);

    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Knob
    {
        juce::Slider* slider;
        juce::Label* valueLabel;
        int index;
    };

    const Knob* FindKnob (const juce::Component*) const;
    static void ShowKnobValue (const Knob&);

    ComponentParamBroadcaster listeners;

    // In creation order, which is also the stacking order.
    std::unique_ptr<juce::Label> outValue, mixValue, ctrlValue;
    std::unique_ptr<juce::Slider> ctrlKnob, mixKnob;
    std::unique_ptr<juce::Label> srcCaption, ctrlCaption, title, outCaption, mixCaption;
    std::unique_ptr<juce::Slider> outKnob;

    std::array<Knob, 3> knobs {};
    HoverReadouts readouts { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIXFade)
};
