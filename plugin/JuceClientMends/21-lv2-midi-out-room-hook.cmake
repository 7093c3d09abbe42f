# LV2: the plug-in may learn how much room the host's output sequence has for its MIDI (declaration).
#
# An LV2 host hands the plug-in an atom sequence of a capacity it chooses (for JUCE's plug-ins, at least
# their rsz:minimumSize: 72 bytes per parameter and 8192 more). The wrapper writes into it whatever the
# processor put out, and a block with more MIDI than fits lost its last messages (see mend 23). A
# processor that knows the room beforehand can keep within it and hold back what does not fit rather
# than lose it: mend 22 calls this function with the room just before processBlock, when the plug-in
# defines it (it is weak: the stand-in sequencer, which takes this wrapper too, does not).
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "the LV2 wrapper declares the hook that tells the plug-in the room for its MIDI")
set(mend_old [==[
#define JUCE_TURTLE_RECALL_URI "https://lv2-extensions.juce.com/turtle_recall"
]==])
set(mend_new [==[
#define JUCE_TURTLE_RECALL_URI "https://lv2-extensions.juce.com/turtle_recall"

// Mended for Olvarin (plugin/JuceClientMends): defined by a plug-in that wants to know, on the audio
// thread just before each processBlock, how many bytes of the host's output sequence are left for the
// block's MIDI events (each takes 16 bytes and its data padded to 8).
extern "C" void juceLv2MidiOutRoom (juce::AudioProcessor&, size_t) __attribute__ ((weak));
]==])
