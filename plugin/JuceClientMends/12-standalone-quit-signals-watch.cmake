# Standalone app (1 of 2): a signal that ends the app on Linux is turned into a quit request.
#
# JUCE 7.0.5's Standalone app saves the patch for the next start when the user closes its window or
# the system asks it to quit through the app. Ended by a signal it saves nothing: Ctrl+C in the
# terminal it was started from makes it quit without saving, and a session manager's SIGTERM or the
# terminal's SIGHUP ends it outright. The patch played since the last close of the window was lost.
# This watcher takes SIGINT, SIGTERM and SIGHUP (one ignored by whoever started the app stays
# ignored): the signal handler only writes a byte to a pipe, the message thread reads it and asks the
# app to quit as its close button does (13-standalone-quit-signals-save.cmake). A second signal of the
# same kind ends the app at once, as before, should it hang on the way out.
set(mend_file "Standalone/juce_StandaloneFilterApp.cpp")
set(mend_what "the Standalone app quits by a signal the way it quits by its window")
set(mend_old [==[
#include "juce_StandaloneFilterWindow.h"

namespace juce
{
]==])
set(mend_new [==[
#include "juce_StandaloneFilterWindow.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace juce
{

#if JUCE_LINUX || JUCE_BSD
// Mended for Olvarin (plugin/JuceClientMends): SIGINT, SIGTERM and SIGHUP reach the app as a quit
// request on the message thread (onRequest) instead of ending it unsaved. Message thread: made and
// deleted there; the signal handler only writes to a pipe.
class StandaloneQuitSignals
{
public:
    explicit StandaloneQuitSignals (std::function<void()> onRequest)
    {
        if (pipe (fds) != 0)
        {
            fds[0] = fds[1] = -1;
            return;
        }

        for (auto fd : fds)
        {
            fcntl (fd, F_SETFL, fcntl (fd, F_GETFL) | O_NONBLOCK);
            fcntl (fd, F_SETFD, FD_CLOEXEC);
        }

        writeEnd.store (fds[1]);
        LinuxEventLoop::registerFdCallback (fds[0], [request = std::move (onRequest)] (int fd)
        {
            char bytes[16];

            while (read (fd, bytes, sizeof (bytes)) > 0) {}

            request();
        });

        for (size_t i = 0; i < numSignals; ++i)
        {
            struct sigaction current {};

            if (sigaction (signals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
                continue;

            struct sigaction action {};
            action.sa_handler = Handle;
            sigemptyset (&action.sa_mask);
            // The next one of its kind ends the app as the system's default does.
            action.sa_flags = SA_RESETHAND;
            installed[i] = sigaction (signals[i], &action, &previous[i]) == 0;
        }
    }

    ~StandaloneQuitSignals()
    {
        for (size_t i = 0; i < numSignals; ++i)
            if (installed[i])
                sigaction (signals[i], &previous[i], nullptr);

        if (fds[0] >= 0)
        {
            LinuxEventLoop::unregisterFdCallback (fds[0]);
            writeEnd.store (-1);
            close (fds[0]);
            close (fds[1]);
        }
    }

private:
    static void Handle (int)
    {
        const auto savedErrno = errno;

        if (const auto fd = writeEnd.load(); fd >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = write (fd, &byte, 1);
        }

        errno = savedErrno;
    }

    static constexpr size_t numSignals = 3;
    static constexpr int signals[numSignals] { SIGINT, SIGTERM, SIGHUP };
    inline static std::atomic<int> writeEnd { -1 };

    int fds[2] { -1, -1 };
    struct sigaction previous[numSignals] {};
    bool installed[numSignals] {};

    JUCE_DECLARE_NON_COPYABLE (StandaloneQuitSignals)
};
#endif
]==])
