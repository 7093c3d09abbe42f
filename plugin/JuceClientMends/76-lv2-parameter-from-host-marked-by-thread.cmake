# LV2: the wrapper tells a parameter change apart as the host's own by the thread making it.
#
# JUCE 7.0.5's LV2 wrapper sets a parameter the host sent in its control port's messages (patch:Set,
# read in the run, on the audio thread) with a plain flag raised around the change, so that the change
# it notifies is not sent back to the host; the flag is one for the whole instance and every listener
# call reads it, whichever thread it comes on. The user's knobs in the editor notify on the message
# thread: while the host sent values (automation playing, its own controls moved), a knob's value or
# gesture the editor notified as the audio thread held the flag up was never told to the host (its
# automation missed the move, or kept the knob held with no end to the gesture), and the flag was
# written on one thread while read on another (a data race; ThreadSanitizer reports it). The flag is now
# the thread that sets the host's value (mends 77 and 78): only changes made on that thread during the
# setting are the host's, as before; the editor's are told to the host whenever they come.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "LV2 values from the host are marked by the thread setting them")
set(mend_old [==[
            if (scaledValue != param->getValue())
            {
                ScopedValueSetter<bool> scope (ignoreCallbacks, true);
                param->setValueNotifyingHost (scaledValue);
            }
]==])
set(mend_new [==[
            if (scaledValue != param->getValue())
            {
                // Mended for Olvarin (plugin/JuceClientMends): the change is the host's on this thread
                // only; the editor's, on the message thread meanwhile, are still told to the host.
                hostValueThread.store (Thread::getCurrentThreadId());
                param->setValueNotifyingHost (scaledValue);
                hostValueThread.store (nullptr);
            }
]==])
