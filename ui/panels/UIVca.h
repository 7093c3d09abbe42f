#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "ui/frame/ComponentParamBroadcaster.h"
#include "ui/panels/HoverReadouts.h"
#include "ui/panels/UIAuxOutput.h"

class OlvarinAudioProcessor;
class MidiOutManager;

/** One VCA's controls, its scope switch, its output name and its output settings.

    Reports to its listener (the main editor panel) the VCA's parameters by index: 0 initial gain,
    1 control amount ((knob + 1) / 2), 2 and 3 the source amounts, 4 the CV output range (relayed from
    the output settings), 5 output on/off; gestures for the gain knob only; text id 1000
    "ShowOscilloscope" / "HideOscilloscope" and id 7 with the output name typed into the title.

    Unlike the other panels it writes engine state itself: what its UIAuxOutput reports goes straight
    into this VCA's MIDI output target through the processor's MidiOutManager.

    Threads: message thread only. The main editor panel calls every public operation, including the
    refresh calls (SetParamFromProcessor, SetAuxMidiMapping, SetOutputFormat with FormatChange::refresh,
    SetScopeButtonState, SetOutputName), which only display and never write the target.
*/
class UIVca : public juce::Component,
              public ComponentParamChangedListener,
              public juce::Slider::Listener,
              public juce::Button::Listener,
              public juce::Label::Listener
{
public:
    enum ParamIndex { gainIndex = 0, ctrlIndex = 1, src1Index = 2, src2Index = 3, gainOutModeIndex = 4,
                      outputOnIndex = 5 };
    static constexpr int showHideId = 1000;
    static constexpr int outputNameId = 7;
    using FormatChange = UIAuxOutput::FormatChange;

    explicit UIVca (OlvarinAudioProcessor* processor);
    ~UIVca() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetModuleNumber (int n);
    void SetParamFromProcessor (int index, float value);
    void SetMidiSettingsView (bool show);
    void SetAuxMidiMapping (int ccMsb, int ccLsb, juce::String sysExTemplate);
    /** 0 controller, 1 SysEx, 2 audio CV. The caller says why: a user's choice starts this VCA's target
        on the new format's full range; a refresh only shows the target's own range and writes nothing,
        whether the MIDI output manager has taken the format yet or not. */
    void SetOutputFormat (int format, FormatChange change);
    void SetScopeButtonState (bool on);
    void SetOutputName (juce::String name);

    //==========================================================================
    // From the output settings panel; messages of any other source are ignored.
    void ComponentParamChanged (juce::Component* source, int index, float value) override;
    void ComponentParamGestureBegin (juce::Component* source, int index) override;
    void ComponentParamGestureEnd (juce::Component* source, int index) override;
    void ComponentTextParamChanged (juce::Component* source, int id, juce::String text) override;

    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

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
    void ShowKnobValue (const Knob&);
    MidiOutManager* Manager() const;
    bool HasTarget() const noexcept;
    // Brings the output settings panel into line with the target: display only.
    void ShowTargetMapping();
    void ShowTargetRange();
    bool IsRefreshPending() const;

    OlvarinAudioProcessor* const processor;
    int vcaIndex = -1;
    ComponentParamBroadcaster listeners;

    // In creation order, which is also the stacking order.
    std::unique_ptr<juce::Label> gainValue, ctrlValue, src2Value, src1Value;
    std::unique_ptr<juce::Slider> gainKnob, ctrlKnob, src1Knob;
    std::unique_ptr<juce::Label> srcCaption, ctrlCaption;
    std::unique_ptr<juce::Slider> src2Knob;
    std::unique_ptr<juce::Label> gainCaption, title;
    std::unique_ptr<UIAuxOutput> auxOutput;
    std::unique_ptr<juce::ShapeButton> powerButton, settingsButton;
    std::unique_ptr<juce::Label> outCaption;
    std::unique_ptr<juce::ShapeButton> scopeButton;

    // The four knobs with their value labels and indices, for the shared slider handling.
    std::array<Knob, 4> knobs {};
    HoverReadouts readouts { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIVca)
};
