// The built Standalone app as a musician runs it: started on the test's X display with a home folder
// of its own, changed with real clicks, then ended. The app keeps the patch for its next start in
// "~/.config/<name>.settings" (filterState).

#include "TempHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
const juce::File standaloneDir = juce::File (OLVARIN_PLUGIN_DIR).getChildFile ("Standalone");

// xdotool's output, or an empty text when it failed.
juce::String XdoTool (const juce::StringArray& arguments)
{
    juce::ChildProcess xdotool;
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);

    if (! xdotool.start (command))
        return {};

    const auto output = xdotool.readAllProcessOutput();
    return xdotool.getExitCode() == 0 ? output.trim() : juce::String();
}

// One run of a built Standalone app, with its output out of the way. Ended at once if a test leaves
// it running.
class RunningApp
{
public:
    explicit RunningApp (const juce::File& program)
    {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&files, 2, "/dev/null", O_WRONLY, 0);

        const auto path = program.getFullPathName().toStdString();
        char* const arguments[] { const_cast<char*> (path.c_str()), nullptr };

        if (posix_spawn (&pid, path.c_str(), &files, nullptr, arguments, environ) != 0)
            pid = 0;

        posix_spawn_file_actions_destroy (&files);
    }

    ~RunningApp()
    {
        if (pid > 0 && ! ended)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    // The X id of the app's main window once it shows, or an empty text.
    juce::String WaitForWindow() const
    {
        for (int tries = 0; tries < 150 && pid > 0; ++tries)
        {
            const auto found = XdoTool ({ "search", "--onlyvisible", "--pid", juce::String (pid), "--name", "^Olvarin 7391" });

            if (found.isNotEmpty())
                return found.upToFirstOccurrenceOf ("\n", false, false);

            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        }

        return {};
    }

    // The app's wait status once it has ended, or nothing after timeoutMs.
    std::optional<int> WaitForEnd (int timeoutMs)
    {
        for (int waited = 0; pid > 0 && waited < timeoutMs; waited += 50)
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                ended = true;
                return status;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        return std::nullopt;
    }

    pid_t pid = 0;

private:
    bool ended = false;
};

// The patch the app stored for its next start, or null.
std::unique_ptr<juce::XmlElement> StoredPatch (const juce::File& home, const juce::String& appName)
{
    const auto settings = juce::parseXML (home.getChildFile (".config").getChildFile (appName + ".settings"));

    if (settings == nullptr)
        return nullptr;

    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") != "filterState")
            continue;

        juce::MemoryBlock blob;

        if (! blob.fromBase64Encoding (value->getStringAttribute ("val")))
            return nullptr;

        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    return nullptr;
}

struct EndingSignal
{
    int signal;
    const char* name;
    const char* whoSendsIt;
};

void PrintTo (const EndingSignal& ending, std::ostream* out)
{
    *out << ending.whoSendsIt;
}

class StandaloneApp : public ::testing::TestWithParam<EndingSignal>
{
};

// A musician who changed the patch and then ended the app from its terminal (Ctrl+C, closing the
// terminal) or whose session manager ended it finds the changed patch at the next start, as after
// closing the window. WAVE EDITOR clicked (the view is part of the patch) is the change looked for.
TEST_P (StandaloneApp, EndedByASignalKeepsThePatchForTheNextStart)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no Standalone apps";

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    if (XdoTool ({ "version" }).isEmpty())
        GTEST_SKIP() << "needs xdotool";

    const testhome::TempHome home;
    RunningApp app (standaloneDir.getChildFile ("Olvarin7391"));
    ASSERT_GT (app.pid, 0);

    const auto window = app.WaitForWindow();
    ASSERT_TRUE (window.isNotEmpty()) << "the app showed no window";

    // The editor sits 4 pixels in from the window's left edge, below its 30-pixel title bar; WAVE
    // EDITOR lies at (48, 421) in the editor.
    XdoTool ({ "mousemove", "--window", window, "52", "451", "click", "1" });
    std::this_thread::sleep_for (std::chrono::milliseconds (2500));

    kill (app.pid, GetParam().signal);
    const auto status = app.WaitForEnd (30000);
    ASSERT_TRUE (status.has_value()) << "the app did not end on " << GetParam().whoSendsIt << "'s signal";
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << "the app was ended, not quit";

    const auto patch = StoredPatch (home.folder, "Olvarin 7391");
    ASSERT_NE (patch, nullptr) << "no patch kept after " << GetParam().whoSendsIt << "'s signal";
    const auto* parameters = patch->getChildByName ("Parameter");
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ (parameters->getDoubleAttribute ("ViewWaveEditor"), 1.0) << "the patch kept is not the one played";
}

INSTANTIATE_TEST_SUITE_P (Signals, StandaloneApp,
                          ::testing::Values (EndingSignal { SIGINT, "Interrupt", "Ctrl+C in the terminal" },
                                             EndingSignal { SIGTERM, "Terminate", "a session manager" },
                                             EndingSignal { SIGHUP, "Hangup", "the closed terminal" }),
                          [] (const auto& test) { return std::string (test.param.name); });

} // namespace
