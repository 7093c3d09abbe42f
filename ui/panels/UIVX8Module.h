#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"



// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** The Caldrin module panel: load, unload, show and hide.

    Message thread only.
*/
class UIVX8Module : public juce::Component
{
public:
    UIVX8Module();
    ~UIVX8Module() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetModuleState (int state, bool force);
    void SetExternalWindowMode (bool on);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIVX8Module)
};
