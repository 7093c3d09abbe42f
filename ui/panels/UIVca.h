#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

class OlvarinAudioProcessor;

// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** One VCA's controls, its scope switch, its output name and its output settings.

    Message thread only.
*/
class UIVca : public juce::Component
{
public:
    explicit UIVca (OlvarinAudioProcessor* processor);
    ~UIVca() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetModuleNumber (int n);
    void SetParamFromProcessor (int index, float value);
    void SetMidiSettingsView (bool show);
    void SetAuxMidiMapping (int ccMsb, int ccLsb, juce::String sysExTemplate);
    void SetOutputFormat (int format);
    void SetScopeButtonState (bool on);
    void SetOutputName (juce::String name);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIVca)
};
