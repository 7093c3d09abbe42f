# VST3: the buffer the wrapper hands the plug-in a block's MIDI in has room for a full block of it.
#
# JUCE 7.0.5 reserves 2048 bytes (about 3 KB after its rounding) for the events a block brings in and
# the plug-in adds. With every MIDI target busy at the highest rate, a block of a few thousand samples
# holds more than that (in blocks of 8192, 6 KB of 14-bit controllers, 11 KB of SysEx), and the first
# such block grew the buffer on the audio thread. The buffer now starts with room for the most the
# plug-in adds to a block (64 KB, where its own output stops) beside as much again of the host's events;
# prepared on the message thread, kept for the session as before.
set(mend_file "VST3/juce_VST3_Wrapper.cpp")
set(mend_what "VST3 MIDI buffer with room for a full block")
set(mend_old [==[
        midiBuffer.ensureSize (2048);
        midiBuffer.clear();
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): room for a full block of MIDI, so that the
        // audio thread never grows the buffer.
        midiBuffer.ensureSize (1 << 17);
        midiBuffer.clear();
]==])
