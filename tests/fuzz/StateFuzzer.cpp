// Feeds arbitrary bytes to every reader of stored data: the host's state restore, the preset file
// reader and the settings file readers and writers. Any crash, hang, huge allocation or sanitizer
// report is a finding. Run with HOME pointed at a scratch folder: the settings file and the preset
// go there.

#include "engine/CustomSettingsFile.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/PresetFiles.h"

#include <juce_events/juce_events.h>
#include <cstddef>
#include <cstdint>

namespace
{
struct FuzzEnvironment
{
    juce::ScopedJuceInitialiser_GUI juce;
    OlvarinAudioProcessor processor;
    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("olvarin-state-fuzz-" + juce::String (juce::Time::currentTimeMillis()));

    FuzzEnvironment() { scratch.createDirectory(); }
};

FuzzEnvironment& Environment()
{
    static FuzzEnvironment environment;
    return environment;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = Environment();
    auto& processor = environment.processor;

    // As the host gives it back.
    processor.setStateInformation (data, (int) size);

    // As a preset file, and as the text inside a well-formed preset.
    const auto preset = environment.scratch.getChildFile ("fuzz.qvov");
    preset.replaceWithData (data, size);
    PresetFiles::LoadPreset (processor, preset);

    const auto text = juce::String::createStringFromData (data, (int) size);
    preset.replaceWithText ("<QV_OV7391_User_PluginPreset>" + text + "</QV_OV7391_User_PluginPreset>");
    PresetFiles::LoadPreset (processor, preset);

    // As the settings file: every reader, then one writer that must keep or refuse it.
    const auto settings = GetSettingsFile();
    settings.getParentDirectory().createDirectory();
    settings.replaceWithData (data, size);
    ReadAudioCvEnabled();
    ReadUiScale();
    ReadExtWindowEnabled();
    WriteUiScale (1.25f);

    // Whatever came in, the patch must still save.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
