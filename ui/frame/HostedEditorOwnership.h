#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class CaldrinPlugin;

/** Taking the hosted sequencer's editor and giving it back the way JUCE's hosting expects.

    The instance keeps one active editor: asking again returns the same component, so whoever shows
    it must be its only holder, and its deletion must be announced to the instance first
    (juce::AudioProcessor::editorBeingDeleted) so that the instance forgets it before it goes.

    Message thread only.
*/
namespace HostedEditorOwnership
{
/** The instance's editor, created if needed, for the caller to own; null without an instance,
    without an editor, or when the editor is already shown somewhere else (it has a parent or a
    window of its own). */
std::unique_ptr<juce::AudioProcessorEditor> Acquire (CaldrinPlugin* host);

/** Announces the editor's end to its instance and deletes it. The instance must still exist. */
void Delete (CaldrinPlugin* host, std::unique_ptr<juce::AudioProcessorEditor> editor);
} // namespace HostedEditorOwnership
