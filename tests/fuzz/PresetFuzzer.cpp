// libFuzzer target: arbitrary bytes as a preset file, and as the text inside a well-formed preset
// (which reaches the state reader through the memory-block text decoder). A preset that fails to
// load must leave the patch exactly as it was.

#include "engine/PresetFiles.h"
#include "tests/fuzz/FuzzEnvironment.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdlib>

namespace
{
void LoadExpectingNoChangeOnFailure (juce::AudioProcessor& processor, const juce::File& preset)
{
    juce::MemoryBlock before;
    processor.getStateInformation (before);

    if (PresetFiles::LoadPreset (processor, preset).failed())
    {
        juce::MemoryBlock after;
        processor.getStateInformation (after);

        if (after != before)
            std::abort(); // a refused preset changed the patch
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& environment = FuzzEnvironment::Get();
    const auto preset = environment.scratch.getChildFile ("fuzz.qvov");

    preset.replaceWithData (data, size);
    LoadExpectingNoChangeOnFailure (environment.processor, preset);

    const auto text = juce::String::createStringFromData (data, (int) size);
    preset.replaceWithText (juce::String ("<") + PresetFiles::rootTag + ">" + text + "</" + PresetFiles::rootTag + ">");
    LoadExpectingNoChangeOnFailure (environment.processor, preset);
    return 0;
}
