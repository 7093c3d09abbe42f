#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"



// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** One LFO's controls: synced and free rate, waveform, frequency mode, FM amount, phase, retrigger and ratio.

    Message thread only.
*/
class UILfo : public juce::Component
{
public:
    UILfo();
    ~UILfo() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetModuleNumber (int n);
    void SetParamFromProcessor (int index, int value);
    void SetParamFromProcessor (int index, float value);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UILfo)
};
