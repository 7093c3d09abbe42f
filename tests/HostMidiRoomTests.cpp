// What a host can take of one block's MIDI out, with the built plug-ins loaded through JUCE's hosting:
// an LV2 host hands an output sequence of the capacity the plug-in asks for (JUCE's hosting, like jalv,
// gives exactly that), and JUCE's VST3 wrapper passes at most 2048 events of a block. At the largest
// blocks, with every target busy at the highest message rate, a block's messages do not all fit. Then
// no message may come out torn, and none may be lost for good: a receiver must not be left at a value
// the patch has moved on from.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "RealtimeGuard.h"
#include "TestHost.h"
#include "Vst3HostSide.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace
{
const juce::File pluginDir (OLVARIN_PLUGIN_DIR);

constexpr double sampleRate = 48000.0;
constexpr int samplesPerBeat = 24000;        // 120 BPM
constexpr int msgRate = 500;                 // the highest rate offered
constexpr int samplesPerTick = 96;           // 48000 / 500
constexpr int referenceBlock = 512;          // small enough that every block's messages fit anywhere
constexpr int patchChannelStatus = 0xb2;     // controllers on channel 3

enum class Output { controller14, nrpn14, sysEx };

// The longest SysEx body a template may give (32 bytes): "41 10", the target's own byte, 27 filler
// bytes, the value and a checksum.
juce::String SysExTemplateOf (int target)
{
    juce::String text ("f0 41 10 #s " + juce::String::toHexString (target + 1).paddedLeft ('0', 2));

    for (int k = 0; k < 27; ++k)
        text << " 01";

    return text + " xx ## f7";
}
constexpr int sysExLength = 34;
constexpr int sysExValueIndex = 31;

// Targets 0 to 2 follow a 20 Hz saw over their whole range and change at every tick; target 3 follows a
// slow saw over 0..130 (0..127 for SysEx), so it changes every few ticks and holds its value between.
juce::String PatchXml (Output output)
{
    juce::String targets;

    for (int t = 0; t < 4; ++t)
    {
        const int rangeMax = t == 3 ? (output == Output::sysEx ? 127 : 130) : (output == Output::sysEx ? 127 : 16383);
        targets << "<MidiTarget" << t << " CCMSB=\"" << (20 + t) << "\""
                << " CCLSB=\"" << (output == Output::controller14 ? 52 + t : -1) << "\""
                << (output == Output::nrpn14 ? " EventType=\"4\"" : "")
                << " SysEx=\"" << (output == Output::sysEx ? SysExTemplateOf (t) : juce::String()) << "\""
                << " Active=\"1\" Name=\"T" << t << "\" RangeMinVal=\"0\" RangeMaxVal=\"" << rangeMax << "\"/>";
    }

    return "<QV_OV7391_PluginPreset Version=\"1.0\">"
           "<MidiOutput DeviceName=\"MIDI2HOST\" DeviceId=\"0\" Channel=\"3\" Outmode=\""
           + juce::String (output == Output::sysEx ? 1 : 0) + "\" MsgRate=\"" + juce::String (msgRate) + "\">"
           + targets + "</MidiOutput>"
           "<Parameter LFO1:Mode=\"0\" LFO1:Rate=\"1.0\" LFO1:Waveform=\"0.23529411764705882\""
           " LFO2:Mode=\"0\" LFO2:Rate=\"0.061\" LFO2:Waveform=\"0.23529411764705882\""
           " VCA1:InitalGain=\"0.5\" VCA1:SRCAmount1=\"0.5\" VCA1:OutputOn=\"1\""
           " VCA2:InitalGain=\"0.5\" VCA2:SRCAmount1=\"0.5\" VCA2:OutputOn=\"1\""
           " VCA3:InitalGain=\"0.5\" VCA3:SRCAmount1=\"0.5\" VCA3:OutputOn=\"1\""
           " VCA4:InitalGain=\"0.5\" VCA4:SRCAmount1=\"0.5\" VCA4:OutputOn=\"1\"/>"
           "<Routing ROUTE7=\"11\" ROUTE10=\"11\" ROUTE13=\"11\" ROUTE16=\"13\"/>"
           "</QV_OV7391_PluginPreset>";
}

struct Message
{
    long long sample;
    std::vector<juce::uint8> bytes;
};

// The notes a host sends in with the block from start: with notesEvery > 0, a key goes down at every
// notesEvery-th sample and up again half way to the next (channel 1, which the patch does not send on).
// None in the first block, which brings an LV2 host a message for every parameter of the restored patch
// as well.
std::vector<Message> NotesIn (long long start, int blockSize, int notesEvery)
{
    std::vector<Message> notes;

    for (long long s = start; start > 0 && notesEvery > 0 && s < start + blockSize; ++s)
    {
        const auto key = (juce::uint8) (36 + (s / notesEvery) % 48);

        if (s % notesEvery == 0)
            notes.push_back ({ s, { 0x90, key, 100 } });
        else if (s % notesEvery == notesEvery / 2)
            notes.push_back ({ s, { 0x80, key, 0 } });
    }

    return notes;
}

bool IsNote (const Message& m) { return m.bytes.size() == 3 && (m.bytes[0] == 0x90 || m.bytes[0] == 0x80); }

// The Vorn build loaded in formatName, prepared for blocks of blockSize with playHead (if any), holding
// PatchXml (output); null, with a failure, if it did not load. The patch is restored once the host has
// prepared: JUCE's LV2 hosting starts the plug-in afresh from its own saved state as it prepares, and
// the NRPN choice exists only in a restored patch, never a saved one.
std::unique_ptr<juce::AudioPluginInstance> LoadWithPatch (juce::AudioPluginFormatManager& formats, const juce::String& formatName,
                                                         Output output, int blockSize, juce::AudioPlayHead* playHead = nullptr)
{
    juce::String error;
    auto plugin = builtplugin::Load (formats, pluginDir, formatName, sampleRate, blockSize, error, "Olvarin7391Vorn");

    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return nullptr;
    }

    plugin->setPlayHead (playHead);
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock patch;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (PatchXml (output)), patch);
    const auto hostState = formatName == "VST3" ? builtplugin::AsVst3HostState (patch)
                                                : builtplugin::AsLv2HostState (*plugin, patch);
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
    return plugin;
}

// Runs the built plug-in for numSamples in blocks of blockSize with the transport rolling (and notes in,
// see NotesIn); every message that comes out, at its sample from the start.
std::vector<Message> Render (const juce::String& formatName, Output output, int blockSize, long long numSamples,
                             int notesEvery = 0)
{
    juce::AudioPluginFormatManager formats;
    testhost::TestPlayHead playHead;
    auto plugin = LoadWithPatch (formats, formatName, output, blockSize, &playHead);

    if (plugin == nullptr)
        return {};

    std::vector<Message> messages;
    juce::AudioBuffer<float> audio (juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (long long start = 0; start < numSamples; start += blockSize)
    {
        playHead.ppq = (double) start / samplesPerBeat;
        audio.clear();
        midi.clear();

        for (const auto& note : NotesIn (start, blockSize, notesEvery))
            midi.addEvent (note.bytes.data(), (int) note.bytes.size(), (int) (note.sample - start));

        plugin->processBlock (audio, midi);

        for (const auto metadata : midi)
            messages.push_back ({ start + metadata.samplePosition,
                                  std::vector<juce::uint8> (metadata.data, metadata.data + metadata.numBytes) });
    }

    plugin->releaseResources();
    testloop::DrainMessages();
    return messages;
}

// What a receiver holds after the messages: each controller's value, each NRPN's two value bytes, each
// SysEx target's value. A message that is not one of the patch's, whole, is a fault of its own.
class Receiver
{
public:
    void Take (const std::vector<Message>& messages, size_t& next, long long upToSample)
    {
        for (; next < messages.size() && messages[next].sample <= upToSample; ++next)
            Take (messages, next);
    }

    const std::map<juce::String, int>& Values() const noexcept { return values; }

private:
    void Take (const std::vector<Message>& messages, size_t& index)
    {
        const auto& m = messages[index];
        const auto at = " at sample " + std::to_string (m.sample);

        if (! m.bytes.empty() && m.bytes.front() == 0xf0)
        {
            const bool whole = (int) m.bytes.size() == sysExLength && m.bytes.back() == 0xf7 && m.bytes[1] == 0x41
                               && m.bytes[2] == 0x10 && m.bytes[3] >= 1 && m.bytes[3] <= 4;
            ADD_FAILURE_IF (! whole, "a SysEx message of " + std::to_string (m.bytes.size()) + " bytes that is not the template's" + at);
            if (whole)
                values["SysEx " + juce::String (m.bytes[3])] = m.bytes[sysExValueIndex];
            return;
        }

        if (m.bytes.size() != 3 || m.bytes[0] != patchChannelStatus)
        {
            ADD_FAILURE_IF (true, "a message of " + std::to_string (m.bytes.size()) + " bytes that the patch does not send"
                                      + (m.bytes.empty() ? std::string() : " (status " + std::to_string (m.bytes[0]) + ")") + at);
            return;
        }

        if (m.bytes[1] == 98)
        {
            // An NRPN goes out as its number (98, 99) and its value (38, 6), four messages at one sample.
            const int numbers[] = { 98, 99, 38, 6 };
            bool whole = index + 3 < messages.size();

            for (int k = 1; whole && k < 4; ++k)
            {
                const auto& part = messages[index + (size_t) k];
                whole = part.sample == m.sample && part.bytes.size() == 3 && part.bytes[0] == patchChannelStatus
                     && part.bytes[1] == numbers[k];
            }

            ADD_FAILURE_IF (! whole, "an NRPN number without its value" + at);
            if (! whole)
                return;

            const int number = m.bytes[2] | (messages[index + 1].bytes[2] << 7);
            values["NRPN " + juce::String (number)] = messages[index + 2].bytes[2] | (messages[index + 3].bytes[2] << 7);
            index += 3;
            return;
        }

        values["CC " + juce::String (m.bytes[1])] = m.bytes[2];
    }

    static void ADD_FAILURE_IF (bool failed, const std::string& what)
    {
        if (failed)
            ADD_FAILURE() << what;
    }

    std::map<juce::String, int> values;
};

struct RoomCase
{
    const char* format;
    Output output;
    int blockSize;
    const char* what;
};

class HostMidiRoom : public ::testing::TestWithParam<RoomCase>
{
};

TEST_P (HostMidiRoom, AFullBlockTearsNoMessageAndLeavesNoReceiverBehind)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const auto& c = GetParam();
    SCOPED_TRACE (c.what);
    const long long numSamples = 12LL * c.blockSize;

    // The same patch in blocks small enough for everything to fit: the values a receiver must hold.
    const auto reference = Render (c.format, c.output, referenceBlock, numSamples);
    const auto busy = Render (c.format, c.output, c.blockSize, numSamples);
    ASSERT_FALSE (reference.empty());

    // Some of a busy block's messages may have to wait for the next block, but at its first tick every
    // value the patch has then must be with the receiver.
    Receiver expected, received;
    size_t nextExpected = 0, nextReceived = 0;
    int blocksBehind = 0;

    for (long long block = 1; block * c.blockSize < numSamples; ++block)
    {
        const long long firstTick = (block * c.blockSize + samplesPerTick - 1) / samplesPerTick * samplesPerTick;
        expected.Take (reference, nextExpected, firstTick);
        received.Take (busy, nextReceived, firstTick);

        if (received.Values() != expected.Values())
        {
            ++blocksBehind;

            for (const auto& [key, value] : expected.Values())
            {
                const auto found = received.Values().find (key);
                if (found == received.Values().end() || found->second != value)
                    ADD_FAILURE() << key << " held " << (found == received.Values().end() ? -1 : found->second)
                                  << " at sample " << firstTick << " where the patch had " << value;
            }
        }
    }

    received.Take (busy, nextReceived, numSamples);

    // Between those first ticks the busy blocks send what the small ones send, until a block's room is
    // used up (every target's messages here are of one size, so after the first that waits, none fits):
    // any other message there is one the patch never made, such as a torn one read from stale bytes.
    std::multimap<long long, std::vector<juce::uint8>> made;
    for (const auto& m : reference)
        made.emplace (m.sample, m.bytes);

    for (const auto& m : busy)
    {
        if (m.sample % c.blockSize < samplesPerTick)
            continue;

        auto [first, last] = made.equal_range (m.sample);
        const auto same = std::find_if (first, last, [&m] (const auto& entry) { return entry.second == m.bytes; });
        EXPECT_NE (same, last) << "a message of " << m.bytes.size() << " bytes at sample " << m.sample
                               << " that the patch did not make there";
        if (same != last)
            made.erase (same);
    }
    EXPECT_EQ (blocksBehind, 0);
    // Some busy block really was more than the host takes: otherwise this proves nothing.
    EXPECT_LT (busy.size(), reference.size()) << busy.size() << " messages in large blocks, " << reference.size() << " in small";
}

const RoomCase roomCases[] = {
    { "LV2", Output::controller14, 8192, "LV2, 14-bit controllers, 8192 samples" },
    { "LV2", Output::nrpn14, 4096, "LV2, 14-bit NRPNs, 4096 samples" },
    { "LV2", Output::sysEx, 8192, "LV2, SysEx of the longest template, 8192 samples" },
    { "VST3", Output::nrpn14, 16384, "VST3, 14-bit NRPNs, 16384 samples" },
    { "VST3", Output::controller14, 32768, "VST3, 14-bit controllers, 32768 samples" },
    { "VST3", Output::sysEx, 65536, "VST3, SysEx of the longest template, 65536 samples" },
};

INSTANTIATE_TEST_SUITE_P (Cases, HostMidiRoom, ::testing::ValuesIn (roomCases));

// The first block a host hands over may be the largest of the session, and it may be full: every target
// busy at the highest rate in blocks of 8192 samples makes 6 KB of 14-bit controllers or 14 KB of SysEx
// (before the host's limit of events cuts it). The plug-in's own buffer is sized for that when it is
// prepared; the buffer the VST3 wrapper passes the block's MIDI in must be too, or the wrapper grows it
// on the audio thread at the first such block.
TEST (HostMidiRoomVst3, AFullFirstBlockAllocatesNothing)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    constexpr int blockSize = 8192;

    for (const auto output : { Output::controller14, Output::nrpn14, Output::sysEx })
    {
        SCOPED_TRACE ((int) output);
        juce::AudioPluginFormatManager formats;
        auto plugin = LoadWithPatch (formats, "VST3", output, blockSize);
        ASSERT_NE (plugin, nullptr);

        auto* processor = vst3host::Query<Steinberg::Vst::IAudioProcessor> (*plugin);
        ASSERT_NE (processor, nullptr);

        auto in = std::make_unique<vst3host::EventList>();
        auto out = std::make_unique<vst3host::EventList>();
        long allocations = 0;
        int firstBlockEvents = 0;

        for (int block = 0; block < 3; ++block)
        {
            out->Clear();
            auto context = vst3host::Context (sampleRate, true);
            context.state |= Steinberg::Vst::ProcessContext::kProjectTimeMusicValid;
            context.projectTimeSamples = (Steinberg::int64) block * blockSize;
            context.projectTimeMusic = (double) block * blockSize / samplesPerBeat;
            auto data = vst3host::EventsOnlyCall (blockSize, *in, *out, context);

            realtime::Guard guard;
            ASSERT_EQ (processor->process (data), Steinberg::kResultTrue);
            allocations += guard.Get().allocations;

            if (block == 0)
                firstBlockEvents = out->Size();
        }

        EXPECT_EQ (allocations, 0);
        // More than the 3 KB the buffer held before: otherwise this proves nothing.
        EXPECT_GT (firstBlockEvents, 250);

        processor->release();
        plugin->releaseResources();
        testloop::DrainMessages();
    }
}

// A librarian's bulk dump passing through: one SysEx message nearly as large as the host's input
// sequence takes (15.6 KB, what the plug-in asks for and JUCE's hosting and jalv give), beside the busy
// patch's own SysEx. The LV2 wrapper's buffer for a block's MIDI held about 12 KB and grew on the audio
// thread for it.
TEST (HostMidiRoomLv2, ABulkDumpPassingThroughAllocatesNothing)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    constexpr int blockSize = 512;
    juce::AudioPluginFormatManager formats;
    testhost::TestPlayHead playHead;
    auto plugin = LoadWithPatch (formats, "LV2", Output::sysEx, blockSize, &playHead);
    ASSERT_NE (plugin, nullptr);

    std::vector<juce::uint8> dump (14000, 0x11);
    dump.front() = 0xf0;
    dump.back() = 0xf7;

    juce::AudioBuffer<float> audio (juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 17);
    long allocations = 0;
    bool dumpCameOut = false;

    for (int block = 0; block < 42; ++block)
    {
        // JUCE's hosting (the test's side) queues everything the plug-in sends for a plug-in window on
        // the message thread, in a buffer that grows until that thread has emptied it: the blocks before
        // the dump fill it past what the dump needs, and it is emptied before the dump comes.
        if (block == 40)
            testloop::PumpMessages (100);

        playHead.ppq = (double) block * blockSize / samplesPerBeat;
        audio.clear();
        midi.clear();

        if (block == 40)
            midi.addEvent (dump.data(), (int) dump.size(), 100);

        {
            realtime::Guard guard;
            plugin->processBlock (audio, midi);

            if (block >= 40)
                allocations += guard.Get().allocations;
        }

        for (const auto metadata : midi)
            dumpCameOut = dumpCameOut || (metadata.numBytes == (int) dump.size() && metadata.data[0] == 0xf0);
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (dumpCameOut) << "the dump did not pass through: this proves nothing";

    plugin->releaseResources();
    testloop::DrainMessages();
}

// What the host sends in passes through before anything the patch makes: with a dense stream of notes
// in, the patch's messages wait, and no note (least of all a key going up) is lost.
TEST (HostMidiRoomNotes, NotesPassingThroughAFullBlockAllComeOut)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const struct { const char* format; int blockSize; int notesEvery; } cases[] = {
        { "LV2", 4096, 16 },    // 512 notes a block: most of the sequence
        { "VST3", 8192, 8 },    // 2048 notes a block: all the wrapper passes on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        const long long numSamples = 6LL * c.blockSize;
        const auto out = Render (c.format, Output::nrpn14, c.blockSize, numSamples, c.notesEvery);

        std::vector<Message> notesIn, notesOut, generated;
        for (long long start = 0; start < numSamples; start += c.blockSize)
            for (auto& note : NotesIn (start, c.blockSize, c.notesEvery))
                notesIn.push_back (note);

        for (const auto& m : out)
            (IsNote (m) ? notesOut : generated).push_back (m);

        ASSERT_EQ (notesOut.size(), notesIn.size());
        for (size_t k = 0; k < notesIn.size(); ++k)
            EXPECT_TRUE (notesOut[k].sample == notesIn[k].sample && notesOut[k].bytes == notesIn[k].bytes)
                << "note " << k << " came out changed at sample " << notesOut[k].sample;

        // What the patch made in the room left is whole.
        Receiver received;
        size_t next = 0;
        received.Take (generated, next, numSamples);
    }
}
} // namespace
