// SysEx between the built VST3 and its host, as the host itself sees it: the data events the plug-in
// hands over and takes in. A host takes a SysEx data event as the whole message, F0 and F7 included,
// and sends one so; JUCE's own VST3 hosting cannot show this, since it reads back whatever its wrapper
// writes.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "RealtimeGuard.h"
#include "Vst3HostSide.h"

#include <vector>

namespace
{
using namespace Steinberg;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Target 1 sends "f0 41 10 <value> f7" (or the template given) as VCA1 follows a fast LFO.
juce::MemoryBlock SysExPatch (const juce::String& sysExTemplate = "f0 41 10 xx f7")
{
    const juce::String xml =
        "<QV_OV7391_PluginPreset Version=\"1.0\">"
        "<MidiOutput DeviceName=\"MIDI2HOST\" DeviceId=\"0\" Channel=\"1\" Outmode=\"1\" MsgRate=\"500\">"
        "<MidiTarget0 CCMSB=\"20\" CCLSB=\"-1\" SysEx=\"" + sysExTemplate + "\" Active=\"1\" Name=\"T\" RangeMinVal=\"0\" RangeMaxVal=\"127\"/>"
        "</MidiOutput>"
        "<Parameter LFO1:Mode=\"0\" LFO1:Rate=\"1.0\" VCA1:InitalGain=\"0.5\" VCA1:SRCAmount1=\"0.5\" VCA1:OutputOn=\"1\"/>"
        "<Routing ROUTE7=\"11\"/>"
        "</QV_OV7391_PluginPreset>";

    juce::MemoryBlock patch;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), patch);
    return builtplugin::AsVst3HostState (patch);
}

// The built MIDI effect's VST3, prepared, playing SysExPatch (template); null with the error told.
std::unique_ptr<juce::AudioPluginInstance> LoadWithSysExPatch (juce::AudioPluginFormatManager& formats, juce::String& error,
                                                               const juce::String& sysExTemplate = "f0 41 10 xx f7")
{
    auto plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "VST3", sampleRate, blockSize, error,
                                     "Olvarin7391Vorn");

    if (plugin != nullptr)
    {
        plugin->prepareToPlay (sampleRate, blockSize);
        const auto state = SysExPatch (sysExTemplate);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    return plugin;
}

TEST (Vst3SysEx, TheHostGetsAndGivesWholeMessages)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    juce::AudioPluginFormatManager formats;
    juce::String error;
    auto plugin = LoadWithSysExPatch (formats, error);
    ASSERT_NE (plugin, nullptr) << error;

    auto* processor = vst3host::Query<Vst::IAudioProcessor> (*plugin);
    ASSERT_NE (processor, nullptr);

    // The identity request a librarian sends, passed on by the plug-in as it came.
    const std::vector<uint8> request { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    vst3host::EventList in, out;
    int fromPatch = 0;
    bool requestPassedOn = false;

    for (int block = 0; block < 20; ++block)
    {
        in.Clear();
        out.Clear();

        if (block == 1)
            in.AddSysEx (request, 10);

        auto context = vst3host::Context (sampleRate, true);
        context.state |= Vst::ProcessContext::kProjectTimeMusicValid;
        context.projectTimeSamples = (int64) block * blockSize;
        context.projectTimeMusic = (double) block * blockSize / 24000.0;

        auto data = vst3host::EventsOnlyCall (blockSize, in, out, context);
        ASSERT_EQ (processor->process (data), kResultTrue);

        for (const auto& bytes : out.SysEx())
        {
            if (bytes == request)
            {
                requestPassedOn = true;
                continue;
            }

            ++fromPatch;
            ASSERT_EQ (bytes.size(), 5u) << "block " << block;
            EXPECT_EQ (bytes.front(), 0xf0);
            EXPECT_EQ (bytes[1], 0x41);
            EXPECT_EQ (bytes[2], 0x10);
            EXPECT_EQ (bytes.back(), 0xf7);
        }
    }

    EXPECT_GT (fromPatch, 20);
    EXPECT_TRUE (requestPassedOn) << "the host's SysEx did not come back as it was sent";

    processor->release();
    plugin->releaseResources();
    testloop::DrainMessages();
}

// In the SysEx output mode, with SysEx coming in from the host as well, a block allocates nothing on the
// audio thread: messages longer than 8 bytes go over both ways without the framework's MidiMessage,
// which allocated for every one (about 30 a second and target at the default rate).
TEST (Vst3SysEx, LongMessagesGoBothWaysWithoutAllocating)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    juce::AudioPluginFormatManager formats;
    juce::String error;
    auto plugin = LoadWithSysExPatch (formats, error, "f0 41 10 #s 40 00 xx ## f7");
    ASSERT_NE (plugin, nullptr) << error;

    auto* processor = vst3host::Query<Vst::IAudioProcessor> (*plugin);
    ASSERT_NE (processor, nullptr);

    // A parameter dump request of 11 bytes, as an editor or librarian sends one.
    const std::vector<uint8> request { 0xf0, 0x41, 0x10, 0x42, 0x11, 0x40, 0x00, 0x00, 0x00, 0x01, 0xf7 };
    vst3host::EventList in, out;
    long allocations = 0;

    for (int block = 0; block < 40; ++block)
    {
        in.Clear();
        out.Clear();

        in.AddSysEx (request, block % blockSize);

        auto context = vst3host::Context (sampleRate, true);

        auto data = vst3host::EventsOnlyCall (blockSize, in, out, context);

        realtime::Guard guard;
        ASSERT_EQ (processor->process (data), kResultTrue);
        // The first blocks may size what stays for the session.
        if (block >= 4)
            allocations += guard.Get().allocations;
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_FALSE (out.SysEx().empty()) << "the last block sent no SysEx: the patch makes none";

    processor->release();
    plugin->releaseResources();
    testloop::DrainMessages();
}
} // namespace
