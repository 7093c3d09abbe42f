#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"



// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** The two MIDI input controller choices.

    Message thread only.
*/
class UIMidiIn : public juce::Component
{
public:
    UIMidiIn();
    ~UIMidiIn() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetParamFromProcessor (int index, float ccNumber);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIMidiIn)
};
