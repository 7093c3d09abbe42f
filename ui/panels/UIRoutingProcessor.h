#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"



// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** The routing view: jacks and cables.

    Message thread only.
*/
class UIRoutingProcessor : public juce::Component
{
public:
    UIRoutingProcessor();
    ~UIRoutingProcessor() override;

    void AddListener (ComponentParamChangedListener* listener);
    void ClearCables();
    void SetParamFromProcessor (int route, int source);
    void SetRoutingViewActive (bool active);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIRoutingProcessor)
};
