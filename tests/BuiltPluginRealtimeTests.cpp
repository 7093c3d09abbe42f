// The built plug-ins on the audio thread while a host does what hosts do between and during blocks:
// switches its bypass, starts, stops, loops and retimes its transport or tells none, sends automation
// of several points (its first point long after the first block, too) and MIDI controllers as
// parameters, shrinks and grows its blocks, flushes parameters with blocks of no samples, hands over
// only the main buses, starts and stops an export, reads the state, sets parameters and opens the
// editor while blocks run; in MIDI and in audio CV output. Each run of blocks is on an audio thread of
// its own, as a host's pool hands a plug-in to another thread. No block after the first few may
// allocate. The VST3 is called through its IAudioProcessor as a host calls it; the LV2 through JUCE's
// LV2 hosting, which tells the transport in the time position atom and switches the enabled port.
// Test thread (the message thread) and one audio thread of the test's.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "RealtimeGuard.h"
#include "TempHome.h"
#include "TestDisplay.h"
#include "TestHost.h"
#include "Vst3HostSide.h"

#include "engine/CustomSettingsFile.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;

constexpr double sampleRate = 48000.0;
constexpr int maxBlock = 512;
constexpr int warmUpBlocks = 4;
constexpr int numBlocks = 40;

const char* const products[] = { "Olvarin7391", "Olvarin7391Kesta", "Olvarin7391Vorn" };

// What the host does at one block.
struct Block
{
    int numSamples = maxBlock;
    bool playing = true;
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double ppq = 0.0;
    bool looping = false;
    bool bypassed = false;
    int automationPoints = 0; // on each of the automated parameters
    bool withoutBuses = false; // a flush of parameters with no audio at all (VST3)
    bool offline = false; // an export rendering faster than real time (LV2's freewheeling port)
    bool withoutContext = false; // a host that tells no transport at all (VST3)
    bool mainBusesOnly = false; // a host that hands over only the main buses (VST3)
};

using Script = std::function<Block (int block, double ppqSoFar)>;

struct Behaviour
{
    const char* name;
    Script script;
};

const Behaviour behaviours[] = {
    { "plain playing blocks", [] (int, double ppq) { Block b; b.ppq = ppq; return b; } },
    { "transport started, stopped, looped back, retimed and remetred",
      [] (int n, double ppq)
      {
          Block b;
          b.playing = n % 7 < 5;
          b.ppq = n % 5 == 4 ? 0.0 : ppq; // a loop's jump back to its start
          b.looping = true;
          b.bpm = 60.0 + 20.0 * (n % 7);
          b.numerator = 3 + n % 5;
          b.denominator = n % 3 == 0 ? 8 : 4;
          return b;
      } },
    { "automation of several points in every block",
      [] (int n, double ppq) { Block b; b.ppq = ppq; b.automationPoints = 1 + n % 6; return b; } },
    // The first point of a session's automation reaching an audio thread that had none before.
    { "automation arriving after a while of blocks without",
      [] (int n, double ppq) { Block b; b.ppq = ppq; b.automationPoints = n >= 2 * warmUpBlocks ? 2 : 0; return b; } },
    { "bypass switched on and off by the host",
      [] (int n, double ppq) { Block b; b.ppq = ppq; b.bypassed = n % 4 >= 2; b.automationPoints = n % 2; return b; } },
    { "blocks shrinking and growing within the maximum",
      [] (int n, double ppq)
      {
          static const int lengths[] = { maxBlock, 1, 129, maxBlock - 1, 64, maxBlock, 2, 384 };
          Block b;
          b.ppq = ppq;
          b.numSamples = lengths[n % 8];
          return b;
      } },
    { "blocks of no samples flushing automation between full ones",
      [] (int n, double ppq)
      {
          Block b;
          b.ppq = ppq;
          b.numSamples = n % 2 == 0 ? 0 : maxBlock;
          b.withoutBuses = n % 4 == 2;
          b.automationPoints = n % 2 == 0 ? 1 : 0;
          return b;
      } },
    { "an export started and stopped while the transport plays",
      [] (int n, double ppq) { Block b; b.ppq = ppq; b.offline = n % 6 >= 3; b.automationPoints = n % 3 == 0 ? 1 : 0; return b; } },
    { "a host telling no transport in some blocks and only the main buses in others",
      [] (int n, double ppq) { Block b; b.ppq = ppq; b.withoutContext = n % 3 == 1; b.mainBusesOnly = n % 4 >= 2; return b; } },
};

// The output modes the blocks run in: MIDI controllers and audio CV, VCA 1 following an LFO and VCA 2
// an envelope.
struct OutputMode
{
    const char* name;
    int outMode;
};

const OutputMode outputModes[] = { { "MIDI controllers", 0 }, { "audio CV", 2 } };

juce::MemoryBlock PresetState (int outMode)
{
    const juce::String xml =
        "<QV_OV7391_PluginPreset Version=\"1.0\">"
        "<MidiOutput DeviceName=\"\" DeviceId=\"0\" Channel=\"1\" Outmode=\"" + juce::String (outMode) + "\" MsgRate=\"32\">"
        "<MidiTarget0 CCMSB=\"20\" CCLSB=\"-1\" Active=\"1\" Name=\"T\" RangeMinVal=\"0\" RangeMaxVal=\"127\"/>"
        "<MidiTarget1 CCMSB=\"21\" CCLSB=\"-1\" Active=\"1\" Name=\"U\" RangeMinVal=\"0\" RangeMaxVal=\"127\"/>"
        "</MidiOutput>"
        "<Parameter VCA1:InitalGain=\"0.25\" VCA1:SRCAmount1=\"1.0\" VCA1:OutputOn=\"1\" VCA2:OutputOn=\"1\"/>"
        "<Routing ROUTE7=\"13\" ROUTE10=\"1\"/>"
        "</QV_OV7391_PluginPreset>";
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), blob);
    return blob;
}

// The parameters a host automates: a spread over the plug-in's list, the bypass left out.
std::vector<juce::AudioProcessorParameter*> AutomatedParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> chosen;
    const auto& all = plugin.getParameters();

    for (int i = 0; i < all.size() && chosen.size() < 12; i += 9)
        if (all[i] != plugin.getBypassParameter())
            chosen.push_back (all[i]);

    return chosen;
}

// Runs the blocks of a script on a thread of its own while the test thread does what it is given
// (reads the state, sets parameters) and runs its messages; returns the allocations counted in the
// blocks after the first few. A block counts what the host's side does too (the test's VST3 host
// allocates nothing; JUCE's LV2 hosting nothing once prepared).
long RunBlocks (const std::function<void (int block)>& processOne, const std::function<void()>& meanwhile)
{
    std::atomic<bool> done { false };
    long allocations = 0;

    std::thread audio ([&]
                       {
                           for (int n = 0; n < numBlocks; ++n)
                           {
                               realtime::Guard guard;
                               processOne (n);

                               if (n >= warmUpBlocks)
                                   allocations += guard.Get().allocations;

                               std::this_thread::sleep_for (std::chrono::milliseconds (2));
                           }

                           done = true;
                       });

    while (! done.load())
    {
        if (meanwhile)
            meanwhile();

        testloop::PumpMessages (5, testdisplay::IgnoreXErrors);
    }

    audio.join();
    return allocations;
}

// What the test thread does meanwhile.
struct Meanwhile
{
    const char* name;
    bool readsState, opensEditor, setsParameters;
};

const Meanwhile meanwhiles[] = {
    { "nothing", false, false, false },
    { "the host reads the state", true, false, false },
    { "the editor is open", false, true, false },
    // A host's generic editor or control surface: values set on the host's side, reaching the
    // plug-in outside its blocks.
    { "the host sets parameters", false, false, true },
};

class BuiltPluginRealtime : public ::testing::TestWithParam<const char*>
{
};

TEST_P (BuiltPluginRealtime, NoBlockAllocatesWhateverTheHostDoes)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    const juce::String formatName = GetParam();
    const bool isVst3 = formatName == "VST3";
    const bool hasDisplay = testdisplay::HasDisplay();
    testhome::TempHome home;
    WriteAudioCvEnabled (true);
    juce::AudioPluginFormatManager formats;

    for (const char* product : products)
        for (const auto& mode : outputModes)
        {
            juce::String error;
            auto plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), formatName, sampleRate, maxBlock, error, product);
            ASSERT_NE (plugin, nullptr) << error;

            const auto preset = PresetState (mode.outMode);
            const auto state = isVst3 ? builtplugin::AsVst3HostState (preset) : builtplugin::AsLv2HostState (*plugin, preset);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            plugin->prepareToPlay (sampleRate, maxBlock);

            const auto automated = AutomatedParameters (*plugin);
            auto* const bypass = plugin->getBypassParameter();
            ASSERT_NE (bypass, nullptr) << "no bypass the host can switch";

            // The host's IDs, looked up before the blocks (JUCE's hosting makes a string of each).
            const auto idOf = [] (juce::AudioProcessorParameter* p)
            {
                auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
                return hosted != nullptr ? (Vst::ParamID) hosted->getParameterID().getLargeIntValue() : (Vst::ParamID) 0;
            };
            std::vector<Vst::ParamID> automatedIds;
            for (auto* p : automated)
                automatedIds.push_back (idOf (p));
            const auto bypassId = idOf (bypass);

            // The VST3 host's side: every bus on, each channel with room of the host's.
            Vst::IAudioProcessor* processor = isVst3 ? vst3host::Query<Vst::IAudioProcessor> (*plugin) : nullptr;
            ASSERT_TRUE (! isVst3 || processor != nullptr);
            vst3host::HostBuses inputs (*plugin, true, maxBlock), outputs (*plugin, false, maxBlock);

            // The LV2 host's side: JUCE's hosting, its transport from a play head.
            testhost::TestPlayHead playHead;
            plugin->setPlayHead (&playHead);
            juce::AudioBuffer<float> audio (juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), maxBlock);
            juce::MidiBuffer midi;
            midi.ensureSize (1 << 16);

            for (const auto& behaviour : behaviours)
                for (const auto& meanwhile : meanwhiles)
                {
                    SCOPED_TRACE (juce::String (product) + ", " + mode.name + ", " + behaviour.name + ", meanwhile " + meanwhile.name);

                    vst3host::EventList in, out;
                    vst3host::ParameterChanges changes, outChanges;
                    double ppq = 0.0;
                    int notesOut = 0, blocksRun = 0;
                    std::unique_ptr<juce::AudioProcessorEditor> editor;

                    if (meanwhile.opensEditor)
                    {
                        if (! hasDisplay)
                            continue;

                        // The plug-in's copy of the framework puts back X's default error handler as its
                        // windows come and go; ours, which ignores what a window manager would handle, is
                        // put back at every turn.
                        testdisplay::IgnoreXErrors();
                        editor.reset (plugin->createEditorIfNeeded());
                        ASSERT_NE (editor, nullptr);
                        editor->setTopLeftPosition (20, 20);
                        editor->addToDesktop (0);
                        editor->setVisible (true);
                        testloop::PumpMessages (50, testdisplay::IgnoreXErrors);
                    }

                    const auto processOne = [&] (int n)
                    {
                        const auto b = behaviour.script (n, ppq);
                        const int length = b.numSamples;

                        if (isVst3)
                        {
                            in.Clear();
                            out.Clear();
                            changes.Clear();

                            if (length > 0)
                            {
                                Vst::Event note {};
                                note.type = Vst::Event::kNoteOnEvent;
                                note.noteOn = { 0, (int16) (60 + n % 5), 0.0f, 0.8f, 0, -1 };
                                in.Add (note);
                                note.type = Vst::Event::kNoteOffEvent;
                                note.sampleOffset = length - 1;
                                note.noteOff = { 0, (int16) (60 + n % 5), 0.0f, -1, 0.0f };
                                in.Add (note);
                            }

                            for (const auto id : automatedIds)
                                for (int point = 0; point < b.automationPoints; ++point)
                                    changes.Add (id, juce::jmax (0, length - 1) * point / juce::jmax (1, b.automationPoints),
                                                 (double) ((n + point) % 10) / 10.0);

                            // MIDI controllers of channel 1 as the plug-in's MIDI mapping names them.
                            for (const Vst::ParamID controller : { 1u, 7u, 74u })
                                for (int point = 0; point < b.automationPoints; ++point)
                                    changes.Add (0x6d636d00 + controller, juce::jmax (0, length - 1) * point / juce::jmax (1, b.automationPoints),
                                                 (double) ((n + point) % 8) / 8.0);

                            changes.Add (bypassId, 0, b.bypassed ? 1.0 : 0.0);

                            auto context = vst3host::Context (sampleRate, b.playing);
                            context.tempo = b.bpm;
                            context.timeSigNumerator = b.numerator;
                            context.timeSigDenominator = b.denominator;
                            context.projectTimeMusic = b.ppq;
                            context.projectTimeSamples = (int64) (b.ppq * sampleRate * 60.0 / b.bpm);
                            context.barPositionMusic = std::floor (b.ppq / b.numerator) * b.numerator;
                            context.state |= Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kBarPositionValid;

                            if (b.looping)
                            {
                                context.state |= Vst::ProcessContext::kCycleActive | Vst::ProcessContext::kCycleValid;
                                context.cycleStartMusic = 0.0;
                                context.cycleEndMusic = 16.0;
                            }

                            auto data = vst3host::EventsOnlyCall (length, in, out, context);
                            data.processMode = b.offline ? Vst::kOffline : Vst::kRealtime;

                            if (b.withoutContext)
                                data.processContext = nullptr;
                            data.inputParameterChanges = &changes;
                            outChanges.Clear();
                            data.outputParameterChanges = &outChanges;

                            if (! b.withoutBuses)
                            {
                                data.numInputs = b.mainBusesOnly ? juce::jmin (inputs.Count(), 1) : inputs.Count();
                                data.inputs = inputs.Data();
                                data.numOutputs = b.mainBusesOnly ? juce::jmin (outputs.Count(), 1) : outputs.Count();
                                data.outputs = outputs.Data();
                            }

                            if (processor->process (data) == kResultTrue)
                                ++blocksRun;

                            for (int e = 0; e < out.Size(); ++e)
                                notesOut += out[e].type == Vst::Event::kNoteOnEvent ? 1 : 0;
                        }
                        else
                        {
                            playHead.playing = b.playing;
                            playHead.bpm = b.bpm;
                            playHead.numerator = b.numerator;
                            playHead.denominator = b.denominator;
                            playHead.ppq = b.ppq;

                            // JUCE's hosting hands values set between blocks to the plug-in in the next one.
                            for (auto* p : automated)
                                if (b.automationPoints > 0)
                                    p->setValue ((float) ((n + b.automationPoints) % 10) / 10.0f);

                            bypass->setValue (b.bypassed ? 1.0f : 0.0f);

                            // The freewheeling port, as the host's engine sets it at an export's start and end.
                            if (plugin->isNonRealtime() != b.offline)
                                plugin->setNonRealtime (b.offline);

                            audio.setSize (audio.getNumChannels(), length, false, false, true);
                            audio.clear();
                            midi.clear();

                            if (length > 0)
                            {
                                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + n % 5, 0.8f), 0);
                                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + n % 5), length - 1);
                            }

                            plugin->processBlock (audio, midi);
                            ++blocksRun;

                            for (const auto metadata : midi)
                                notesOut += metadata.getMessage().isNoteOn() ? 1 : 0;
                        }

                        ppq = b.ppq + length * b.bpm / 60.0 / sampleRate;
                    };

                    juce::MemoryBlock saved;
                    int turn = 0;
                    const auto allocations = RunBlocks (processOne, [&]
                                                        {
                                                            if (meanwhile.readsState)
                                                                plugin->getStateInformation (saved);

                                                            if (meanwhile.setsParameters)
                                                                for (auto* p : automated)
                                                                    p->setValueNotifyingHost ((float) (++turn % 10) / 10.0f);
                                                        });

                    EXPECT_EQ (allocations, 0);
                    EXPECT_EQ (blocksRun, numBlocks);
                    // Notes pass through, bypassed or not (the bypass passes MIDI on as it stands).
                    EXPECT_GT (notesOut, 0) << "no note came through: the blocks did not run";

                    if (editor != nullptr)
                    {
                        testloop::DrainMessages (testdisplay::IgnoreXErrors);
                        editor.reset();
                        testdisplay::IgnoreXErrors();
                    }
                }

            if (processor != nullptr)
                processor->release();

            plugin->releaseResources();
            plugin.reset();
            testloop::DrainMessages (testdisplay::IgnoreXErrors);
        }
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPluginRealtime, ::testing::Values ("VST3", "LV2"));
} // namespace
