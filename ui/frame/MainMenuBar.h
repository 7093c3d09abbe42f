#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

class OlvarinAudioProcessor;

// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** The menu bar: the \"> MENU\" popup and the two page tabs.

    Message thread only.
*/
class MainMenuBar : public juce::Component
{
public:
    explicit MainMenuBar (OlvarinAudioProcessor* processor);
    ~MainMenuBar() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetSelectedTab (int tab);
    void SetSeqTabAvailable (bool available);
    void SetMenuWidth (float width);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenuBar)
};
