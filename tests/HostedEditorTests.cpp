// The built plug-in's editor as a host shows it: the instrument's VST3 and LV2 bundles loaded through
// JUCE's plug-in hosting, their editors opened in a desktop window and closed again a hundred times
// while another thread runs blocks and the host moves parameters.

#include "BuiltPluginLoader.h"
#include "TempHome.h"
#include "TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace juce
{
// JUCE's own step of the Linux message loop; modal loops are off, so the test turns it by hand.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void PumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        builtplugin::IgnoreXErrors();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

// Runs the message loop until done() holds or the limit passes (a bound against a hang, not a timing).
template <typename Predicate>
bool PumpUntil (Predicate done, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // The plug-in's own copy of the framework installs and removes X error handlers as its
        // windows come and go; keep ours, which ignores what a window manager would have handled.
        builtplugin::IgnoreXErrors();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

// Dispatches every message already queued (bounded, against a loop that keeps posting).
void DrainMessages()
{
    builtplugin::IgnoreXErrors();

    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

juce::AudioProcessorParameter* FindParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;

    return nullptr;
}

class HostedEditor : public ::testing::TestWithParam<const char*>
{
protected:
    testhome::TempHome home;
};

TEST_P (HostedEditor, OpensAndClosesAHundredTimesWhileBlocksRun)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "a hosted editor needs an X server (run under xvfb-run)";

    constexpr int blockSize = 256;
    juce::AudioPluginFormatManager formats;
    juce::String error;
    auto plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), GetParam(), 48000.0, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;

    auto* rate = FindParameter (*plugin, "LFO1:Rate");
    ASSERT_NE (rate, nullptr);

    testhost::TestPlayHead playHead;
    plugin->setPlayHead (&playHead);
    plugin->prepareToPlay (48000.0, blockSize);

    std::atomic<bool> done { false };
    std::atomic<long> blocks { 0 };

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
            if (n % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 3);
            if (n % 8 == 4)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 5);
            plugin->processBlock (buffer, midi);
            ++blocks;
        }
    });

    int shownAtDesignSize = 0;

    for (int round = 0; round < 100; ++round)
    {
        builtplugin::IgnoreXErrors();
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;

        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The plug-in's own editor reports its size to the host's window once it is attached; a few
        // of its 40 ms ticks then run while the host moves a knob.
        const bool attached = PumpUntil ([&] { return editor->getWidth() == 840 && editor->getHeight() == 718; },
                                         round == 0 ? 10000 : 3000);
        shownAtDesignSize += attached ? 1 : 0;
        rate->setValueNotifyingHost ((float) (round % 10) / 10.0f);
        PumpMessages (round % 20 == 0 ? 90 : 1);

        // JUCE 7.0.5's XEmbedComponent (the host side of the embedded window) answers the plug-in
        // window's own resize with an asynchronous call that captures it without a guard: closing
        // the editor while that call is queued would run it on a deleted object. A host's message
        // loop has run what is queued before the user's click that closes the editor; so does this.
        DrainMessages();
        editor.reset();
        builtplugin::IgnoreXErrors();
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    while (blocks.load() < 20)
        std::this_thread::yield();

    done = true;
    audio.join();

    EXPECT_EQ (shownAtDesignSize, 100) << "the hosted editor did not come up at 840 x 718 every time";

    // The instance is whole afterwards: it still answers with its state.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values ("VST3", "LV2"));
} // namespace
