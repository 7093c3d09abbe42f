# VST3 hosting: the lists of channel pointers handed to a hosted plug-in are sized when it is prepared.
#
# JUCE 7.0.5's VST3 hosting (juce_audio_processors) builds, at every block, one list of channel
# pointers per bus of the hosted plug-in, but gives the lists their room only at the first block of an
# instance (and of a layout with more channels), on the audio thread: the VST3 builds' sequencer, loaded
# while the host plays (opening its page, a project or preset that holds it), allocated about a dozen
# times in its first block. The room is now made where the hosted plug-in is prepared.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_VST3Common.h")
set(mend_what "VST3 hosting sizes its bus pointer lists when prepared")
set(mend_old [==[
        floatBusMap .resize (mappings.size());
        doubleBusMap.resize (mappings.size());
        busBuffers  .resize (mappings.size());
    }
]==])
set(mend_new [==[
        floatBusMap .resize (mappings.size());
        doubleBusMap.resize (mappings.size());
        busBuffers  .resize (mappings.size());

        // Mended for Olvarin (plugin/JuceClientMends): the lists filled at every block have their
        // room now, not on the audio thread at the first block.
        for (size_t bus = 0; bus < mappings.size(); ++bus)
        {
            floatBusMap [bus].reserve (mappings[bus].size());
            doubleBusMap[bus].reserve (mappings[bus].size());
        }
    }
]==])
