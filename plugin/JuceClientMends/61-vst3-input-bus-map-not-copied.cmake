# VST3: the map of each input bus is read where it is kept, not copied, at every block.
#
# JUCE 7.0.5 copies the channel map of each of the plug-in's input buses while it lays out a block's
# channels, before it looks whether the bus is active; the copy holds a list of its own, so the builds
# with an audio input (switched on or not) allocated (and freed) on the audio thread at every block, in
# every VST3 host. The map is now only read.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_VST3Common.h")
set(mend_what "VST3 input bus maps are read without a copy")
set(mend_old [==[
        for (size_t busIndex = 0; busIndex < map.size(); ++busIndex)
        {
            const auto mapping = map[busIndex];

            if (! mapping.isClientActive())
                continue;
]==])
set(mend_new [==[
        for (size_t busIndex = 0; busIndex < map.size(); ++busIndex)
        {
            // Mended for Olvarin (plugin/JuceClientMends): a copy of the map would allocate on the
            // audio thread.
            const auto& mapping = map[busIndex];

            if (! mapping.isClientActive())
                continue;
]==])
