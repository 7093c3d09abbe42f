// Loads the built bundles of the three builds as a host does, through JUCE's plug-in hosting.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "RealtimeGuard.h"
#include "Vst3HostSide.h"
#include "TestHost.h"
#include "tests/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <iterator>
#include <limits>
#include <locale>
#include <vector>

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

TEST_P (PluginHosting, ARestoredStateShowsItsValuesToTheHost)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    // What the host knows of the parameters after it restored a project (or the user loaded a preset):
    // an LV2 host hears of a value only when the plug-in announces it.
    const struct { const char* name; float value; } edits[] = {
        { "LFO1:Rate", 0.3f }, { "EG2:Attack", 0.7f }, { "VCA3:InitalGain", 0.9f }, { "XFADE1:SRCMix", 0.2f },
        { "ViewScope2", 1.0f }, { "VCA1:OutputOn", 0.0f },
    };

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (const auto& build : builds)
    {
        SCOPED_TRACE (build.name);
        const auto run = [] (juce::AudioPluginInstance& plugin)
        {
            juce::AudioBuffer<float> audio (juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 256);
            juce::MidiBuffer midi;
            audio.clear();
            plugin.processBlock (audio, midi);
            testloop::DrainMessages();
        };

        juce::MemoryBlock saved;
        {
            auto edited = load (formats, build, GetParam());
            ASSERT_NE (edited, nullptr);
            edited->prepareToPlay (48000.0, 256);

            for (const auto& edit : edits)
            {
                auto* parameter = testhost::FindHostParameter (*edited, edit.name);
                ASSERT_NE (parameter, nullptr) << edit.name;
                parameter->setValueNotifyingHost (edit.value);
            }

            run (*edited);
            edited->getStateInformation (saved);
            edited->releaseResources();
        }

        auto restored = load (formats, build, GetParam());
        ASSERT_NE (restored, nullptr);
        restored->prepareToPlay (48000.0, 256);
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        run (*restored);

        for (const auto& edit : edits)
            EXPECT_FLOAT_EQ (testhost::FindHostParameter (*restored, edit.name)->getValue(), edit.value) << edit.name;

        restored->releaseResources();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHosting, ::testing::Values ("VST3", "LV2"));

// Hosts split their blocks where a loop ends, at an automation point or at a transport change, so a
// block is often longer than the one before. Every bus is on (all ports connected) and notes come in.
// The wrapper reallocated its audio buffer, on the audio thread, at each block longer than the last.
TEST (PluginHostingLv2, BlocksOfChangingLengthAllocateNothing)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    constexpr int maxBlock = 512;
    // Longer, shorter, one sample, the full block again: each round the same.
    const int lengths[] = { maxBlock, 129, maxBlock, 1, 384, maxBlock, 64, maxBlock - 1, maxBlock };

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (const auto& build : builds)
    {
        SCOPED_TRACE (build.name);
        juce::String error;
        auto plugin = builtplugin::Load (formats, pluginDir, "LV2", 48000.0, maxBlock, error, build.product);
        ASSERT_NE (plugin, nullptr) << error;

        testhost::TestPlayHead playHead;
        plugin->setPlayHead (&playHead);
        plugin->prepareToPlay (48000.0, maxBlock);

        juce::AudioBuffer<float> audio (juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), maxBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 16);
        long allocations = 0;
        long long position = 0;
        int notesOut = 0;

        // The first round may size what stays for the session.
        for (int round = 0; round < 3; ++round)
        {
            for (const int length : lengths)
            {
                playHead.ppq = (double) position / 24000.0;
                audio.setSize (audio.getNumChannels(), length, false, false, true);
                audio.clear();
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + round, 0.8f), 0);
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + round), length - 1);

                realtime::Guard guard;
                plugin->processBlock (audio, midi);

                if (round > 0)
                    allocations += guard.Get().allocations;

                for (const auto metadata : midi)
                    notesOut += metadata.getMessage().isNoteOn() ? 1 : 0;

                position += length;
            }
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (notesOut, 3 * (int) std::size (lengths)) << "the notes did not all pass through: the blocks did not run";

        plugin->releaseResources();
        testloop::DrainMessages();
    }
}

// A session or preset file whose LV2 state string was damaged in its byte count: the count was taken as
// it stood, and a negative one threw out of the host's restore, ending the host. The state is refused
// and the patch the user has stays.
TEST (PluginHostingLv2, AStateStringWithADamagedCountIsRefusedAndThePatchStays)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const char* const damaged[] = {
        "-1.AAAA",           // negative
        "-2147483648.",      // the most negative int
        "4294967295.AAAA",   // past what an int holds
        "2000000000.AAAA",   // far more than the text holds
    };

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto plugin = load (formats, builds[0], "LV2");
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    auto* rate = testhost::FindHostParameter (*plugin, "LFO1:Rate");
    ASSERT_NE (rate, nullptr);
    rate->setValueNotifyingHost (0.3f);

    for (const auto* text : damaged)
    {
        SCOPED_TRACE (text);
        const auto state = builtplugin::AsLv2HostStateText (*plugin, text);
        ASSERT_FALSE (state.isEmpty());
        EXPECT_NO_THROW (plugin->setStateInformation (state.getData(), (int) state.getSize()));
        testloop::DrainMessages();
        EXPECT_FLOAT_EQ (rate->getValue(), 0.3f);
    }

    plugin->releaseResources();
}

namespace
{
// The component state that JUCE's VST3 hosting keeps for a plug-in (the plug-in's own state as the host
// saves it in a project), and the host state that hands it back.
juce::MemoryBlock Vst3ComponentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, component;
    plugin.getStateInformation (hostState);
    const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    EXPECT_NE (document, nullptr);

    if (document != nullptr)
        if (const auto* element = document->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

// JUCE's VST3 plug-ins end their state with a section of the framework's own (whether the plug-in is
// bypassed): eight zero bytes, the section, its size as eight bytes, then "JUCEPrivateData".
const juce::String privateMagic { "JUCEPrivateData" };

juce::MemoryBlock WithPrivateSection (const juce::MemoryBlock& patchBlob, const juce::MemoryBlock& section,
                                      juce::uint64 statedSize)
{
    juce::MemoryOutputStream out;
    out.write (patchBlob.getData(), patchBlob.getSize());
    out.writeInt64 (0);
    out.write (section.getData(), section.getSize());
    out.writeInt64 ((juce::int64) statedSize);
    out << privateMagic;
    return out.getMemoryBlock();
}

// The section as the framework writes it, naming the bypass state; hostile ones hold other trees.
juce::MemoryBlock PrivateTree (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    out.writeString (privateMagic);
    write (out);
    return out.getMemoryBlock();
}
} // namespace

// A project whose VST3 state was damaged in its last bytes, the framework's own section after the patch:
// its stated size and the counts inside it were taken as they stood, and such a state crashed the host
// while it opened the project, held it there for minutes, or left the patch unloaded. The patch loads,
// and the bypass state comes only from a section in the form the plug-in writes.
TEST (PluginHostingVst3, AStateWhoseEndWasDamagedLoadsThePatch)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto plugin = load (formats, builds[0], "VST3");
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);
    auto* rate = testhost::FindHostParameter (*plugin, "LFO1:Rate");
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (rate, nullptr);
    ASSERT_NE (bypass, nullptr);

    // The patch alone: the plug-in's blob, whose own header says where it ends.
    rate->setValueNotifyingHost (0.6f);
    const auto saved = Vst3ComponentState (*plugin);
    ASSERT_GT (saved.getSize(), 8u);
    const auto blobSize = 8 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (saved.getData()) + 4) + 1;
    ASSERT_LT (blobSize, saved.getSize());
    const juce::MemoryBlock blob (saved.getData(), blobSize);
    bypass->setValueNotifyingHost (1.0f);
    const auto savedBypassed = Vst3ComponentState (*plugin);

    const auto bypassed = PrivateTree ([] (juce::MemoryOutputStream& out)
    {
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        juce::var (true).writeToStream (out);
        out.writeCompressedInt (0);
    });
    const auto manyProperties = PrivateTree ([] (juce::MemoryOutputStream& out)
    {
        out.writeCompressedInt (std::numeric_limits<int>::max());
    });
    const auto nested = PrivateTree ([] (juce::MemoryOutputStream& out)
    {
        for (int level = 0; level < 1000000; ++level)
        {
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
            out.writeString ("a");
        }

        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    });

    const struct { const char* name; juce::MemoryBlock state; bool bypassed; } cases[] = {
        { "as saved", saved, false },
        { "as saved while bypassed", savedBypassed, true },
        { "bypassed, written here", WithPrivateSection (blob, bypassed, bypassed.getSize()), true },
        // The section was looked for before the state: the patch was handed over with a negative size.
        { "section size past the state", WithPrivateSection (blob, bypassed, saved.getSize()), false },
        // ... a terabyte past it (a crash), or from the state's last bytes on (memory past the state read).
        { "section size that reaches a terabyte past the state",
          WithPrivateSection (blob, bypassed, (juce::uint64) blob.getSize() + bypassed.getSize() - ((juce::uint64) 1 << 40)), false },
        { "section size of 2^64 - 1", WithPrivateSection (blob, bypassed, ~(juce::uint64) 0), false },
        // The framework's tree reader took the counts as they stood: minutes of reading nothing ...
        { "section with two thousand million properties", WithPrivateSection (blob, manyProperties, manyProperties.getSize()), false },
        // ... and read a tree nested a million levels deep by recursion, beyond any thread's stack.
        { "section nested a million levels deep", WithPrivateSection (blob, nested, nested.getSize()), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rate->setValueNotifyingHost (0.3f);
        bypass->setValueNotifyingHost (0.0f);
        const auto hostState = builtplugin::AsVst3HostState (c.state);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        testloop::DrainMessages();
        EXPECT_FLOAT_EQ (rate->getValue(), 0.6f);
        EXPECT_EQ (bypass->getValue() >= 0.5f, c.bypassed);
    }

    plugin->releaseResources();
}

// What a VST3 host passes on when the user types a value into a parameter's field where the decimal
// separator is a comma: typed by hand, or copied from the text the host showed.
TEST (PluginHostingVst3, ValuesTypedWithADecimalCommaAreTakenAsTyped)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto plugin = load (formats, builds[0], "VST3");
    ASSERT_NE (plugin, nullptr);

    const struct { const char* parameter; const char* typed; float value; } cases[] = {
        { "LFO1:Rate", "0,5", 0.5f },
        { "LFO1:Rate", " 0,25 ", 0.25f },
        { "LFO1:Rate", "0.75", 0.75f },
        { "LFO1:Rate", "1,0", 1.0f },
        { "EG2:Attack", "2,5e-1", 0.25f },
        { "LFO1:RatioDenum", "2,5", 1.5f / 63.0f },
        { "LFO1:Rate", "0.5,3", 0.5f }, // with a full stop, a comma is no decimal separator
    };

    for (const auto& c : cases)
    {
        auto* parameter = testhost::FindHostParameter (*plugin, c.parameter);
        ASSERT_NE (parameter, nullptr) << c.parameter;
        EXPECT_FLOAT_EQ (parameter->getValueForText (c.typed), c.value) << c.parameter << " typed " << c.typed;
    }

    // A host process whose C++ locale writes decimal commas shows the values with one; the shown
    // text typed back gives its value.
    struct DecimalComma : std::numpunct<char> { char do_decimal_point() const override { return ','; } };
    auto* rate = testhost::FindHostParameter (*plugin, "LFO1:Rate");
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new DecimalComma));
    const auto shown = rate->getText (0.25f, 100);
    const auto typedBack = rate->getValueForText (shown);
    std::locale::global (previous);
    EXPECT_EQ (shown, "0,25");
    EXPECT_FLOAT_EQ (typedBack, 0.25f);
}
// A VST3 host hands the plug-in its audio in buses of its own, which the wrapper lays out as the plug-in's
// channels at every block. For the builds with an audio input that allocated at every block.
TEST (PluginHostingVst3, BlocksWithAudioAllocateNothing)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    constexpr int blockSize = 256;
    juce::AudioPluginFormatManager formats;

    for (const auto& build : builds)
    {
        SCOPED_TRACE (build.name);
        juce::String error;
        auto plugin = builtplugin::Load (formats, pluginDir, "VST3", 48000.0, blockSize, error, build.product);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, blockSize);

        auto* processor = vst3host::Query<Steinberg::Vst::IAudioProcessor> (*plugin);
        ASSERT_NE (processor, nullptr);

        // Every bus the host turned on, each channel with room of the host's.
        vst3host::HostBuses inputs (*plugin, true, blockSize), outputs (*plugin, false, blockSize);

        vst3host::EventList in, out;
        long allocations = 0;

        for (int block = 0; block < 24; ++block)
        {
            out.Clear();
            auto context = vst3host::Context (48000.0, true);
            auto data = vst3host::EventsOnlyCall (blockSize, in, out, context);
            data.numInputs = inputs.Count();
            data.inputs = inputs.Data();
            data.numOutputs = outputs.Count();
            data.outputs = outputs.Data();

            realtime::Guard guard;
            ASSERT_EQ (processor->process (data), Steinberg::kResultTrue);
            // The first blocks may size what stays for the session.
            if (block >= 4)
                allocations += guard.Get().allocations;
        }

        EXPECT_EQ (allocations, 0);

        processor->release();
        plugin->releaseResources();
        testloop::DrainMessages();
    }
}

} // namespace
