# The framework's set-up and tear-down, counted by ScopedJuceInitialiser_GUI, from several threads.
#
# Every plug-in instance holds one of these initialisers (the LV2 wrapper's instance as a member, the
# VST3 wrapper's component, controller and factory calls each one): the first sets the framework up,
# the last tears it down (every DeletedAtShutdown object, the X display, the message manager). JUCE
# 7.0.5 counts them in a plain int, as if only the message thread made them; but hosts instantiate and
# clean up on threads of their own, several at once (an LV2 host may, for different instances). Then
# the count can go wrong, and the last instance's tear-down runs while a new instance sets the
# framework up again and starts its message thread on the X display being closed: the host hangs.
# ThreadSanitizer reports the count. Now one lock, held through the set-up or tear-down it leads to,
# orders them: a new instance waits until the tear-down before it is over, and then sets the framework
# up afresh. The lock is never destroyed, so an initialiser that outlives static destruction still
# finds it (it lives in the binary's static storage, which goes only with the binary); it is
# recursive, should a tear-down's deletions make or drop an initialiser themselves.
set(mend_module "juce_events")
set(mend_file "messages/juce_MessageManager.cpp")
set(mend_what "the framework's set-up and tear-down are counted and run one at a time")
set(mend_old [==[
static int numScopedInitInstances = 0;

ScopedJuceInitialiser_GUI::ScopedJuceInitialiser_GUI()  { if (numScopedInitInstances++ == 0) initialiseJuce_GUI(); }
ScopedJuceInitialiser_GUI::~ScopedJuceInitialiser_GUI() { if (--numScopedInitInstances == 0) shutdownJuce_GUI(); }
]==])
set(mend_new [==[
static int numScopedInitInstances = 0;

// Mended for Olvarin (plugin/JuceClientMends): hosts make and delete plug-in instances, and with them
// these initialisers, on threads of their own; the count and the set-up or tear-down it leads to are
// one step under this lock.
static CriticalSection& getScopedInitialiserLock()
{
    // Made in the binary's own storage, not with new: a host that unloads the binary (and loads it
    // again) takes the storage with it, where a lock made with new stayed behind at every unloading.
    alignas (CriticalSection) static char storage[sizeof (CriticalSection)];
    static auto* lock = new (storage) CriticalSection();
    return *lock;
}

ScopedJuceInitialiser_GUI::ScopedJuceInitialiser_GUI()
{
    const ScopedLock sl (getScopedInitialiserLock());

    if (numScopedInitInstances++ == 0)
        initialiseJuce_GUI();
}

ScopedJuceInitialiser_GUI::~ScopedJuceInitialiser_GUI()
{
    const ScopedLock sl (getScopedInitialiserLock());

    if (--numScopedInitInstances == 0)
        shutdownJuce_GUI();
}
]==])
