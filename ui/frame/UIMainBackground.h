#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's backdrop: a dark diagonal gradient, separator lines between the module columns that
    fade towards their ends, shadows over the bottom area and a dark chamfered corner behind the
    version label. Passive: ignores the mouse. Message thread only (owned and painted by the editor).
*/
class UIMainBackground : public juce::Component
{
public:
    UIMainBackground();
    ~UIMainBackground() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Path cornerPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIMainBackground)
};
