# LV2 hosting (juce_audio_processors): a format knows the plug-ins of the folders it is told to search,
# and no others.
#
# JUCE's LV2 format read every bundle in ~/.lv2, /usr/lib/lv2 and /usr/local/lib/lv2 when it was made,
# and lilv keeps the first plug-in it reads of a URI, ignoring an equal or older one read later. The LV2
# builds look for their sequencer in one folder only, beside their own bundle, and check its libraries
# there before loading it; but another copy of the sequencer in one of those folders (an older one, one
# left by an interrupted copy) was loaded in its place: an older sequencer ran without a word, a
# damaged one ended the host, and with nothing beside the bundle the other copy loaded all the same.
# The folders a format searches are now the ones it is told (the LV2 vocabulary bundles JUCE carries,
# lv2core and the like, are still read).
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting knows only the plug-ins of the folders it searches")
set(mend_old [==[
    Pimpl()
    {
        loadAllPluginsFromPaths (getDefaultLocationsToSearch());

        const auto tempFile]==])
set(mend_new [==[
    Pimpl()
    {
        // Mended for Olvarin (plugin/JuceClientMends): no folder is read before one is searched, so a
        // plug-in found is one of the folders searched, not another copy of it in a standard folder.
        const auto tempFile]==])
