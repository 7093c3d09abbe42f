// The program list of the built VST3 builds as Steinberg's validator reads it: through the
// component's IUnitInfo, which JUCE's own VST3 hosting does not show for a single program.

#include "TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace
{
const juce::File vst3Dir = juce::File (OLVARIN_PLUGIN_DIR).getChildFile ("VST3");

TEST (Vst3ProgramList, EveryVst3BuildNamesItsOneProgram)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (const auto* product : { "Olvarin7391", "Olvarin7391Kesta", "Olvarin7391Vorn" })
    {
        SCOPED_TRACE (product);
        juce::OwnedArray<juce::PluginDescription> found;

        for (auto* format : formats.getFormats())
            if (format->getName() == "VST3")
                format->findAllTypesForFile (found, vst3Dir.getChildFile (juce::String (product) + ".vst3").getFullPathName());

        ASSERT_FALSE (found.isEmpty());
        juce::String error;
        auto plugin = formats.createPluginInstance (*found.getFirst(), 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr) << error;

        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        plugin->getExtensions (visitor);
        auto* component = visitor.component;
        ASSERT_NE (component, nullptr);
        Steinberg::Vst::IUnitInfo* unitInfo = nullptr;
        ASSERT_EQ (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &unitInfo), Steinberg::kResultOk);
        ASSERT_NE (unitInfo, nullptr);

        ASSERT_EQ (unitInfo->getProgramListCount(), 1);
        Steinberg::Vst::ProgramListInfo list {};
        ASSERT_EQ (unitInfo->getProgramListInfo (0, list), Steinberg::kResultTrue);
        ASSERT_EQ (list.programCount, 1);

        Steinberg::Vst::String128 name {};
        EXPECT_EQ (unitInfo->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
                   OlvarinAudioProcessor::vst3ProgramName);

        unitInfo->release();
    }
}
} // namespace
