# Linux plug-in message thread, part 1 of 3: what its wait for events needs (see part 2).
set(mend_file "utility/juce_LinuxMessageThread.h")
set(mend_what "Linux plug-in message thread: headers of its wait for events")
set(mend_old [==[
#if JUCE_LINUX || JUCE_BSD

namespace juce
{
]==])
set(mend_new [==[
#if JUCE_LINUX || JUCE_BSD

// Mended for Olvarin (plugin/JuceClientMends): the event loop's descriptors, poll() and an eventfd.
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace juce
{
]==])
