# Standalone: the checked XML reader, for the mend that follows (20).
set(mend_file "Standalone/juce_StandaloneFilterApp.cpp")
set(mend_what "the Standalone app's settings file is checked by the engine's XML reader")
set(mend_old [==[
#include "juce_StandaloneFilterWindow.h"
]==])
set(mend_new [==[
#include "juce_StandaloneFilterWindow.h"

// Mended for Olvarin (plugin/JuceClientMends): the reader that checks a document before JUCE's parser
// sees it.
#include "engine/UntrustedXml.h"
]==])
