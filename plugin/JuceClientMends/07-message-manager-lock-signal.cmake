# MessageManagerLock: a lock taken from another thread outlives the message thread's signal to it.
#
# To lock the message thread from another thread, JUCE 7.0.5 posts a message; the message thread,
# holding the message's ownerCriticalSection, marks the lock gained, sets its abort flag and then
# signals the waiting thread's event. A waiting thread that finds the flag already set goes on
# without waiting for the event, and may release and destroy the lock (and the event in it) while the
# message thread is still signalling that event. Hosts reach this whenever they release a plug-in
# component from a thread other than the message thread (JUCE's VST3 wrapper takes the lock to
# release its controller), and ThreadSanitizer reports it. The waiting thread now takes the
# message's ownerCriticalSection once before it goes on, so the message thread has finished with the
# lock first. Newer JUCE releases rewrote this lock; this keeps 7.0.5's design.
set(mend_module "juce_events")
set(mend_file "messages/juce_MessageManager.cpp")
set(mend_what "the message thread has finished signalling a lock before the lock goes on")
set(mend_old [==[
        abortWait.set (0);

        if (lockGained.get() != 0)
]==])
set(mend_new [==[
        abortWait.set (0);

        // Mended for Olvarin (plugin/JuceClientMends): the message thread sets the flags above and
        // then signals lockedEvent while holding ownerCriticalSection. A wait that saw the flag before
        // the signal came must not go on, and let this lock be destroyed, until the signal is done.
        {
            const ScopedLock signalDone (blockingMessage->ownerCriticalSection);
        }

        if (lockGained.get() != 0)
]==])
