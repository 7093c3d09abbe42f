# Linux plug-in message thread, part 2 of 3: it sleeps until it has something to do.
#
# Where the host drives no event loop (LV2 hosts; VST3 hosts until they hand over their run loop),
# JUCE 7.0.5 services the plug-in's messages on a thread of its own that asks the event loop for
# work without waiting and, finding none, sleeps 1 ms: about a thousand wake-ups a second for the
# life of the plug-in, which in jalv costs several times the plug-in's own audio work.
#
# Mended: the thread waits in poll() on the event loop's descriptors (its message queue, which
# timers and asynchronous calls post to, and the X display), without a timeout, and dispatches when
# one of them is ready. The descriptors are taken from the event loop without holding its lock while
# waiting, in the way JUCE's VST3 wrapper hands them to a host's run loop: a listener hears when the
# set changes. The wait also watches an eventfd of the thread's own, written when the set changes
# and by stop() after it asked the thread to exit: the thread either sees that request before it
# waits or is woken by the write. If no eventfd can be made, the thread polls as before.
set(mend_file "utility/juce_LinuxMessageThread.h")
set(mend_what "Linux plug-in message thread sleeps until it has something to do")
set(mend_old [==[
class MessageThread : public Thread
{
public:
    MessageThread() : Thread ("JUCE Plugin Message Thread")
    {
        start();
    }

    ~MessageThread() override
    {
        MessageManager::getInstance()->stopDispatchLoop();
        stop();
    }

    void start()
    {
        startThread (Priority::high);

        // Wait for setCurrentThreadAsMessageThread() and getInstance to be executed
        // before leaving this method
        threadInitialised.wait (10000);
    }

    void stop()
    {
        signalThreadShouldExit();
        stopThread (-1);
    }

    bool isRunning() const noexcept  { return isThreadRunning(); }

    void run() override
    {
        MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        XWindowSystem::getInstance();

        threadInitialised.signal();

        while (! threadShouldExit())
        {
            if (! dispatchNextMessageOnSystemQueue (true))
                Thread::sleep (1);
        }
    }

private:
    WaitableEvent threadInitialised;
]==])
set(mend_new [==[
class MessageThread : public Thread,
                      private LinuxEventLoopInternal::Listener
{
public:
    MessageThread() : Thread ("JUCE Plugin Message Thread")
    {
        start();
    }

    ~MessageThread() override
    {
        MessageManager::getInstance()->stopDispatchLoop();
        stop();

        if (wakeUpFd >= 0)
            ::close (wakeUpFd);
    }

    void start()
    {
        startThread (Priority::high);

        // Wait for setCurrentThreadAsMessageThread() and getInstance to be executed
        // before leaving this method
        threadInitialised.wait (10000);
    }

    void stop()
    {
        signalThreadShouldExit();
        wakeUp();
        stopThread (-1);
    }

    bool isRunning() const noexcept  { return isThreadRunning(); }

    void run() override
    {
        MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        XWindowSystem::getInstance();

        if (wakeUpFd < 0)
        {
            threadInitialised.signal();

            while (! threadShouldExit())
            {
                if (! dispatchNextMessageOnSystemQueue (true))
                    Thread::sleep (1);
            }

            return;
        }

        LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        threadInitialised.signal();

        std::vector<pollfd> descriptors;

        while (! threadShouldExit())
        {
            while (! threadShouldExit() && dispatchNextMessageOnSystemQueue (true)) {}

            if (threadShouldExit())
                break;

            descriptors.clear();
            descriptors.push_back ({ wakeUpFd, POLLIN, 0 });

            for (const auto fd : LinuxEventLoopInternal::getRegisteredFds())
                descriptors.push_back ({ fd, POLLIN, 0 });

            ::poll (descriptors.data(), (nfds_t) descriptors.size(), -1);

            eventfd_t count = 0;
            ::eventfd_read (wakeUpFd, &count);
        }

        LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

private:
    void fdCallbacksChanged() override  { wakeUp(); }

    void wakeUp() const
    {
        if (wakeUpFd >= 0)
            ::eventfd_write (wakeUpFd, 1);
    }

    const int wakeUpFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    WaitableEvent threadInitialised;
]==])
