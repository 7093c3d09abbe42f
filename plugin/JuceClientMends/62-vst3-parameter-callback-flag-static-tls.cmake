# VST3: the wrapper's flag for a parameter change coming from the host lives in static thread storage.
#
# JUCE 7.0.5's VST3 wrapper marks a parameter change it makes for the host's automation with a
# thread_local flag. The plug-in is a library the host opens at run time, whose thread storage glibc
# allocates for each thread when the thread first touches it: the first automation point an audio
# thread passed on (minutes into a session, or at each thread of a host's pool) allocated on that audio
# thread. The flag (one byte, the library's only thread storage) is now placed with the threads' own
# storage when the library is opened, so no block allocates for it.
set(mend_module "juce_audio_plugin_client")
set(mend_file "VST3/juce_VST3_Wrapper.cpp")
set(mend_what "the VST3 parameter callback flag needs no allocation on the audio thread")
set(mend_old [==[
static thread_local bool inParameterChangedCallback = false;
]==])
set(mend_new [==[
// Mended for Olvarin (plugin/JuceClientMends): thread storage of a library opened at run time is
// otherwise allocated at a thread's first use, here the first automation point on an audio thread.
#if JUCE_LINUX || JUCE_BSD
static thread_local bool inParameterChangedCallback __attribute__ ((tls_model ("initial-exec"))) = false;
#else
static thread_local bool inParameterChangedCallback = false;
#endif
]==])
