// Host parameter changes as hosts send them: inside a block, at a sample offset, several to a queue,
// with MIDI beside them. A VST3 host sends its automation as queues of points with sample offsets and
// its MIDI controllers as parameters too; an LV2 host sends patch:Set messages in the block's sequence;
// the Standalone app and JUCE's own hosting set values between blocks. Every way lands the same: a
// block takes the last value a host gave a parameter in it, from its first sample on, the value kept to
// the parameter's range, while MIDI controllers keep their own samples. Changes made between blocks
// then play the same whatever the host's block sizes and whichever way the patch is walked.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "TempHome.h"
#include "TestHost.h"
#include "Vst3HostSide.h"
#include "tests/BusyPatch.h"

#include "engine/CustomSettingsFile.h"

#include <cstring>
#include <vector>

namespace
{
using namespace Steinberg;

constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 512;

// The built VST3 of the instrument build, driven through its IAudioProcessor with every bus on: VCA 1
// puts out its value as audio CV (2 x value - 1) at every sample, its SRC 1 input routed from the
// source given (its amount 1), its initial gain 0.25.
class Vst3Rig
{
public:
    explicit Vst3Rig (int src1Source)
    {
        WriteAudioCvEnabled (true);
        juce::String error;
        plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "VST3", sampleRate, maxBlock, error);

        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return;
        }

        plugin->prepareToPlay (sampleRate, maxBlock);
        const juce::String xml =
            "<QV_OV7391_PluginPreset Version=\"1.0\">"
            "<MidiOutput DeviceName=\"\" DeviceId=\"0\" Channel=\"1\" Outmode=\"2\" MsgRate=\"32\">"
            "<MidiTarget0 CCMSB=\"20\" CCLSB=\"-1\" Active=\"1\" Name=\"T\" RangeMinVal=\"0\" RangeMaxVal=\"127\"/>"
            "</MidiOutput>"
            "<MidiInputs midiInput_CC1=\"1\" midiInput_CC2=\"2\"/>"
            "<Parameter VCA1:InitalGain=\"0.25\" VCA1:SRCAmount1=\"1.0\" VCA1:SRCAmount2=\"0.0\" VCA1:OutputOn=\"1\"/>"
            "<Routing ROUTE7=\"" + juce::String (src1Source) + "\"/>"
            "</QV_OV7391_PluginPreset>";
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
        const auto state = builtplugin::AsVst3HostState (blob);
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        processor = vst3host::Query<Vst::IAudioProcessor> (*plugin);

        if (processor == nullptr)
            ADD_FAILURE() << "no IAudioProcessor";
    }

    ~Vst3Rig()
    {
        if (processor != nullptr)
            processor->release();

        if (plugin != nullptr)
            plugin->releaseResources();

        plugin.reset();
        testloop::DrainMessages();
    }

    bool IsOpen() const { return processor != nullptr; }

    // The host's ID of a parameter of the plug-in.
    Vst::ParamID IdOf (const juce::String& name)
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (testhost::FindHostParameter (*plugin, name)))
            return (Vst::ParamID) hosted->getParameterID().getLargeIntValue();

        ADD_FAILURE() << "no parameter " << name;
        return 0;
    }

    // The value of a parameter in the state the host saves now.
    double SavedValue (const juce::String& name)
    {
        juce::MemoryBlock saved, blob;
        plugin->getStateInformation (saved);
        const auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        const auto* component = document != nullptr ? document->getChildByName ("IComponent") : nullptr;

        if (component == nullptr || ! blob.fromBase64Encoding (component->getAllSubText()))
            return -1.0;

        const auto state = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        const auto* parameters = state != nullptr ? state->getChildByName ("Parameter") : nullptr;
        return parameters != nullptr ? parameters->getDoubleAttribute (name, -1.0) : -1.0;
    }

    // One process call as hosts make it, the transport playing or stopped; returns VCA 1's values.
    std::vector<float> Process (int numSamples, vst3host::ParameterChanges* changes = nullptr,
                                vst3host::EventList* in = nullptr, vst3host::EventList* out = nullptr,
                                bool playing = false)
    {
        // The main input shares the main output's channels; the VCA buses follow.
        std::vector<std::vector<float>> data (10, std::vector<float> ((size_t) juce::jmax (1, numSamples)));
        std::vector<float*> channels;
        for (auto& channel : data)
            channels.push_back (channel.data());

        Vst::AudioBusBuffers input {}, outputs[5] {};
        input.numChannels = 2;
        input.channelBuffers32 = channels.data();
        for (int bus = 0; bus < 5; ++bus)
        {
            outputs[bus].numChannels = 2;
            outputs[bus].channelBuffers32 = channels.data() + 2 * bus;
        }

        auto context = vst3host::Context (sampleRate, playing);

        Vst::ProcessData process {};
        process.processMode = Vst::kRealtime;
        process.symbolicSampleSize = Vst::kSample32;
        process.numSamples = numSamples;
        process.numInputs = 1;
        process.numOutputs = 5;
        process.inputs = &input;
        process.outputs = outputs;
        process.inputParameterChanges = changes;
        process.inputEvents = in;
        process.outputEvents = out;
        process.processContext = &context;
        EXPECT_EQ (processor->process (process), kResultTrue);

        data[2].resize ((size_t) numSamples);
        return data[2];
    }

private:
    testhome::TempHome home;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Vst::IAudioProcessor* processor = nullptr;
};

// The samples of a stretch whose audio CV is not VCA 1 at the given value.
int Mismatches (const std::vector<float>& cv, int from, int to, float vcaValue)
{
    int count = 0;
    for (int i = from; i < to; ++i)
        count += cv[(size_t) i] != 2.0f * vcaValue - 1.0f ? 1 : 0;
    return count;
}
} // namespace

TEST (HostAutomation, Vst3QueuesTakeEffectWithTheirLastValueFromTheBlocksFirstSample)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    Vst3Rig rig (0);
    ASSERT_TRUE (rig.IsOpen());
    const auto gain = rig.IdOf ("VCA1:InitalGain");
    // Not parameters of the plug-in: an ID of no parameter, and one in the range JUCE gives MIDI
    // controllers of channels past the sixteenth.
    const Vst::ParamID unknownIds[] = { gain + 1, 0x6d636d00 + 16 * 130 + 5 };

    using Points = vst3host::ParameterChanges::Points;
    struct Case
    {
        const char* what;
        Points points;         // of VCA1:InitalGain
        bool unknownQueues;    // queues of IDs the plug-in does not have, a point at 3 of each
        float expected;        // the gain of the whole block
    };

    std::vector<Case> cases {
        { "one point at 300", { { 300, 0.75 } }, false, 0.75f },
        { "a ramp of three points", { { 0, 0.1 }, { 100, 0.4 }, { 300, 0.9 } }, false, 0.9f },
        { "below the range", { { 10, -1.0 } }, false, 0.0f },
        { "above the range", { { 10, 2.0 } }, false, 1.0f },
        { "an offset past the block", { { 9999, 0.6 } }, false, 0.6f },
        { "a queue without points", {}, false, 0.25f },
        { "only parameters the plug-in does not have", {}, true, 0.25f },
        { "beside parameters the plug-in does not have", { { 200, 0.5 } }, true, 0.5f },
    };

    Points many;
    for (int k = 0; k < 100000; ++k)
        many.emplace_back (k * maxBlock / 100000, (double) (k % 100) / 100.0);
    cases.push_back ({ "100000 points", many, false, 0.99f });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        vst3host::ParameterChanges reset;
        reset.Add (gain, { { 0, 0.25 } });
        rig.Process (maxBlock, &reset);

        // Room for the largest case's points.
        vst3host::ParameterChanges changes (4, 100000);
        if (! c.points.empty() || ! c.unknownQueues)
            changes.Add (gain, c.points);
        if (c.unknownQueues)
            for (auto id : unknownIds)
                changes.Add (id, { { 3, 0.8 } });

        EXPECT_EQ (Mismatches (rig.Process (maxBlock, &changes), 0, maxBlock, c.expected), 0);
        EXPECT_FLOAT_EQ ((float) rig.SavedValue ("VCA1:InitalGain"), c.expected) << "the state saved after it";
        EXPECT_EQ (Mismatches (rig.Process (maxBlock), 0, maxBlock, c.expected), 0) << "the block after it";
    }

    // A change at sample 300 lands at 0 in a block of 512, and at 300 where the host splits the block
    // there; one that comes with a call of no samples (a host flushing its changes) lands with the next.
    {
        vst3host::ParameterChanges reset, change;
        reset.Add (gain, { { 0, 0.25 } });
        change.Add (gain, { { 0, 0.75 } });
        rig.Process (maxBlock, &reset);
        EXPECT_EQ (Mismatches (rig.Process (300), 0, 300, 0.25f), 0);
        EXPECT_EQ (Mismatches (rig.Process (212, &change), 0, 212, 0.75f), 0);

        vst3host::ParameterChanges flush;
        flush.Add (gain, { { 0, 0.5 } });
        rig.Process (0, &flush);
        EXPECT_EQ (Mismatches (rig.Process (maxBlock), 0, maxBlock, 0.5f), 0);
    }
}

// VST3 hosts send MIDI controllers as parameters (the plug-in maps each controller of each channel to
// one); they reach the patch at their own samples, and go on to the host there as controllers.
TEST (HostAutomation, Vst3ControllersSentAsParametersKeepTheirSamples)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    // VCA 1's SRC 1 follows the value of controller 1.
    Vst3Rig rig (22);
    ASSERT_TRUE (rig.IsOpen());
    // Controller 1 of channel 1, as the plug-in's MIDI mapping names it.
    const Vst::ParamID controller1 = 0x6d636d00 + 1;

    rig.Process (maxBlock, nullptr, nullptr, nullptr, true);

    vst3host::ParameterChanges changes;
    changes.Add (controller1, { { 100, 64.0 / 127.0 }, { 300, 1.0 } });
    vst3host::EventList in, out;
    Vst::Event note {};
    note.type = Vst::Event::kNoteOnEvent;
    note.sampleOffset = 300;
    note.noteOn.pitch = 60;
    note.noteOn.velocity = 0.8f;
    in.Add (note);

    const auto cv = rig.Process (maxBlock, &changes, &in, &out, true);
    EXPECT_EQ (Mismatches (cv, 0, 100, 0.25f), 0);
    EXPECT_EQ (Mismatches (cv, 100, 300, 0.25f + 64.0f / 127.0f), 0);
    EXPECT_EQ (Mismatches (cv, 300, maxBlock, 1.25f), 0);

    // What passed through: the two controllers at their samples, the note after the controller at 300.
    ASSERT_EQ (out.Size(), 3);
    EXPECT_EQ (out[0].type, Vst::Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ (out[0].sampleOffset, 100);
    EXPECT_EQ (out[0].midiCCOut.value, 64);
    EXPECT_EQ (out[1].type, Vst::Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ (out[1].sampleOffset, 300);
    EXPECT_EQ (out[1].midiCCOut.value, 127);
    EXPECT_EQ (out[2].type, Vst::Event::kNoteOnEvent);
    EXPECT_EQ (out[2].sampleOffset, 300);
}

namespace
{
// The busy patch's output over blocks of random lengths, host parameters (every one the modules read)
// changed to random values before some, notes at random samples, the transport stopping now and then.
// With split, each block is played as random pieces with the changes before the first: the changes land
// at the same samples.
struct Played
{
    std::vector<juce::int64> midi; // position, then the bytes, message by message
    std::vector<float> audio;      // sample by sample, every channel

    bool operator== (const Played& o) const
    {
        return midi == o.midi && audio.size() == o.audio.size()
            && std::memcmp (audio.data(), o.audio.data(), audio.size() * sizeof (float)) == 0;
    }
};

Played PlayAutomated (busypatch::Mode mode, juce::int64 seed, bool split, bool sampleBySample)
{
    testhost::Host host (OlvarinAudioProcessor::Build::Instrument, busypatch::sampleRate, 700);
    auto& processor = *host.processor;
    busypatch::Build (processor, mode);
    processor.midiOutManager->SetMsgRate (500);
    processor.WalkSampleBySample (sampleBySample);

    // Up to the crossfader's: the waveform editor's and the view switches change no output.
    juce::Array<juce::AudioProcessorParameter*> automated;
    for (auto* parameter : processor.getParameters())
        if (! parameter->getName (100).startsWith ("Wave") && ! parameter->getName (100).startsWith ("View"))
            automated.add (parameter);

    juce::Random random (seed), pieces (seed + 1000);
    Played out;
    juce::int64 position = 0;

    for (int block = 0; block < 120; ++block)
    {
        for (int n = random.nextInt (3); --n >= 0;)
            automated[random.nextInt (automated.size())]->setValue (random.nextInt (4) == 0 ? (float) random.nextInt (2)
                                                                                            : random.nextFloat());

        const int size = 1 + random.nextInt (700);
        host.playHead.playing = block % 37 != 20;
        std::vector<testhost::MidiEvent> events;

        for (int n = random.nextInt (3); --n >= 0;)
        {
            const int at = random.nextInt (size);
            events.push_back ({ at, random.nextBool() ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) (1 + random.nextInt (127)))
                                                      : juce::MidiMessage::noteOff (1, 60) });
        }

        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });

        for (int done = 0; done < size;)
        {
            const int piece = split ? juce::jmin (size - done, 1 + pieces.nextInt (size)) : size;
            std::vector<testhost::MidiEvent> inPiece;
            for (const auto& e : events)
                if (e.sample >= done && e.sample < done + piece)
                    inPiece.push_back ({ e.sample - done, e.message });

            for (const auto m : host.Process (piece, inPiece))
            {
                out.midi.push_back (position + done + m.samplePosition);
                out.midi.insert (out.midi.end(), m.data, m.data + m.numBytes);
            }

            for (int i = 0; i < piece; ++i)
                for (int channel = 0; channel < host.audio.getNumChannels(); ++channel)
                    out.audio.push_back (host.audio.getSample (channel, i));

            done += piece;
        }

        position += size;
    }

    audioCvOutputEnabled = false;
    return out;
}
} // namespace

TEST (HostAutomation, ChangesBetweenBlocksPlayAlikeWhateverTheBlocksAndTheWalk)
{
    for (int c = 0; c < 10; ++c)
    {
        const auto mode = (busypatch::Mode) (c % 5);
        SCOPED_TRACE (testing::Message() << "case " << c << ", mode " << (int) mode);
        const auto reference = PlayAutomated (mode, c + 1, false, true);
        EXPECT_FALSE (reference.midi.empty() && mode != busypatch::Mode::AudioCv);
        EXPECT_TRUE (PlayAutomated (mode, c + 1, false, false) == reference) << "module by module";
        EXPECT_TRUE (PlayAutomated (mode, c + 1, true, false) == reference) << "in pieces, module by module";
        EXPECT_TRUE (PlayAutomated (mode, c + 1, true, true) == reference) << "in pieces, sample by sample";
    }
}
