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

// JUCE's LV2 wrapper, as mended for these builds (plugin/JuceClientMends), tells the plug-in just before
// each block how many bytes the host's output sequence has left for MIDI. Audio thread.
extern "C" void juceLv2MidiOutRoom (juce::AudioProcessor& processor, size_t bytes)
{
    if (auto* olvarin = dynamic_cast<OlvarinAudioProcessor*> (&processor))
        olvarin->TellHostMidiRoom (bytes);
}
