#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

/** The product mark at the left of the module row: a ring crossed by one cycle of a wave over three
    falling level bars, in translucent white. It keeps a listener list like every panel of the main
    page but has nothing to report. Passive: ignores the mouse. Message thread only.
*/
class UILogo : public juce::Component
{
public:
    UILogo();
    ~UILogo() override;

    void AddListener (ComponentParamChangedListener* listener);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The mark in its own units, before it is fitted into the logo's area. */
    static juce::Path CreateLogoPath();

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UILogo)
};
