# Linux plug-in message thread, part 3 of 3: the VST3 wrapper includes the event loop's internal
# header itself, after the message thread's header that now includes it (part 1); that header has
# no include guard, so the wrapper's second inclusion is dropped.
set(mend_file "VST3/juce_VST3_Wrapper.cpp")
set(mend_what "VST3 wrapper includes the event loop's internal header once")
set(mend_old [==[
#if JUCE_LINUX || JUCE_BSD
 #include "juce_events/native/juce_linux_EventLoopInternal.h"
 #include <unordered_map>
#endif
]==])
set(mend_new [==[
#if JUCE_LINUX || JUCE_BSD
 // Mended for Olvarin (plugin/JuceClientMends): included by juce_LinuxMessageThread.h.
 #include <unordered_map>
#endif
]==])
