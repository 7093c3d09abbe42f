// The program list of the built VST3 builds as Steinberg's validator reads it: through the
// component's IUnitInfo, which JUCE's own VST3 hosting does not show for a single program.

#include "TestHost.h"
#include "Vst3HostSide.h"

namespace
{
// The directory holding one .vst3 bundle per build.
const juce::File vst3Dir = juce::File (OLVARIN_PLUGIN_DIR).getChildFile ("VST3");

TEST (Vst3ProgramList, EveryVst3BuildNamesItsOneProgram)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    juce::AudioPluginFormatManager formats;
    // Registers the formats this JUCE build supports. The loop below keeps only the VST3 one,
    // found by its name.
    formats.addDefaultFormats();

    for (const auto* product : { "Olvarin7391", "Olvarin7391Kesta", "Olvarin7391Vorn" })
    {
        SCOPED_TRACE (product);
        juce::OwnedArray<juce::PluginDescription> found;

        // Appends a description for each plug-in class found in the bundle. Only the first
        // description is instantiated.
        for (auto* format : formats.getFormats())
            if (format->getName() == "VST3")
                format->findAllTypesForFile (found, vst3Dir.getChildFile (juce::String (product) + ".vst3").getFullPathName());

        ASSERT_FALSE (found.isEmpty());
        juce::String error;
        auto plugin = formats.createPluginInstance (*found.getFirst(), 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr) << error;

        // The reference returned here is the caller's and is released at the end of the loop.
        auto* unitInfo = vst3host::Query<Steinberg::Vst::IUnitInfo> (*plugin);
        ASSERT_NE (unitInfo, nullptr);

        // Exactly one list holding exactly one program, the shape a single-program plug-in
        // reports.
        ASSERT_EQ (unitInfo->getProgramListCount(), 1);
        Steinberg::Vst::ProgramListInfo list {};
        ASSERT_EQ (unitInfo->getProgramListInfo (0, list), Steinberg::kResultTrue);
        ASSERT_EQ (list.programCount, 1);

        Steinberg::Vst::String128 name {};
        // Program index 0 within the list found above. The name is read from a fixed UTF-16
        // String128 buffer.
        EXPECT_EQ (unitInfo->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
                   OlvarinAudioProcessor::vst3ProgramName);

        unitInfo->release();
    }
}
} // namespace
