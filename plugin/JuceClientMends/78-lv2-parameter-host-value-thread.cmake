# LV2: the thread setting a value the host sent, or none (mends 76 and 77).
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "LV2 parameter storage keeps the thread setting the host's value")
set(mend_old [==[
    FlaggedFloatCache<3> stateCache { (size_t) legacyParameters.getNumParameters() };
    bool ignoreCallbacks = false;
]==])
set(mend_new [==[
    FlaggedFloatCache<3> stateCache { (size_t) legacyParameters.getNumParameters() };
    // Mended for Olvarin (plugin/JuceClientMends): read by every thread that changes a parameter.
    std::atomic<Thread::ThreadID> hostValueThread { nullptr };
    static_assert (std::atomic<Thread::ThreadID>::is_always_lock_free);
]==])
