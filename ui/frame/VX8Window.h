#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/frame/HostedEditorParameters.h"

#include <functional>
#include <memory>

class CaldrinPlugin;

/** The desktop window titled "Caldrin" that shows the hosted sequencer's editor.

    The sequencer's editor is its content, held by the window, which announces its deletion to the instance
    before it goes. The sequencer hears "OvExtWindow" 1 and "OvUIScale" = scale x 0.5. The close
    button only calls the close callback: the plug-in's editor decides what happens, and must not
    delete the window from inside that call (it defers the deletion).

    Message thread only. Created and deleted by the plug-in's editor, which deletes it before the
    sequencer is unloaded.
*/
class VX8Window : public juce::DocumentWindow,
                  private juce::FocusChangeListener
{
public:
    // editor: the plug-in's editor whose host view gets keys and focus back (not owned).
    VX8Window (juce::AudioProcessorEditor* editor, CaldrinPlugin* host, float scale);
    ~VX8Window() override;

    void SetCloseCallback (std::function<void()> callback);
    /** Tells the sequencer the editor's new scale. */
    void SetHostedScale (float scale) const;
    /** Whether the sequencer's editor could be taken (there is one and nothing else shows it). */
    bool HasHostedEditor() const noexcept { return hostedEditor != nullptr; }
    const HostedEditorParameters& GetParameters() const noexcept { return parameters; }

    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override {}
    void activeWindowStatusChanged() override {}
    void closeButtonPressed() override;

private:
    void globalFocusChanged (juce::Component*) override {}

    juce::AudioProcessorEditor* const ownerEditor;
    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;
    CaldrinPlugin* const host;
    std::function<void()> closeCallback;
    bool hidesSet = false;
    const HostedEditorParameters parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX8Window)
};
