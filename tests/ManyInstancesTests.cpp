// Several instances of the plug-in in one process, as hosts have them: made, run and deleted on threads
// of their own while the message thread works, editors of two instances open at once, the built
// plug-ins loaded several times over. Meant to run under ThreadSanitizer; elsewhere it checks that
// every instance still works.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "StateTestPatch.h"
#include "TempHome.h"
#include "TestDisplay.h"
#include "TestHost.h"
#include "TestMouse.h"

#include "engine/CaldrinPlugin.h"
#include "engine/CustomSettingsFile.h"
#include "engine/MidiOutManager.h"
#include "ui/frame/OlvarinAudioProcessorEditor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Build = OlvarinAudioProcessor::Build;

constexpr Build builds[] = { Build::Instrument, Build::Effect, Build::MidiEffect };

const juce::File pluginDir { OLVARIN_PLUGIN_DIR };

// The stand-in sequencer's own saved state, as an instance of the given format saves it.
juce::String SequencerStateText (int wrapperType)
{
    CaldrinPlugin sequencer (wrapperType);
    sequencer.SetSearchFolderForTests (pluginDir.getChildFile (wrapperType == juce::AudioProcessor::wrapperType_LV2 ? "LV2" : "VST3"));
    sequencer.Prepare (48000.0, 256);
    sequencer.Load();

    if (! testloop::PumpUntil ([&] { return sequencer.IsLoaded(); }))
        return {};

    juce::MemoryBlock state;
    bool editorOpen = false;
    sequencer.GetHostedState (state, editorOpen);
    return state.toBase64Encoding();
}

// A saved patch of the plug-in with the sequencer's state in it.
juce::MemoryBlock PatchWithSequencer (const juce::String& sequencerState)
{
    testhost::Host source;
    auto xml = juce::AudioProcessor::getXmlFromBinary (statetest::Save (*source.processor).getData(), 1 << 20);
    auto* caldrin = xml->createNewChildElement ("Caldrin");
    caldrin->setAttribute ("CALDRA_EditorOpen", 0);
    caldrin->setAttribute ("CALDRA_State", sequencerState);
    return statetest::Envelope (*xml);
}

// An LV2 host may instantiate and clean up instances of one plug-in on threads of its own, several at
// once: the plug-in's LV2 wrapper makes each instance with the framework's initialiser (counting the
// instances that need the framework, setting it up for the first and tearing it down after the last)
// and the processor, and deletes both in the host's cleanup call. (The built LV2 plug-ins go through
// the same in tests/lv2host, where a hang or a crash shows; here ThreadSanitizer sees the count.)
TEST (ManyInstances, InstantiatedAndCleanedUpOnThreadsOfTheirOwnAsTheLv2WrapperDoes)
{
    testhome::TempHome home;

    struct Lv2Instance
    {
        juce::ScopedJuceInitialiser_GUI framework;
        testhost::Host host;
    };

    std::vector<std::thread> hostThreads;
    std::atomic<int> stateless { 0 };

    for (int t = 0; t < 4; ++t)
        hostThreads.emplace_back ([&]
        {
            for (int round = 0; round < 8; ++round)
            {
                auto instance = std::make_unique<Lv2Instance>();

                for (int block = 0; block < 4; ++block)
                    instance->host.Process (256);

                juce::MemoryBlock state;
                instance->host.processor->getStateInformation (state);

                if (state.isEmpty())
                    ++stateless;

                instance.reset();
            }
        });

    for (auto& thread : hostThreads)
        thread.join();

    // The framework is still there for this test program, which holds it for its whole run.
    EXPECT_NE (juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (stateless.load(), 0);
}

// Instances of the three builds made, restored, run, saved and deleted on four host threads at once,
// each reading the settings file as it is made, while the message thread opens and closes the editor
// of another instance.
TEST (ManyInstances, CreatedRunAndDeletedOnThreadsOfTheirOwn)
{
    testhome::TempHome home;
    WriteAudioCvEnabled (true);
    const bool switchBefore = audioCvOutputEnabled.load();

    juce::MemoryBlock edited;
    {
        testhost::Host source;
        statetest::EditEverything (*source.processor);
        edited = statetest::Save (*source.processor);
    }

    std::atomic<int> workersLeft { 4 };
    std::atomic<int> badInstances { 0 };
    std::vector<std::thread> workers;

    for (int w = 0; w < 4; ++w)
    {
        workers.emplace_back ([&, w]
        {
            for (int round = 0; round < 6; ++round)
            {
                testhost::Host host (builds[(w + round) % 3], 48000.0, 256);
                host.processor->setStateInformation (edited.getData(), (int) edited.getSize());
                host.processor->midiOutManager->SelectHost();

                for (int block = 0; block < 20; ++block)
                    host.Process (256);

                juce::MemoryBlock saved;
                host.processor->getStateInformation (saved);

                if (saved.isEmpty())
                    ++badInstances;
            }

            --workersLeft;
        });
    }

    // Meanwhile the message thread opens and closes editors of an instance of its own.
    testhost::Host mine;
    mine.processor->SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);

    while (workersLeft.load() > 0)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (mine.processor->createEditorIfNeeded());
        testloop::PumpMessages (20);
        mine.Process (256);
        editor.reset();
        testloop::PumpMessages (5);
    }

    for (auto& worker : workers)
        worker.join();

    testloop::PumpMessages (50);
    EXPECT_EQ (badInstances.load(), 0);
    // Every instance set the process's audio CV switch from the file.
    EXPECT_TRUE (audioCvOutputEnabled.load());
    audioCvOutputEnabled = switchBefore;
}

// Two instances' editors open at once: one closes while the user drags the other's corner, in either
// order of opening; the dragged one keeps following the pointer and stores its own scale, and new
// windows (menus, message boxes) take a look that is still there.
TEST (ManyInstances, OneEditorClosesWhileTheOthersCornerIsDragged)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display";

    testhome::TempHome home;

    for (const bool draggedOpensFirst : { true, false })
    {
        testhost::Host dragged, closed (Build::Effect);

        for (auto* processor : { dragged.processor.get(), closed.processor.get() })
            processor->SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);

        std::unique_ptr<juce::AudioProcessorEditor> draggedEditor, closedEditor;

        if (draggedOpensFirst)
            draggedEditor.reset (dragged.processor->createEditorIfNeeded());

        closedEditor.reset (closed.processor->createEditorIfNeeded());

        if (! draggedOpensFirst)
            draggedEditor.reset (dragged.processor->createEditorIfNeeded());

        auto& editor = dynamic_cast<OlvarinAudioProcessorEditor&> (*draggedEditor);
        closedEditor->setTopLeftPosition (100, 100);
        closedEditor->addToDesktop (0);
        closedEditor->setVisible (true);

        auto mouse = std::make_unique<testmouse::PeerMouse> (editor);
        ASSERT_TRUE (mouse->IsReady());
        testloop::PumpMessages (50);

        const auto scale = editor.GetCurrentScale();
        const int widthBefore = editor.getWidth();
        const juce::Point<int> grip { (int) (834.0f * scale), (int) (712.0f * scale) };
        ASSERT_EQ (editor.getComponentAt (grip), editor.GetResizer());

        mouse->Move (grip);
        mouse->Press (grip);
        mouse->DragTo (grip.translated (20, 0));

        // Taken down between two moves of the drag. (The pointer here is synthetic: the display's own
        // events that a closing window brings would tell the framework that no button is held.)
        closedEditor.reset();

        for (int step = 3; step <= 6; ++step)
            mouse->DragTo (grip.translated (10 * step, 0));

        mouse->Release (grip.translated (60, 0));
        EXPECT_NEAR (editor.getWidth(), widthBefore + 60, 1);
        EXPECT_NEAR (ReadUiScale(), editor.GetCurrentScale(), 1e-6);

        // The look every new window takes is the open editor's.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor.getLookAndFeel());
        juce::AlertWindow alert ("t", "m", juce::MessageBoxIconType::NoIcon);
        alert.addButton ("OK", 1);
        alert.setSize (200, 100);
        auto image = alert.createComponentSnapshot (alert.getLocalBounds());
        EXPECT_TRUE (image.isValid());

        mouse.reset();
        draggedEditor.reset();
        testloop::PumpMessages (20);
    }
}

// Instances restored on host threads at once, each with a sequencer in its state: they all load the
// sequencer's bundle on the message thread at the same time, and some are deleted while theirs is
// still on its way.
TEST (ManyInstances, SequencersOfManyInstancesLoadAtOnce)
{
    testhome::TempHome home;

    for (const auto wrapperType : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        SCOPED_TRACE (wrapperType);
        const auto patch = PatchWithSequencer (SequencerStateText (wrapperType));
        const auto folder = pluginDir.getChildFile (wrapperType == juce::AudioProcessor::wrapperType_LV2 ? "LV2" : "VST3");

        std::atomic<int> workersLeft { 4 }, loadedSeen { 0 }, sequencerDropped { 0 };
        std::vector<std::thread> workers;

        for (int w = 0; w < 4; ++w)
        {
            workers.emplace_back ([&, w]
            {
                for (int round = 0; round < 3; ++round)
                {
                    // Made as the plug-in's wrapper of that format makes it.
                    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperType);
                    auto processor = std::make_unique<OlvarinAudioProcessor> (builds[(w + round) % 3]);
                    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
                    processor->caldrinHost->SetSearchFolderForTests (folder);
                    testhost::TestPlayHead playHead;
                    processor->setPlayHead (&playHead);
                    processor->prepareToPlay (48000.0, 256);
                    processor->setStateInformation (patch.getData(), (int) patch.getSize());

                    juce::AudioBuffer<float> audio (juce::jmax (1, processor->getTotalNumOutputChannels()), 256);
                    juce::MidiBuffer midi;
                    midi.ensureSize (1 << 16);

                    // Every other instance goes at once, its sequencer still on its way; the others run
                    // blocks until theirs has come and played a while (bounded against a hang).
                    const bool waits = (w + round) % 2 != 0;
                    const auto end = juce::Time::getMillisecondCounter() + 20000;
                    int blocksLoaded = 0;

                    while (waits && blocksLoaded < 50 && juce::Time::getMillisecondCounter() < end)
                    {
                        audio.clear();
                        midi.clear();
                        processor->processBlock (audio, midi);

                        if (processor->caldrinHost->IsLoaded() && ++blocksLoaded == 50)
                            ++loadedSeen;

                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    }

                    // Loaded or still on its way, the sequencer's part is in what the instance saves.
                    juce::MemoryBlock saved;
                    processor->getStateInformation (saved);
                    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

                    if (xml == nullptr || xml->getChildByName ("Caldrin") == nullptr)
                        ++sequencerDropped;

                    processor.reset();
                }

                --workersLeft;
            });
        }

        testloop::PumpUntil ([&] { return workersLeft.load() == 0; }, 60000);

        for (auto& worker : workers)
            worker.join();

        testloop::PumpMessages (100);
        // Half the instances waited for their sequencer, and each got it.
        EXPECT_EQ (loadedSeen.load(), 6);
        EXPECT_EQ (sequencerDropped.load(), 0);
    }
}

// The built plug-ins loaded as a host loads them: two instances of each build, so each binary serves
// two, all running blocks on threads of their own while editors of two of them open and close; then
// deleted in an order that leaves each binary's second instance for last.
class ManyHostedInstances : public ::testing::TestWithParam<const char*>
{
};

TEST_P (ManyHostedInstances, RunTogetherAndGoInAnyOrder)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const bool display = testdisplay::HasDisplay();
    testhome::TempHome home;
    juce::AudioPluginFormatManager formats;
    const char* products[] = { "Olvarin7391", "Olvarin7391Kesta", "Olvarin7391Vorn" };
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;

    for (int copy = 0; copy < 2; ++copy)
        for (const auto* product : products)
        {
            juce::String error;
            plugins.push_back (builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), GetParam(), 48000.0, 256, error, product));
            ASSERT_NE (plugins.back(), nullptr) << error;
        }

    std::atomic<bool> done { false };
    std::atomic<int> badBlocks { 0 };
    std::vector<testhost::TestPlayHead> playHeads (plugins.size());
    std::vector<std::thread> audio;

    for (size_t n = 0; n < plugins.size(); ++n)
    {
        plugins[n]->setPlayHead (&playHeads[n]);
        plugins[n]->prepareToPlay (48000.0, 256);
    }

    for (size_t n = 0; n < plugins.size(); ++n)
        audio.emplace_back ([&, n]
        {
            auto& plugin = *plugins[n];
            juce::AudioBuffer<float> buffer (juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 256);
            juce::MidiBuffer midi;

            while (! done.load())
            {
                buffer.clear();
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
                plugin.processBlock (buffer, midi);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            ++badBlocks;

                playHeads[n].ppq += 256 * 2.0 / 48000.0;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    for (int round = 0; round < (display ? 6 : 1); ++round)
    {
        // Two instances of one binary, or of two, with editors open at once; closed in turn.
        std::unique_ptr<juce::AudioProcessorEditor> first, second;

        if (display)
        {
            first.reset (plugins[0]->createEditorIfNeeded());
            second.reset (plugins[round % 2 == 0 ? 3 : 1]->createEditorIfNeeded());

            for (auto* editor : { first.get(), second.get() })
            {
                ASSERT_NE (editor, nullptr);
                editor->addToDesktop (0);
                editor->setVisible (true);
            }
        }

        // A state saved by one instance, restored into the other of the same binary.
        juce::MemoryBlock state;
        plugins[(size_t) (round % 3)]->getStateInformation (state);
        plugins[(size_t) (3 + round % 3)]->setStateInformation (state.getData(), (int) state.getSize());

        testloop::PumpMessages (100, testdisplay::IgnoreXErrors);
        testloop::DrainMessages (testdisplay::IgnoreXErrors);

        if (round % 2 == 0)
            first.reset();
        else
            second.reset();

        testdisplay::IgnoreXErrors();
        testloop::PumpMessages (50, testdisplay::IgnoreXErrors);
        testloop::DrainMessages (testdisplay::IgnoreXErrors);
        first.reset();
        second.reset();
        testdisplay::IgnoreXErrors();
    }

    done = true;

    for (auto& thread : audio)
        thread.join();

    EXPECT_EQ (badBlocks.load(), 0);

    // The first instance of each binary first, then the second ones, last the instrument's.
    for (int n : { 0, 1, 2, 5, 4, 3 })
    {
        juce::MemoryBlock state;
        plugins[(size_t) n]->getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);
        plugins[(size_t) n].reset();
        testloop::PumpMessages (20, testdisplay::IgnoreXErrors);
    }
}


// Host states as JUCE's hosting keeps them.
juce::MemoryBlock AsHostState (juce::AudioPluginInstance& plugin, const juce::String& format, const juce::MemoryBlock& pluginState)
{
    return format == "VST3" ? builtplugin::AsVst3HostState (pluginState) : builtplugin::AsLv2HostState (plugin, pluginState);
}

// Instances of the built plug-in restored with a sequencer in their state and deleted at once, or a
// little later, while the sequencer is on its way: the last one takes the binary with it (an LV2
// host unloads it), and a new instance loads it afresh.
TEST_P (ManyHostedInstances, DeletedWhileTheirSequencersLoad)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    testhome::TempHome home;
    const juce::String format = GetParam();
    const auto sequencerState = SequencerStateText (format == "LV2" ? juce::AudioProcessor::wrapperType_LV2
                                                                    : juce::AudioProcessor::wrapperType_VST3);
    ASSERT_TRUE (sequencerState.isNotEmpty());
    const auto patch = PatchWithSequencer (sequencerState);

    for (int delayMs : { 0, 1, 5, 20, 100, 0, 300 })
    {
        juce::AudioPluginFormatManager formats;
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;

        for (int n = 0; n < 3; ++n)
        {
            juce::String error;
            plugins.push_back (builtplugin::Load (formats, pluginDir, format, 48000.0, 256, error));
            ASSERT_NE (plugins.back(), nullptr) << error;
            plugins.back()->prepareToPlay (48000.0, 256);
        }

        for (auto& plugin : plugins)
        {
            const auto state = AsHostState (*plugin, format, patch);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));

        for (auto& plugin : plugins)
        {
            juce::MemoryBlock saved;
            plugin->getStateInformation (saved);
            plugin.reset();
        }
        testloop::PumpMessages (10);
    }
}

INSTANTIATE_TEST_SUITE_P (ManyInstances, ManyHostedInstances, ::testing::Values ("VST3", "LV2"));
} // namespace
