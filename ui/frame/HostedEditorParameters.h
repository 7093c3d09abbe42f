#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CaldrinPlugin;

/** The two parameters through which the hosted sequencer learns where its editor is shown and at
    which scale: "OvUIScale" (the editor's scale x 0.5) and "OvExtWindow" (0 in the panel, 1 in the
    window). Found by exact name, a later parameter of the same name winning; a plug-in that does not
    publish one simply is not told that value.

    Message thread only (the panel and the window that show the sequencer's editor).
*/
class HostedEditorParameters
{
public:
    static constexpr int notFound = -1;

    explicit HostedEditorParameters (CaldrinPlugin* host);

    void SetScale (float editorScale) const;
    void SetShownInWindow (bool inWindow) const;

    int GetUiScaleIndex() const noexcept { return uiScaleIndex; }
    int GetExtWindowIndex() const noexcept { return extWindowIndex; }

private:
    void Set (int index, float value) const;

    CaldrinPlugin* const host;
    int uiScaleIndex = notFound;
    int extWindowIndex = notFound;
};
