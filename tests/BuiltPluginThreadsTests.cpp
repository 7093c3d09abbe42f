// The built plug-ins worked by a host from several threads at once: blocks run on an audio thread of
// their own (under the callback lock, as a host's player holds it) while the host's message thread
// saves and restores the state, sets and reads parameters, switches the bypass, opens, resizes and
// closes the editor or turns the editor's knobs with the mouse wheel, or while a thread of the host's
// own saves the state. The VST3 and the LV2 bundles are loaded through JUCE's hosting, which speaks to
// the VST3 edit controller and component as a host does and sends the LV2 build its parameters in the
// control port's messages. These sessions are for ThreadSanitizer (a build of it with the bundles shows a
// race in the plug-in's wrapper code); every build checks that the blocks ran and the notes came
// through, that the state saved meanwhile was whole and that the host heard the knobs turned.
// Test thread (the message thread), one audio thread and, in one session, a saving thread.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "TempHome.h"
#include "TestDisplay.h"
#include "TestHost.h"

#include "engine/PluginState.h"
#include "ui/frame/MainEditorPanel.h"
#include "ui/frame/OlvarinAudioProcessorEditor.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int turns = 24;

// What the host does beside the blocks.
enum class Work
{
    savesTheState,
    restoresStates,
    setsAndReadsParameters,
    switchesTheBypass,
    opensResizesAndClosesTheEditor,
    savesOnAThreadOfItsOwn,
    automatesWhileTheUserTurnsKnobs,
};

struct Session
{
    const char* name;
    Work work;
};

const Session sessions[] = {
    { "the host saves the state", Work::savesTheState },
    { "the host restores saved states", Work::restoresStates },
    { "the host sets and reads parameters", Work::setsAndReadsParameters },
    { "the host switches the bypass", Work::switchesTheBypass },
    { "the host opens, resizes and closes the editor", Work::opensResizesAndClosesTheEditor },
    { "a thread of the host's saves the state while the host sets parameters", Work::savesOnAThreadOfItsOwn },
    { "the host automates a parameter while the user turns knobs in the editor", Work::automatesWhileTheUserTurnsKnobs },
};

juce::AudioProcessorParameter* FindParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}

// Whether a state the host saved holds a whole patch of ours: for the VST3, the component's stream inside
// JUCE's hosting document; for the LV2, the string property inside the Turtle.
bool IsWholePatch (bool isVst3, const juce::MemoryBlock& saved)
{
    juce::MemoryBlock blob;

    if (isVst3)
    {
        if (auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
            blob.fromBase64Encoding (document->getChildElementAllSubText ("IComponent", {}));
    }
    else
    {
        const auto turtle = saved.toString();
        const int property = turtle.indexOf ("StateString");
        const int open = turtle.indexOfChar (property, '"');
        const int close = turtle.indexOfChar (open + 1, '"');

        if (property >= 0 && open >= 0 && close >= 0)
            blob.fromBase64Encoding (turtle.substring (open + 1, close));
    }

    auto document = PluginState::ParseBlob (blob.getData(), (int) blob.getSize());
    return document != nullptr && PluginState::IsApplicable (*document);
}

// The screen centres of the first knobs of the LFO and envelope panels in an editor at the top left
// given, shown at its design size: the layout of the editor made in this process, which the built
// plug-in's editor shares.
std::vector<juce::Point<int>> KnobCentresOnScreen (juce::Point<int> editorTopLeft)
{
    OlvarinAudioProcessor processor (OlvarinAudioProcessor::Build::Instrument);
    processor.SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<OlvarinAudioProcessorEditor*> (editor.get());
    std::vector<juce::Point<int>> centres;

    if (ours == nullptr)
        return centres;

    for (const auto* panel : { "lfoPanel1", "lfoPanel2", "egPanel1" })
        if (auto* child = ours->GetMainPanel()->findChildWithID (panel))
            for (auto* c : child->getChildren())
                if (auto* knob = dynamic_cast<juce::Slider*> (c); knob != nullptr && knob->isVisible())
                {
                    centres.push_back (editorTopLeft + ours->getLocalPoint (knob, knob->getLocalBounds().getCentre()));
                    break;
                }

    return centres;
}

bool HasXdotool()
{
    return std::system ("command -v xdotool > /dev/null 2>&1") == 0;
}

// The mouse wheel turned a notch over the point, as the X server sends it to the window there.
void WheelAt (juce::Point<int> screen, bool up)
{
    const auto command = "xdotool mousemove " + juce::String (screen.x) + " " + juce::String (screen.y) + " click "
                         + (up ? "4" : "5") + " > /dev/null 2>&1";
    std::system (command.toRawUTF8());
}

// Counts the values the host's parameters hear from the plug-in.
struct HostEar : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++heard; }
    void parameterGestureChanged (int, bool) override {}
    std::atomic<int> heard { 0 };
};

class BuiltPluginThreads : public ::testing::TestWithParam<const char*>
{
protected:
    testhome::TempHome home;
};

TEST_P (BuiltPluginThreads, BlocksRunWhileTheHostWorksThePluginFromOtherThreads)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const juce::String formatName = GetParam();
    const bool isVst3 = formatName == "VST3";
    const bool hasDisplay = testdisplay::HasDisplay();
    juce::AudioPluginFormatManager formats;

    juce::String error;
    auto plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), formatName, sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    testhost::TestPlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->prepareToPlay (sampleRate, blockSize);

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    std::vector<juce::AudioProcessorParameter*> hostSet;
    for (const auto* name : { "VCA1:InitalGain", "LFO1:Rate", "EG2:Attack", "XFADE1:OutGain" })
        if (auto* p = FindParameter (*plugin, name))
            hostSet.push_back (p);
    ASSERT_EQ (hostSet.size(), 4u);

    // Two states to restore in turn: as loaded, and with the parameters moved.
    juce::MemoryBlock states[2];
    plugin->getStateInformation (states[0]);
    for (auto* p : hostSet)
        p->setValue (0.7f);
    plugin->getStateInformation (states[1]);

    for (const auto& session : sessions)
    {
        SCOPED_TRACE (session.name);
        const bool needsEditor = session.work == Work::opensResizesAndClosesTheEditor
                                 || session.work == Work::automatesWhileTheUserTurnsKnobs;

        if (needsEditor && ! hasDisplay)
            continue;

        if (session.work == Work::automatesWhileTheUserTurnsKnobs && ! HasXdotool())
            continue;

        std::atomic<bool> done { false };
        std::atomic<long> blocks { 0 }, notesOut { 0 };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                             blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (1 << 14);

            for (long n = 0; ! done.load(); ++n)
            {
                buffer.clear();
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (int) (n % 5), 0.9f), 3);
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (int) (n % 5)), blockSize - 1);

                {
                    const juce::ScopedLock lock (plugin->getCallbackLock());
                    plugin->processBlock (buffer, midi);
                }

                for (const auto metadata : midi)
                    notesOut += metadata.getMessage().isNoteOn() ? 1 : 0;

                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        std::vector<juce::MemoryBlock> saved;
        std::vector<juce::MemoryBlock> savedElsewhere;
        std::thread saver;
        std::atomic<bool> saverDone { false };

        if (session.work == Work::savesOnAThreadOfItsOwn)
        {
            saver = std::thread ([&]
            {
                // VST3: the component's and controller's state as a host saves a preset; LV2: the
                // plug-in's state interface, which may be called beside its blocks.
                struct PresetOf : juce::ExtensionsVisitor
                {
                    void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
                    juce::MemoryBlock preset;
                };

                for (int n = 0; n < turns; ++n)
                {
                    if (isVst3)
                    {
                        PresetOf visitor;
                        plugin->getExtensions (visitor);
                        savedElsewhere.push_back (visitor.preset);
                    }
                    else
                    {
                        juce::MemoryBlock state;
                        plugin->getStateInformation (state);
                        savedElsewhere.push_back (state);
                    }

                    std::this_thread::sleep_for (std::chrono::milliseconds (3));
                }

                saverDone = true;
            });
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        const auto openEditor = [&]
        {
            testdisplay::IgnoreXErrors();
            editor.reset (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
            testloop::PumpUntil ([&] { return editor->getWidth() == 840 && editor->getHeight() == 718; }, 10000,
                                 testdisplay::IgnoreXErrors);
        };
        const auto closeEditor = [&]
        {
            testloop::DrainMessages (testdisplay::IgnoreXErrors);
            editor.reset();
            testdisplay::IgnoreXErrors();
        };

        std::vector<juce::Point<int>> knobs;
        HostEar ear;

        if (session.work == Work::automatesWhileTheUserTurnsKnobs)
        {
            openEditor();
            knobs = KnobCentresOnScreen (editor->getScreenPosition());
            ASSERT_FALSE (knobs.empty());

            for (auto* p : plugin->getParameters())
                if (p != hostSet.front())
                    p->addListener (&ear);
        }

        for (int turn = 0; turn < turns; ++turn)
        {
            switch (session.work)
            {
                case Work::savesTheState:
                    saved.emplace_back();
                    plugin->getStateInformation (saved.back());
                    break;

                case Work::restoresStates:
                {
                    const auto& state = states[turn % 2];
                    plugin->setStateInformation (state.getData(), (int) state.getSize());
                    break;
                }

                case Work::setsAndReadsParameters:
                case Work::savesOnAThreadOfItsOwn:
                    for (auto* p : hostSet)
                    {
                        p->setValueNotifyingHost ((float) (turn % 10) / 10.0f);
                        EXPECT_FALSE (p->getText (p->getValue(), 64).isEmpty());
                    }
                    break;

                case Work::switchesTheBypass:
                    bypass->setValueNotifyingHost (turn % 2 == 0 ? 1.0f : 0.0f);
                    break;

                case Work::opensResizesAndClosesTheEditor:
                    // Opened, resized at every turn (larger and smaller than designed), closed every sixth.
                    if (editor == nullptr)
                        openEditor();

                    editor->setSize (turn % 2 == 0 ? 1050 : 630, turn % 2 == 0 ? 898 : 539);

                    if (turn % 6 == 5)
                        closeEditor();
                    break;

                case Work::automatesWhileTheUserTurnsKnobs:
                    // A parameter the host automates, sent in the next block; a knob of another one
                    // turned by the user meanwhile.
                    hostSet.front()->setValue ((float) (turn % 10) / 10.0f);
                    WheelAt (knobs[(size_t) turn % knobs.size()], turn % 4 < 2);
                    break;
            }

            testloop::PumpMessages (5, testdisplay::IgnoreXErrors);
        }

        if (saver.joinable())
        {
            testloop::PumpUntil ([&] { return saverDone.load(); }, 60000, testdisplay::IgnoreXErrors);
            saver.join();
        }

        while (blocks.load() < 20)
            std::this_thread::yield();

        if (session.work == Work::automatesWhileTheUserTurnsKnobs)
        {
            // What the plug-in told about the user's knobs reaches the host's parameters in the blocks
            // after.
            testloop::PumpMessages (100, testdisplay::IgnoreXErrors);
            EXPECT_GT (ear.heard.load(), 0) << "the host heard nothing of the knobs the user turned";

            for (auto* p : plugin->getParameters())
                p->removeListener (&ear);
        }

        done = true;
        audio.join();

        if (editor != nullptr)
            closeEditor();

        EXPECT_GT (notesOut.load(), 0) << "no note came through: the blocks did not run";

        for (const auto& state : saved)
            EXPECT_TRUE (IsWholePatch (isVst3, state));

        for (const auto& state : savedElsewhere)
            EXPECT_GT (state.getSize(), 0u);

        // The instance is whole afterwards.
        juce::MemoryBlock last;
        plugin->getStateInformation (last);
        EXPECT_TRUE (IsWholePatch (isVst3, last));
    }

    plugin->releaseResources();
    plugin.reset();
    testloop::DrainMessages (testdisplay::IgnoreXErrors);
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPluginThreads, ::testing::Values ("VST3", "LV2"));
} // namespace
