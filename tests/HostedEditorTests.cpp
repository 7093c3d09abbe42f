// The built plug-in's editor as a host shows it: the instrument's VST3 and LV2 bundles loaded through
// JUCE's plug-in hosting, their editors opened in a desktop window and closed again a hundred times
// while another thread runs blocks and the host moves parameters.

#include "BuiltPluginLoader.h"
#include "MessageLoop.h"
#include "TestDisplay.h"
#include "TempHome.h"
#include "TestHost.h"

#include "engine/CustomSettingsFile.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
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
        testdisplay::IgnoreXErrors();
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;

        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The plug-in's own editor reports its size to the host's window once it is attached; a few
        // of its 40 ms ticks then run while the host moves a knob. The plug-in's own copy of the
        // framework installs and removes X error handlers as its windows come and go; every turn of the
        // loop puts back ours, which ignores what a window manager would have handled.
        const bool attached = testloop::PumpUntil ([&] { return editor->getWidth() == 840 && editor->getHeight() == 718; },
                                                   round == 0 ? 10000 : 3000, testdisplay::IgnoreXErrors);
        shownAtDesignSize += attached ? 1 : 0;
        rate->setValueNotifyingHost ((float) (round % 10) / 10.0f);
        testloop::PumpMessages (round % 20 == 0 ? 90 : 1, testdisplay::IgnoreXErrors);

        // JUCE 7.0.5's XEmbedComponent (the host side of the embedded window) answers the plug-in
        // window's own resize with an asynchronous call that captures it without a guard: closing
        // the editor while that call is queued would run it on a deleted object. A host's message
        // loop has run what is queued before the user's click that closes the editor; so does this.
        testloop::DrainMessages (testdisplay::IgnoreXErrors);
        editor.reset();
        testdisplay::IgnoreXErrors();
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

// A VST3 host asks the view which size it may take before it resizes the plug-in's window (a window
// edge dragged, a window maximised); the editor shows one design at one scale, so the answer keeps
// its proportions and lies within what the host offered. JUCE's hosting takes that answer as the
// editor's size, as the hosts do.
TEST (HostedEditorSize, AVst3HostsResizeKeepsTheDesignsProportions)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "a hosted editor needs an X server (run under xvfb-run)";

    testhome::TempHome home;
    juce::AudioPluginFormatManager formats;
    juce::String error;
    auto plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "VST3", 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    testdisplay::IgnoreXErrors();
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (testloop::PumpUntil ([&] { return editor->getWidth() == 840 && editor->getHeight() == 718; },
                                      10000, testdisplay::IgnoreXErrors));

    // Offered sizes, each within the test display, and the size the view answers with: the largest of
    // the design's proportions inside the offer.
    struct Offer { int width, height, expectedWidth, expectedHeight; };
    const Offer offers[] = { { 1200, 718, 840, 718 },     // only wider
                             { 840, 1000, 840, 718 },     // only taller
                             { 1053, 1000, 1053, 900 },   // wider and taller, wider in proportion
                             { 630, 538, 630, 538 } };    // the design's proportions, smaller

    for (const auto& offer : offers)
    {
        editor->setSize (offer.width, offer.height);
        testloop::PumpMessages (5, testdisplay::IgnoreXErrors);
        EXPECT_NEAR (editor->getWidth(), offer.expectedWidth, 1) << "offered " << offer.width << " x " << offer.height;
        EXPECT_NEAR (editor->getHeight(), offer.expectedHeight, 1) << "offered " << offer.width << " x " << offer.height;
    }

    testloop::DrainMessages (testdisplay::IgnoreXErrors);
    editor.reset();
    testdisplay::IgnoreXErrors();
}

// A VST3 host on a high-density display scales the plug-in's view by its content scale factor, on top
// of the scale the user chose with the corner resizer (stored for every instance). A stored scale
// chosen where the host scaled nothing (another host, the LV2 or Standalone build) filled the screen
// there; scaled again by the host it must still fit the screen, its corner within reach, without the
// stored choice changing for the next host that scales nothing.
TEST (HostedEditorSize, AHostsContentScaleKeepsTheEditorOnTheScreen)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr)
        GTEST_SKIP() << "a hosted editor needs an X server (run under xvfb-run)";

    testhome::TempHome home;
    const auto storedScale = 1.25;
    GetSettingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (GetSettingsFile().replaceWithText ("<OV7391_CUSTOM_SETTINGS><UiScale Factor=\"" + juce::String (storedScale)
                                                    + "\"/></OV7391_CUSTOM_SETTINGS>"));

    juce::AudioPluginFormatManager formats;
    juce::String error;
    auto plugin = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "VST3", 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto screen = display->userArea;
    const auto designWidth = juce::roundToInt (840 * storedScale);
    ASSERT_LE (juce::roundToInt (718 * storedScale), screen.getHeight()) << "the test display is too small for this test";

    // Host scales, each set on an editor opened afresh, then changed while it is open.
    const float hostScales[] = { 1.25f, 1.5f, 2.0f };

    for (const auto hostScale : hostScales)
    {
        testdisplay::IgnoreXErrors();
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (testloop::PumpUntil ([&] { return editor->getWidth() == designWidth; }, 10000, testdisplay::IgnoreXErrors))
            << "the stored scale " << storedScale << " did not open at " << designWidth << " wide";

        for (const auto scale : { hostScale, 1.0f, hostScale, 1.0f })
        {
            editor->setScaleFactor (scale);
            testloop::PumpUntil ([&] { return editor->getWidth() <= screen.getWidth() && editor->getHeight() <= screen.getHeight(); },
                                 3000, testdisplay::IgnoreXErrors);
            testloop::PumpMessages (5, testdisplay::IgnoreXErrors);
            EXPECT_LE (editor->getWidth(), screen.getWidth()) << "host scale " << scale << " after " << hostScale;
            EXPECT_LE (editor->getHeight(), screen.getHeight()) << "host scale " << scale << " after " << hostScale;
            // Back at the host's scale 1 the user's own scale returns.
            if (scale == 1.0f)
                EXPECT_EQ (editor->getWidth(), designWidth) << "host scale 1 after " << hostScale;
            else
                EXPECT_GE (editor->getWidth(), screen.getWidth() / 2) << "host scale " << scale;
        }

        testloop::DrainMessages (testdisplay::IgnoreXErrors);
        editor.reset();
        testdisplay::IgnoreXErrors();

        const auto document = juce::parseXML (GetSettingsFile());
        ASSERT_NE (document, nullptr);
        const auto* child = document->getChildByName ("UiScale");
        ASSERT_NE (child, nullptr);
        EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("Factor"), storedScale) << "after host scale " << hostScale;
    }
}

// Hosts hand every VST3 editor they open the same run loop, which serves the editor's windows and its
// messages. With two instances' editors open, closing either leaves the other one live: asked for a
// new content scale by the host, it still fits itself to the screen, as it does when alone.
TEST (HostedEditorRunLoop, AnEditorStaysLiveWhenAnotherInstancesEditorCloses)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr)
        GTEST_SKIP() << "a hosted editor needs an X server (run under xvfb-run)";

    testhome::TempHome home;
    const auto screen = display->userArea;
    constexpr float hostScale = 2.0f;
    ASSERT_GT (juce::roundToInt (840 * hostScale), screen.getWidth()) << "the test display is too large for this test";

    // Which of the two editors the user closes: the one opened first, or the one opened last.
    for (const int closing : { 0, 1 })
    {
        juce::AudioPluginFormatManager formats;
        std::unique_ptr<juce::AudioPluginInstance> plugins[2];
        std::unique_ptr<juce::AudioProcessorEditor> editors[2];

        for (int i = 0; i < 2; ++i)
        {
            juce::String error;
            plugins[i] = builtplugin::Load (formats, juce::File (OLVARIN_PLUGIN_DIR), "VST3", 48000.0, 256, error);
            ASSERT_NE (plugins[i], nullptr) << error;

            testdisplay::IgnoreXErrors();
            editors[i].reset (plugins[i]->createEditorIfNeeded());
            ASSERT_NE (editors[i], nullptr);
            editors[i]->setTopLeftPosition (20 + 40 * i, 20);
            editors[i]->addToDesktop (0);
            editors[i]->setVisible (true);
            ASSERT_TRUE (testloop::PumpUntil ([&] { return editors[i]->getWidth() == 840 && editors[i]->getHeight() == 718; },
                                              10000, testdisplay::IgnoreXErrors));
        }

        testloop::DrainMessages (testdisplay::IgnoreXErrors);
        editors[closing].reset();
        testdisplay::IgnoreXErrors();

        auto& open = *editors[1 - closing];
        open.setScaleFactor (hostScale);
        EXPECT_TRUE (testloop::PumpUntil ([&] { return open.getWidth() <= screen.getWidth() && open.getHeight() <= screen.getHeight(); },
                                          5000, testdisplay::IgnoreXErrors))
            << "editor " << 1 - closing << " left " << open.getWidth() << " x " << open.getHeight()
            << " after editor " << closing << " closed";

        testloop::DrainMessages (testdisplay::IgnoreXErrors);
        editors[1 - closing].reset();
        testdisplay::IgnoreXErrors();
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditor, ::testing::Values ("VST3", "LV2"));
} // namespace
