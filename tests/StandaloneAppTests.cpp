// The built Standalone app as a musician runs it: started on the test's X display with a home folder
// of its own, changed with real clicks and drags, ended and started again. The app keeps the patch for
// its next start in "~/.config/<name>.settings" (filterState), the editor's scale in the settings file
// shared by every instance.

#include "TempHome.h"
#include "TestDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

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

// Why the built app cannot be started and driven with X events here, or null when it can.
const char* WhyTheAppCannotBeDriven()
{
    if (! OLVARIN_HOSTING_TESTS)
        return "this build makes no Standalone apps";

    if (! testdisplay::HasDisplay())
        return "needs an X display";

    if (XdoTool ({ "version" }).isEmpty())
        return "needs xdotool";

    return nullptr;
}

// One run of a built Standalone app, with its output out of the way. Ended at once if a test leaves
// it running.
class RunningApp
{
public:
    explicit RunningApp (const juce::File& program) : RunningApp (juce::StringArray { program.getFullPathName() }) {}

    // A command whose first word is a program's full path (env, say, which then starts the app).
    explicit RunningApp (const juce::StringArray& command)
    {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&files, 2, "/dev/null", O_WRONLY, 0);

        std::vector<std::string> words;
        for (const auto& word : command)
            words.push_back (word.toStdString());

        std::vector<char*> arguments;
        for (auto& word : words)
            arguments.push_back (word.data());
        arguments.push_back (nullptr);

        if (words.empty() || posix_spawn (&pid, words.front().c_str(), &files, nullptr, arguments.data(), environ) != 0)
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

    // The window's place and size on the screen.
    static juce::Rectangle<int> Geometry (const juce::String& window)
    {
        juce::StringPairArray values;

        for (const auto& line : juce::StringArray::fromLines (XdoTool ({ "getwindowgeometry", "--shell", window })))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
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

// Runs an ImageMagick program; its output (both streams), or an empty text when it failed to start.
juce::String ImageMagick (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command) ? process.readAllProcessOutput().trim() : juce::String();
}

// The window's middle, where the waveform editor's grid opens, as a picture in `file`.
bool TakeMiddlePicture (const juce::String& window, const juce::File& file)
{
    file.deleteFile();
    ImageMagick ({ "import", "-window", window, "-crop", "560x160+190+400", "+repage", file.getFullPathName() });
    return file.existsAsFile();
}

// Waits until the window's middle differs from `before` in many pixels (the click was taken and drawn).
// A loaded machine can take seconds before the app handles the click: a signal sent before then would
// end the app with the patch as it was. False when nothing changed within timeoutMs; without pictures
// (ImageMagick missing) it waits a fixed time and says yes.
bool WaitUntilTheMiddleChanges (const juce::String& window, const juce::File& before, int timeoutMs)
{
    if (! before.existsAsFile())
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (2500));
        return true;
    }

    const auto now = before.getSiblingFile ("now.png");

    for (int waited = 0; waited < timeoutMs; waited += 250)
    {
        if (TakeMiddlePicture (window, now)
            && ImageMagick ({ "compare", "-metric", "AE", before.getFullPathName(), now.getFullPathName(), "null:" }).getIntValue() > 2000)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (250));
    }

    return false;
}

// A session manager's SIGTERM: the app quits by itself (status 0) rather than being ended.
void ExpectItQuitsOnTerminate (RunningApp& app)
{
    kill (app.pid, SIGTERM);
    const auto status = app.WaitForEnd (30000);
    ASSERT_TRUE (status.has_value()) << "the app did not end";
    EXPECT_TRUE (WIFEXITED (*status) && WEXITSTATUS (*status) == 0) << "the app was ended, not quit";
}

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
    if (const auto why = WhyTheAppCannotBeDriven(); why != nullptr)
        GTEST_SKIP() << why;

    const testhome::TempHome home;
    RunningApp app (standaloneDir.getChildFile ("Olvarin7391"));
    ASSERT_GT (app.pid, 0);

    const auto window = app.WaitForWindow();
    ASSERT_TRUE (window.isNotEmpty()) << "the app showed no window";

    // The editor sits 4 pixels in from the window's left edge, below its 30-pixel title bar; WAVE
    // EDITOR lies at (48, 421) in the editor.
    const auto before = home.folder.getChildFile ("before.png");
    TakeMiddlePicture (window, before);
    XdoTool ({ "mousemove", "--window", window, "52", "451", "click", "1" });
    ASSERT_TRUE (WaitUntilTheMiddleChanges (window, before, 30000)) << "the app did not take the click on WAVE EDITOR";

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

// Where a drag that resizes the app's window starts, relative to the window (the editor lies 4 pixels
// in from the left, below the 30-pixel title bar), and how far it goes.
struct ResizeDrag
{
    const char* name;
    const char* grip;
    bool fromRightEdge, fromBottomEdge;
    juce::Point<int> inEditor;
    juce::Point<int> distance;
};

void PrintTo (const ResizeDrag& drag, std::ostream* out)
{
    *out << drag.grip;
}

class StandaloneAppResize : public ::testing::TestWithParam<ResizeDrag>
{
};

// A musician who made the app's window larger, by the editor's corner or by the window's own border,
// finds it at that size at the next start.
TEST_P (StandaloneAppResize, TheNextStartOpensAtTheSizeTheWindowWasLeftAt)
{
    if (const auto why = WhyTheAppCannotBeDriven(); why != nullptr)
        GTEST_SKIP() << why;

    const testhome::TempHome home;
    const auto& drag = GetParam();
    juce::Rectangle<int> grown;

    {
        RunningApp app (standaloneDir.getChildFile ("Olvarin7391"));
        const auto window = app.WaitForWindow();
        ASSERT_TRUE (window.isNotEmpty()) << "the app showed no window";

        const auto before = RunningApp::Geometry (window);
        const auto start = juce::Point<int> (drag.fromRightEdge ? before.getWidth() - 2 : 4 + drag.inEditor.x,
                                             drag.fromBottomEdge ? before.getHeight() - 2
                                                                 : drag.fromRightEdge ? before.getHeight() / 2 : 30 + drag.inEditor.y);
        XdoTool ({ "mousemove", "--window", window, juce::String (start.x), juce::String (start.y), "mousedown", "1" });

        for (int step = 1; step <= 6; ++step)
        {
            const auto to = start + drag.distance * step / 6;
            XdoTool ({ "mousemove", "--window", window, juce::String (to.x), juce::String (to.y) });
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        XdoTool ({ "mouseup", "1" });
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));

        grown = RunningApp::Geometry (window);
        ASSERT_GT (grown.getWidth(), before.getWidth() + 40) << "the drag did not grow the window";
    }

    RunningApp again (standaloneDir.getChildFile ("Olvarin7391"));
    const auto window = again.WaitForWindow();
    ASSERT_TRUE (window.isNotEmpty()) << "the app showed no window at its next start";
    const auto reopened = RunningApp::Geometry (window);
    EXPECT_NEAR (reopened.getWidth(), grown.getWidth(), 1);
    EXPECT_NEAR (reopened.getHeight(), grown.getHeight(), 1);
}

INSTANTIATE_TEST_SUITE_P (Grips, StandaloneAppResize,
                          ::testing::Values (ResizeDrag { "EditorCorner", "the editor's corner resizer", false, false, { 834, 712 }, { 90, 77 } },
                                             ResizeDrag { "WindowCorner", "the window's bottom-right corner", true, true, {}, { 90, 77 } },
                                             ResizeDrag { "WindowRightEdge", "the window's right edge", true, false, {}, { 90, 0 } }),
                          [] (const auto& test) { return std::string (test.param.name); });

// A settings file whose stored patch was damaged in its byte count (a disk fault, an edit by hand): the
// count was taken as it stood, and the app ended before its window opened, at every start. It starts
// with the default patch and quits as usual.
TEST (StandaloneAppStart, AStoredPatchWithADamagedCountIsPassedOver)
{
    if (const auto why = WhyTheAppCannotBeDriven(); why != nullptr)
        GTEST_SKIP() << why;

    const char* const damaged[] = {
        "-1.AAAA",           // negative
        "4294967295.AAAA",   // past what an int holds
    };

    for (const auto* text : damaged)
    {
        SCOPED_TRACE (text);
        const testhome::TempHome home;
        juce::XmlElement settings ("PROPERTIES");
        auto* value = settings.createNewChildElement ("VALUE");
        value->setAttribute ("name", "filterState");
        value->setAttribute ("val", text);
        const auto file = home.folder.getChildFile (".config").getChildFile ("Olvarin 7391.settings");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.writeTo (file));

        RunningApp app (standaloneDir.getChildFile ("Olvarin7391"));
        ASSERT_GT (app.pid, 0);
        EXPECT_TRUE (app.WaitForWindow().isNotEmpty()) << "the app showed no window";

        ExpectItQuitsOnTerminate (app);
    }
}

// A damaged settings file that the framework's parser goes round in a loop on (a processing instruction
// followed by text inside an element): the app spun before its window opened, at every start. The file
// is set aside, kept for the user, and the app starts.
TEST (StandaloneAppStart, AnUnreadableSettingsFileIsSetAsideAndTheAppStarts)
{
    if (const auto why = WhyTheAppCannotBeDriven(); why != nullptr)
        GTEST_SKIP() << why;

    const testhome::TempHome home;
    const juce::String damaged ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                "  <VALUE name=\"x\" val=\"1\"/><?pi?>text\n</PROPERTIES>\n");
    const auto file = home.folder.getChildFile (".config").getChildFile ("Olvarin 7391.settings");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (damaged, false, false, "\n"));

    RunningApp app (standaloneDir.getChildFile ("Olvarin7391"));
    ASSERT_GT (app.pid, 0);
    EXPECT_TRUE (app.WaitForWindow().isNotEmpty()) << "the app showed no window";

    ExpectItQuitsOnTerminate (app);
    EXPECT_EQ (file.getSiblingFile ("Olvarin 7391.settings.unreadable").loadFileAsString(), damaged)
        << "the damaged file was not kept";
}
// Started by its bare name through the search path (from a terminal, a desktop launcher), the app
// looked for the sequencer in the folder it was started from, not in its own: one it was installed with
// was not found, and a QV_Caldrin.vst3 in that other folder (a download unpacked there) was loaded and
// run in its place. It is looked for beside the app, however the app is started. The patch kept for the
// start holds the sequencer, so the app loads it as it starts; which copy it loaded is read from the
// files the process has mapped.
TEST (StandaloneAppStart, TheSequencerIsLookedForBesideTheAppHoweverTheAppIsStarted)
{
    if (const auto why = WhyTheAppCannotBeDriven(); why != nullptr)
        GTEST_SKIP() << why;

    const auto standIn = juce::File (OLVARIN_PLUGIN_DIR).getChildFile ("VST3").getChildFile ("QV_Caldrin.vst3");
    const testhome::TempHome home;
    const auto appFolder = home.folder.getChildFile ("app");
    const auto linkFolder = home.folder.getChildFile ("bin");
    const auto startFolder = home.folder.getChildFile ("Downloads");
    const auto app = appFolder.getChildFile ("Olvarin7391");
    ASSERT_TRUE (appFolder.createDirectory() && linkFolder.createDirectory() && startFolder.createDirectory());
    ASSERT_TRUE (standaloneDir.getChildFile ("Olvarin7391").copyFileTo (app) && app.setExecutePermission (true));
    ASSERT_TRUE (standIn.copyDirectoryTo (appFolder.getChildFile ("QV_Caldrin.vst3")));
    ASSERT_TRUE (standIn.copyDirectoryTo (startFolder.getChildFile ("QV_Caldrin.vst3")));
    ASSERT_TRUE (app.createSymbolicLink (linkFolder.getChildFile ("Olvarin7391"), true));

    const auto searchPath = [] (const juce::File& folder)
    { return "PATH=" + folder.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"); };

    const struct { const char* how; juce::StringArray command; } starts[] = {
        { "by its bare name, found on the search path", { "/usr/bin/env", "-C", startFolder.getFullPathName(), searchPath (appFolder), "Olvarin7391" } },
        { "by its bare name, through a link on the search path", { "/usr/bin/env", "-C", startFolder.getFullPathName(), searchPath (linkFolder), "Olvarin7391" } },
        { "by its path", { "/usr/bin/env", "-C", startFolder.getFullPathName(), app.getFullPathName() } },
    };

    for (const auto& start : starts)
    {
        SCOPED_TRACE (start.how);

        // A patch that holds the sequencer (with its own defaults), kept for the app's next start.
        const juce::String patch ("<QV_OV7391_PluginPreset Version=\"1.0\"><Caldrin CALDRA_EditorOpen=\"0\" CALDRA_State=\"0.\"/>"
                                  "</QV_OV7391_PluginPreset>");
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        blob.writeInt ((int) patch.getNumBytesAsUTF8());
        blob.write (patch.toRawUTF8(), patch.getNumBytesAsUTF8());
        blob.writeByte (0);
        juce::XmlElement settings ("PROPERTIES");
        auto* value = settings.createNewChildElement ("VALUE");
        value->setAttribute ("name", "filterState");
        value->setAttribute ("val", blob.getMemoryBlock().toBase64Encoding());
        const auto file = home.folder.getChildFile (".config").getChildFile ("Olvarin 7391.settings");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.writeTo (file));

        RunningApp running (start.command);
        ASSERT_GT (running.pid, 0);
        EXPECT_TRUE (running.WaitForWindow().isNotEmpty()) << "the app showed no window";

        juce::String loaded;
        for (int tries = 0; tries < 150 && loaded.isEmpty(); ++tries)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));

            for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/" + juce::String (running.pid) + "/maps").loadFileAsString()))
                if (line.endsWith ("/QV_Caldrin.so"))
                    loaded = line.fromFirstOccurrenceOf ("/", true, false);
        }

        EXPECT_EQ (loaded, appFolder.getChildFile ("QV_Caldrin.vst3/Contents/x86_64-linux/QV_Caldrin.so").getFullPathName())
            << "the sequencer loaded is not the one beside the app";
        ExpectItQuitsOnTerminate (running);
    }
}

// Started where there is no X display (a Wayland session without XWayland, a login over SSH without X
// forwarding), each app ended on a segmentation fault with nothing said. It says that it needs an X
// display and ends with status 1, and leaves the user's folder as it was.
TEST (StandaloneAppStart, WithoutAnXDisplayItSaysSoAndEnds)
{
    if (! OLVARIN_HOSTING_TESTS)
        GTEST_SKIP() << "this build makes no Standalone apps";

    // A display number no server answers on here.
    int absent = 9731;
    while (juce::File ("/tmp/.X11-unix/X" + juce::String (absent)).exists())
        ++absent;

    const struct { const char* name; juce::String display; } starts[] = {
        { "DISPLAY unset", {} },
        { "DISPLAY naming a display that is not there", ":" + juce::String (absent) },
    };

    for (const auto* program : { "Olvarin7391", "Olvarin7391Kesta", "Olvarin7391Vorn" })
    {
        for (const auto& start : starts)
        {
            SCOPED_TRACE (juce::String (program) + ", " + start.name);
            const testhome::TempHome home;
            juce::StringArray command { "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY" };
            if (start.display.isNotEmpty())
                command.add ("DISPLAY=" + start.display);
            command.add (standaloneDir.getChildFile (program).getFullPathName());

            juce::ChildProcess app;
            ASSERT_TRUE (app.start (command));
            const auto output = app.readAllProcessOutput();
            ASSERT_TRUE (app.waitForProcessToFinish (30000)) << "the app did not end";
            EXPECT_EQ (app.getExitCode(), 1u) << "the app did not end as a refusal (it crashed?); it said: " << output;
            EXPECT_TRUE (output.contains ("no X display")) << "it said: " << output;
            EXPECT_EQ (home.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"), 0);
        }
    }
}
} // namespace
