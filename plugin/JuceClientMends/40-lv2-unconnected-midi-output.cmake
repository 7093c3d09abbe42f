# LV2: a MIDI output port left unconnected takes nothing instead of crashing the host.
#
# The wrapper reads the capacity of its atom output sequence from the host's buffer at every block
# without checking that the host connected one. Some hosts connect only audio and control ports and
# leave the atom ports null, though LV2 asks them to connect every port that is not optional:
# PipeWire's filter-chain (0.3.65, Debian 12) does, and its process ended on a segmentation fault at
# the first block it ran (the plug-in's CV and audio were what such a chain would use). An unconnected
# output now gets a sequence of its own with no room in it: the plug-in holds back the block's MIDI
# (there is nowhere to send it) and runs as usual otherwise. An unconnected input was already skipped.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "an unconnected LV2 MIDI output port takes nothing")
set(mend_old [==[
    void prepareToWrite()
    {
        // Note: Carla seems to have a bug (verified with the eg-fifths plugin) where
        // the output buffer size is incorrect on alternate calls.
        forge.setBuffer (reinterpret_cast<char*> (outputData), outputData->atom.size);
    }
]==])
set(mend_new [==[
    void prepareToWrite()
    {
        // Mended for Olvarin (plugin/JuceClientMends): a host may leave the output port unconnected
        // (null); the block's messages then go into a sequence of no room, and the plug-in holds them back.
        if (outputData == nullptr)
        {
            unconnectedOutput = {};
            forge.setBuffer (&unconnectedOutput, sizeof (unconnectedOutput));
            return;
        }

        // Note: Carla seems to have a bug (verified with the eg-fifths plugin) where
        // the output buffer size is incorrect on alternate calls.
        forge.setBuffer (reinterpret_cast<char*> (outputData), outputData->atom.size);
    }

    // Written to, with no room beyond its own header, when the host connected no output sequence.
    LV2_Atom_Sequence unconnectedOutput {};
]==])
