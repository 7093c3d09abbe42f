#include "engine/OlvarinAudioProcessor.h"
#include "ui/frame/OlvarinAudioProcessorEditor.h"

// The one file compiled per build: it tells the shared processor which build it is and gives it the
// plug-in's own editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new OlvarinAudioProcessor (static_cast<OlvarinAudioProcessor::Build> (OLVARIN_BUILD_VARIANT));
    processor->SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);
    return processor;
}
