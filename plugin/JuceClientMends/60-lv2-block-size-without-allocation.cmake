# LV2: a block longer than the one before takes the room prepared for it, allocating nothing.
#
# JUCE 7.0.5 fits its audio buffer to each block's length, asking to keep the samples and avoid
# reallocating. The buffer keeps its memory only for a block no longer than the one before: the next
# longer one (a full block after a host split one at a loop's end, at an automation point or at a
# transport change, as Ardour and Zrythm do) made it allocate its whole size (20 KB for the builds with
# audio), copy the last block into it and free the old memory, on the audio thread. The wrapper fills
# the buffer anew from the input ports at every block and the plug-in writes every output, so nothing
# of the last block needs keeping: without keeping, the buffer reuses the room prepared for the
# longest block and only lays its channels out again.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "LV2 block of a new length without allocation")
set(mend_old [==[
        audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), true, false, true);
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): the room prepared for the longest block is
        // reused, whatever the length of the block before.
        audio.setSize (audio.getNumChannels(), static_cast<int> (numSteps), false, false, true);
]==])
