#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"



// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** MIDI output device, channel, output format and message rate.

    Message thread only.
*/
class UIMidiSelector : public juce::Component
{
public:
    UIMidiSelector();
    ~UIMidiSelector() override;

    void AddListener (ComponentParamChangedListener* listener);
    void FillDeviceList (juce::StringArray names);
    void SetAudioCvAvailable (bool available);
    void SetParamFromProcessor (int index, int value);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIMidiSelector)
};
