// A minimal plug-in host for the screenshot checks: loads the built instrument bundle (VST3 or LV2)
// through JUCE's plug-in hosting, runs blocks on an audio thread with the transport stopped, and shows
// the plug-in's editor in a window of its own at the screen's top-left corner. Once the editor has
// settled it prints "ready X Y W H" (the editor's place on the screen); tests/hosts/run-screenshots.sh
// then grabs the screen. It ends after the given number of seconds or when it is terminated.
//
//   olvarin_shot_host FORMAT PLUGIN_DIR [SECONDS]     (FORMAT: VST3 or LV2)
//
// Threads: the main thread is the message thread (editor, timers, the plug-in's run loop); one
// audio thread calls processBlock until the end.

#include "tests/BuiltPluginLoader.h"
#include "tests/MessageLoop.h"
#include "tests/TestDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
// Runs the message loop for a while. The plug-in's own copy of the framework installs and removes X
// error handlers as its windows come and go; every turn puts back ours, which ignores what a window
// manager would have handled.
void Pump (int milliseconds)
{
    testloop::PumpMessages (milliseconds, testdisplay::IgnoreXErrors);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s VST3|LV2 PLUGIN_DIR [SECONDS]\n", argv[0]);
        return 2;
    }

    const juce::String formatName (argv[1]);
    const juce::File pluginDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const int seconds = argc > 3 ? juce::jlimit (1, 600, juce::String (argv[3]).getIntValue()) : 60;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    constexpr int blockSize = 256;

    juce::AudioPluginFormatManager formats;
    juce::String error;
    auto plugin = builtplugin::Load (formats, pluginDir, formatName, 48000.0, blockSize, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load the %s bundle: %s\n", argv[1], error.toRawUTF8());
        return 1;
    }

    plugin->prepareToPlay (48000.0, blockSize);
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                         blockSize);
        juce::MidiBuffer midi;

        while (! done.load())
        {
            buffer.clear();
            midi.clear();
            plugin->processBlock (buffer, midi);
            // Roughly real time: the editor's scope then sees what it would see in a host.
            std::this_thread::sleep_for (std::chrono::microseconds (5333));
        }
    });

    {
        // Our display connection first, then our error handler, before the plug-in's window exists.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::fprintf (stderr, "no X display\n");
            done = true;
            audio.join();
            return 1;
        }

        testdisplay::IgnoreXErrors();
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::fprintf (stderr, "the plug-in made no editor\n");
            done = true;
            audio.join();
            return 1;
        }

        testdisplay::IgnoreXErrors();
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The plug-in tells the host its editor's size once attached; wait until it has held still
        // for a moment, then give the editor a few of its ticks to paint.
        const auto limit = juce::Time::getMillisecondCounter() + 20000;
        auto lastSize = editor->getBounds();
        auto stableSince = juce::Time::getMillisecondCounter();

        while (juce::Time::getMillisecondCounter() < limit)
        {
            Pump (50);

            if (editor->getBounds() != lastSize)
            {
                lastSize = editor->getBounds();
                stableSince = juce::Time::getMillisecondCounter();
            }
            else if (! lastSize.isEmpty() && juce::Time::getMillisecondCounter() - stableSince > 500)
            {
                break;
            }
        }

        // The plug-in's window may have painted while its host window was still being sized, and
        // without a window manager nothing keeps what was clipped away. Hiding and showing the host's
        // window again exposes the whole editor, which the plug-in then paints afresh.
        // JUCE's LV2 hosting embeds the plug-in's window in an inner window of its own that is not
        // always resized to it; a resize by the host and back sizes every window of the chain again.
        const auto settled = editor->getBounds();
        editor->setSize (settled.getWidth() + 1, settled.getHeight() + 1);
        Pump (300);
        editor->setSize (settled.getWidth(), settled.getHeight());
        Pump (300);
        editor->setVisible (false);
        Pump (200);
        editor->setVisible (true);
        Pump (1000);
        const auto onScreen = editor->getScreenBounds();
        std::printf ("ready %d %d %d %d\n", onScreen.getX(), onScreen.getY(), onScreen.getWidth(), onScreen.getHeight());
        std::fflush (stdout);

        Pump (seconds * 1000);
    }

    done = true;
    audio.join();
    plugin->releaseResources();
    return 0;
}
