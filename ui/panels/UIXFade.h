#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"



// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** The crossfader's three knobs.

    Message thread only.
*/
class UIXFade : public juce::Component
{
public:
    UIXFade();
    ~UIXFade() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetParamFromProcessor (int index, float value);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIXFade)
};
