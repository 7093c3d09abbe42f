#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OlvarinAudioProcessorEditor;
class CaldrinPlugin;

// PLACEHOLDER: the desktop window that shows the hosted sequencer's editor.
/** Message thread only. */
class VX8Window : public juce::DocumentWindow
{
public:
    VX8Window (OlvarinAudioProcessorEditor* editor, CaldrinPlugin* host, float scale);
    ~VX8Window() override;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX8Window)
};
