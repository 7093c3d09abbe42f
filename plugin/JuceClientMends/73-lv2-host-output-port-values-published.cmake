# LV2 hosting (juce_audio_processors): a hosted plug-in's output control port values reach other
# threads as a copy the audio thread takes after each run.
#
# The plug-in writes its output control ports (JUCE's LV2 plug-ins their latency) as plain floats in
# every run, and LV2 leaves them the plug-in's until the run returns; JUCE read them on the message
# thread, for the plug-in's window (60 times a second while the window is open), whenever that was: with
# the LV2 builds' sequencer window open while it played, the window's updates raced the sequencer's
# processing (a data race; ThreadSanitizer reports it, mend 34 having made only the host's own side
# atomic). Each control port now also keeps a published value; the audio thread copies each output
# value there after the run (mend 74), and the window reads that copy (mend 75): the same value, taken
# once the run is over. The plug-in's ports and everything it is given are unchanged.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting keeps a published copy of each control port value")
set(mend_old [==[
    ControlPortValue currentValue { info.defaultValue };
};
]==])
set(mend_new [==[
    ControlPortValue currentValue { info.defaultValue };
    // An output port's value as the last run left it, copied by the audio thread after the run: what
    // other threads read, so that none reads the port while the plug-in may write it.
    ControlPortValue publishedValue { info.defaultValue };
};
]==])
