# VST3 hosting: the lists of MIDI events a hosted plug-in is handed and fills have room for a block.
#
# JUCE 7.0.5's VST3 hosting (juce_audio_processors) keeps the events it hands a hosted plug-in, and
# those the plug-in puts out, in lists that start empty and grow as a block needs, on the audio thread:
# the VST3 builds' sequencer, playing its pattern, grew them whenever a block held more of its events
# than any block before (the host's longer buffer chosen, an export at its own block size), and the
# host's side of our own output grew the same way (JUCE 8 keeps them so too). Each list now starts with
# room for 2048 events, the most a block carries in VST3 (JUCE hands a plug-in no more).
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_VST3Common.h")
set(mend_what "VST3 hosting's event lists start with room for a block")
set(mend_old [==[
    MidiEventList() = default;
]==])
set(mend_new [==[
    // Mended for Olvarin (plugin/JuceClientMends): room for a block's events from the start, so that
    // the audio thread never grows the list.
    MidiEventList() { events.ensureStorageAllocated (2048); }
]==])
