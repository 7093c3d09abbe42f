// SysEx between the built VST3 and its host, as the host itself sees it: the data events the plug-in
// hands over and takes in. A host takes a SysEx data event as the whole message, F0 and F7 included,
// and sends one so; JUCE's own VST3 hosting cannot show this, since it reads back whatever its wrapper
// writes.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "RealtimeGuard.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace
{
using namespace Steinberg;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// A host's event list: what is added is copied, data events with their bytes.
class HostEventList : public Vst::IEventList
{
public:
    void AddSysEx (std::vector<uint8> bytes, int32 sampleOffset)
    {
        Vst::Event e {};
        e.type = Vst::Event::kDataEvent;
        e.sampleOffset = sampleOffset;
        e.data.type = Vst::DataEvent::kMidiSysEx;
        e.data.size = (uint32) bytes.size();
        addEvent (e, bytes);
    }

    // The bytes of every SysEx data event, in order.
    std::vector<std::vector<uint8>> SysEx() const
    {
        std::vector<std::vector<uint8>> found;

        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].type == Vst::Event::kDataEvent && events[i].data.type == Vst::DataEvent::kMidiSysEx)
                found.push_back (data[i]);

        return found;
    }

    void Clear() { events.clear(); data.clear(); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IEventList::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= (int32) events.size())
            return kInvalidArgument;

        e = events[(size_t) index];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        std::vector<uint8> bytes;

        if (e.type == Vst::Event::kDataEvent && e.data.bytes != nullptr)
            bytes.assign (e.data.bytes, e.data.bytes + e.data.size);

        addEvent (e, std::move (bytes));
        return kResultOk;
    }

private:
    void addEvent (Vst::Event e, std::vector<uint8> bytes)
    {
        data.push_back (std::move (bytes));
        events.push_back (e);
        // The bytes live here as long as the event (a deque keeps them in place as it grows).
        if (e.type == Vst::Event::kDataEvent)
            events.back().data.bytes = data.back().data();
    }

    std::deque<Vst::Event> events;
    std::deque<std::vector<uint8>> data;
};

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

TEST (Vst3SysEx, TheHostGetsAndGivesWholeMessages)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    juce::AudioPluginFormatManager formats;
    juce::String error;
    auto plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "VST3", sampleRate, blockSize, error,
                                     "Olvarin7391Vorn");
    ASSERT_NE (plugin, nullptr) << error;

    plugin->prepareToPlay (sampleRate, blockSize);
    const auto state = SysExPatch();
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (visitor.component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);

    // The identity request a librarian sends, passed on by the plug-in as it came.
    const std::vector<uint8> request { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    HostEventList in, out;
    int fromPatch = 0;
    bool requestPassedOn = false;

    for (int block = 0; block < 20; ++block)
    {
        in.Clear();
        out.Clear();

        if (block == 1)
            in.AddSysEx (request, 10);

        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
                        | Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTimeSigValid;
        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        context.projectTimeSamples = (int64) block * blockSize;
        context.projectTimeMusic = (double) block * blockSize / 24000.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.inputEvents = &in;
        data.outputEvents = &out;
        data.processContext = &context;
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
// A host's event list that takes what it is given into room of its own, allocating nothing while the
// plug-in processes (what allocates on the audio thread is then the plug-in's).
class FixedHostEventList : public Vst::IEventList
{
public:
    void Clear() { count = 0; used = 0; }
    int NumSysEx() const { return sysExCount; }

    tresult PLUGIN_API queryInterface (const TUID, void** object) override { *object = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getEventCount() override { return count; }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= count)
            return kInvalidArgument;

        e = events[(size_t) index];
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        if (count == (int32) events.size())
            return kOutOfMemory;

        auto& stored = events[(size_t) count++];
        stored = e;

        if (e.type == Vst::Event::kDataEvent)
        {
            if (e.data.bytes == nullptr || used + e.data.size > bytes.size())
                return kOutOfMemory;

            std::memcpy (bytes.data() + used, e.data.bytes, e.data.size);
            stored.data.bytes = bytes.data() + used;
            used += e.data.size;
            ++sysExCount;
        }

        return kResultOk;
    }

private:
    std::array<Vst::Event, 512> events {};
    std::array<uint8, 1 << 16> bytes {};
    int32 count = 0;
    size_t used = 0;
    int sysExCount = 0;
};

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
    auto plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "VST3", sampleRate, blockSize, error,
                                     "Olvarin7391Vorn");
    ASSERT_NE (plugin, nullptr) << error;

    plugin->prepareToPlay (sampleRate, blockSize);
    const auto state = SysExPatch ("f0 41 10 #s 40 00 xx ## f7");
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (visitor.component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);

    // A parameter dump request of 11 bytes, as an editor or librarian sends one.
    std::array<uint8, 11> request { 0xf0, 0x41, 0x10, 0x42, 0x11, 0x40, 0x00, 0x00, 0x00, 0x01, 0xf7 };
    FixedHostEventList in, out;
    long allocations = 0;

    for (int block = 0; block < 40; ++block)
    {
        in.Clear();
        out.Clear();

        Vst::Event e {};
        e.type = Vst::Event::kDataEvent;
        e.sampleOffset = block % blockSize;
        e.data.type = Vst::DataEvent::kMidiSysEx;
        e.data.size = (uint32) request.size();
        e.data.bytes = request.data();
        in.addEvent (e);

        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.inputEvents = &in;
        data.outputEvents = &out;
        data.processContext = &context;

        realtime::Guard guard;
        ASSERT_EQ (processor->process (data), kResultTrue);
        // The first blocks may size what stays for the session.
        if (block >= 4)
            allocations += guard.Get().allocations;
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (out.NumSysEx(), 0) << "the last block sent no SysEx: the patch makes none";

    processor->release();
    plugin->releaseResources();
    testloop::DrainMessages();
}
} // namespace
