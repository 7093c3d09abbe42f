# Linux plug-in message thread (mended in parts 1 to 3 before): a thread started again gets its messages.
#
# The plug-in's message thread lives while some instance holds it, the framework (the message
# manager) while some instance holds the framework's initialiser; instances take the initialiser
# first and let it go last. When the last instance lets the thread go, JUCE 7.0.5 stops it with the
# message manager's stopDispatchLoop, which marks the manager as quitting for good: from then on no
# message can be posted to it. Normally the framework is torn down next and a new instance starts
# afresh. But when a host makes another instance on another thread meanwhile (it already holds the
# initialiser, so the manager stays), the new instance starts a new message thread on a manager that
# refuses every message: the VST3 wrapper's lock on the message thread, taken while the instance is
# made, then waits for ever and the host hangs (an LV2 instance's asynchronous calls and timers never
# arrive). The thread ends without that mark: stop() asks it to exit and wakes it, which ends it as it
# ends when a host takes over the event loop (HostDrivenEventLoop).
set(mend_file "utility/juce_LinuxMessageThread.h")
set(mend_what "Linux plug-in message thread stops without marking the message manager as quitting")
set(mend_old [==[
    ~MessageThread() override
    {
        MessageManager::getInstance()->stopDispatchLoop();
        stop();

        if (wakeUpFd >= 0)
]==])
set(mend_new [==[
    ~MessageThread() override
    {
        // Mended for Olvarin (plugin/JuceClientMends): no stopDispatchLoop, which would leave the
        // message manager refusing every message to a thread that a new instance starts meanwhile.
        stop();

        if (wakeUpFd >= 0)
]==])
