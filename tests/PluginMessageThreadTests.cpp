// The built plug-in's own message thread, in a host that drives no event loop of its own (JUCE's VST3
// hosting here): it sleeps until it has something to do. That it still does what it is given shows in
// the tests that load a built plug-in with the sequencer beside it, which the plug-in creates on that
// thread. The LV2 builds are checked the same way in a lilv host (tests/lv2host): JUCE's LV2 hosting
// has a polling worker thread of its own that would hide the plug-in's.

#include "BuiltPluginLoader.h"
#include "TestHost.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace
{
const juce::File pluginDir (OLVARIN_PLUGIN_DIR);

// Voluntary context switches of every thread of this process so far: each is a thread going to sleep,
// so the count grows with every wake-up.
long long ProcessWakeUps()
{
    long long total = 0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream status (task.getChildFile ("status").getFullPathName().toStdString());

        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                total += std::stoll (line.substr (line.find (':') + 1));
    }

    return total;
}

std::unique_ptr<juce::AudioPluginInstance> LoadInstrument (juce::AudioPluginFormatManager& formats, const juce::String& formatName)
{
    juce::String error;
    return builtplugin::Load (formats, pluginDir, formatName, 48000.0, 256, error, "Olvarin7391", false);
}

class PluginMessageThread : public ::testing::TestWithParam<const char*>
{
};

TEST_P (PluginMessageThread, SleepsWhileThereIsNothingToDo)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no plug-in bundles";

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    auto plugin = LoadInstrument (formats, GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    // Let loading settle, then count for a second in which nothing asks the plug-in for anything. A
    // thread that polls every millisecond wakes about a thousand times; one that waits for events,
    // hardly at all. The bound is far from both, so that a busy machine cannot flip the answer.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto before = ProcessWakeUps();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto wakeUps = ProcessWakeUps() - before;
    EXPECT_LT (wakeUps, 200) << "threads of the process woke " << wakeUps << " times in an idle second";

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginMessageThread, ::testing::Values ("VST3"));
} // namespace
