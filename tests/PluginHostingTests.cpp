// Loads the built bundles of the three builds as a host does, through JUCE's plug-in hosting.

#include "BuiltPluginLoader.h"
#include "TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
const juce::File pluginDir (OLVARIN_PLUGIN_DIR);

struct BuildInfo
{
    const char* product;
    const char* name;
    int outputBuses;
};

const BuildInfo builds[] = {
    { "Olvarin7391", "Olvarin 7391", 5 },
    { "Olvarin7391Kesta", "Olvarin 7391 Kesta", 5 },
    { "Olvarin7391Vorn", "Olvarin 7391 Vorn", 0 },
};

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats, const BuildInfo& build,
                                                 const juce::String& formatName)
{
    juce::String error;
    auto instance = builtplugin::Load (formats, pluginDir, formatName, 48000.0, 256, error, build.product, false);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

class PluginHosting : public ::testing::TestWithParam<const char*>
{
};

TEST_P (PluginHosting, EveryBuildLoadsAnswersAndPassesNotesThrough)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (const auto& build : builds)
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (formats, build, GetParam());
        ASSERT_NE (plugin, nullptr) << "could not load " << build.product;

        EXPECT_EQ (plugin->getName(), build.name);
        EXPECT_EQ (plugin->getBusCount (false), build.outputBuses);
        EXPECT_EQ (plugin->getBusCount (true), build.outputBuses > 0 ? 1 : 0);
        EXPECT_TRUE (plugin->acceptsMidi());
        EXPECT_TRUE (plugin->producesMidi());
        // One unnamed program; a VST3 host sees no program list at all for a single program.
        EXPECT_LE (plugin->getNumPrograms(), 1);
        EXPECT_EQ (plugin->getProgramName (0), "");
        EXPECT_GE (plugin->getParameters().size(), 103);


        if (build.outputBuses > 0)
        {
            // The main input must follow the main output.
            auto layout = plugin->getBusesLayout();
            layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
            EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout));
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
            for (auto& bus : layout.outputBuses)
                bus = juce::AudioChannelSet::stereo();
            EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout));
            EXPECT_TRUE (plugin->setBusesLayout (layout));
        }

        testhost::TestPlayHead playHead;
        plugin->setPlayHead (&playHead);
        plugin->prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> audio (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 256);
        audio.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 17);
        plugin->processBlock (audio, midi);

        bool seen = false;
        for (const auto m : midi)
            if (m.getMessage().isNoteOn() && m.getMessage().getNoteNumber() == 60)
            {
                EXPECT_EQ (m.samplePosition, 17);
                seen = true;
            }
        EXPECT_TRUE (seen) << "the note did not come out";

        plugin->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHosting, ::testing::Values ("VST3", "LV2"));
} // namespace
