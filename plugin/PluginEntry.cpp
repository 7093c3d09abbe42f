#include "engine/OlvarinAudioProcessor.h"

// The one file compiled per build: it tells the shared processor which build it is.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OlvarinAudioProcessor (static_cast<OlvarinAudioProcessor::Build> (OLVARIN_BUILD_VARIANT));
}
