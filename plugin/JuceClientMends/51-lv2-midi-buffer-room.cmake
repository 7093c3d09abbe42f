# LV2: the buffer the wrapper gathers a block's MIDI in has room for a full block of it.
#
# JUCE 7.0.5 reserves 8192 bytes (about 12 KB after its rounding) for the events the host's input
# sequence brings and those the plug-in adds. A librarian's bulk dump passing through (one SysEx message
# nearly as large as the 15.6 KB input sequence the plug-in asks for), or a host that gives more room
# than asked (Ardour gives 32 KB), went past it, and the buffer grew on the audio thread. It now starts
# with room for the most the plug-in adds to a block (64 KB, where its own output stops) beside as much
# again of the host's events; prepared with the plug-in, off the audio thread, as before.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "LV2 MIDI buffer with room for a full block")
set(mend_old [==[
        midi.ensureSize (8192);
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): room for a full block of MIDI, so that the
        // audio thread never grows the buffer.
        midi.ensureSize (1 << 17);
]==])
