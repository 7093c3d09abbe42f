#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"



// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** An overlay page over the whole design: About or the audio CV settings.

    Message thread only.
*/
class MainSplashScreen : public juce::Component
{
public:
    explicit MainSplashScreen (juce::String pageKey);
    ~MainSplashScreen() override;

    void AddListener (ComponentParamChangedListener* listener);


private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainSplashScreen)
};
