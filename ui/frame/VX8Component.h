#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OlvarinAudioProcessorEditor;
class CaldrinPlugin;

// PLACEHOLDER: the panel that shows the hosted sequencer's editor inside the plug-in's editor.
/** Message thread only. */
class VX8Component : public juce::Component
{
public:
    VX8Component (OlvarinAudioProcessorEditor* editor, CaldrinPlugin* host);
    ~VX8Component() override;

    void ShowHostedEditor (float scale, float menuHeight);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX8Component)
};
