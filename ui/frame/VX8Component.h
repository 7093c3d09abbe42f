#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui/frame/HostedEditorParameters.h"

#include <memory>

class CaldrinPlugin;

/** The panel that shows the hosted sequencer's editor inside the plug-in's editor, in place of the
    main panel and below the menu bar.

    It owns the sequencer's editor while that is shown and resizes the plug-in's editor around it:
    the sequencer's size at scale 1 is measured at the first showing and kept for the panel's life.
    The sequencer hears "OvExtWindow" 0 and "OvUIScale" = scale x 0.5.

    Message thread only. Created, shown, hidden and deleted by the plug-in's editor, which deletes it
    before the sequencer is unloaded.
*/
class VX8Component : public juce::Component
{
public:
    // editor: the plug-in's editor, resized around the sequencer's editor (not owned).
    VX8Component (juce::AudioProcessorEditor* editor, CaldrinPlugin* host);
    ~VX8Component() override;

    /** Shows the sequencer's editor at scale and resizes the plug-in's editor to hold it below the
        menu bar (menuHeight in design pixels). False, changing nothing, when there is no editor to
        show (nothing loaded, no editor, or the editor is shown in a window). */
    bool ShowHostedEditor (float scale, float menuHeight);
    /** Deletes the sequencer's editor, hides the panel and gives the plug-in's editor back the size
        it had before ShowHostedEditor. Does nothing to the size when nothing is shown. */
    void HideHostedEditor();
    bool IsShowingHostedEditor() const noexcept { return hostedEditor != nullptr; }

    /** Tells the sequencer the editor's new scale. */
    void SetHostedScale (float scale) const;
    /** The content scale the plug-in's own host puts on the whole editor, passed on to the sequencer's
        editor so that its window fills the page it is shown in. */
    void SetHostScaleFactor (float scale);

    juce::Point<float> GetHostedBaseSize() const noexcept { return { hostedBaseWidth, hostedBaseHeight }; }
    juce::Point<float> GetSavedEditorSize() const noexcept { return { savedEditorWidth, savedEditorHeight }; }
    const HostedEditorParameters& GetParameters() const noexcept { return parameters; }

private:
    juce::AudioProcessorEditor* const ownerEditor;
    std::unique_ptr<juce::AudioProcessorEditor> hostedEditor;
    CaldrinPlugin* const host;
    float hostedBaseWidth = 0.0f, hostedBaseHeight = 0.0f;
    float hostScaleFactor = 1.0f;
    float savedEditorWidth = 0.0f, savedEditorHeight = 0.0f;
    const HostedEditorParameters parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VX8Component)
};
